#include "platform/float_window.hpp"

#include <algorithm>
#include <vector>

namespace ardenlume::platform {
namespace {

// Positions in fixed point as warpAffine forms them: the map in 1/1024
// pixel, each sample rounded to 1/32 pixel.
constexpr int kMapBits = 10;
constexpr int kTableBits = 5;
constexpr int kTableSize = 1 << kTableBits;
constexpr double kMapScale = 1 << kMapBits;
constexpr int kRoundDelta = (1 << kMapBits) / kTableSize / 2;

// Where one sample falls along one axis: the two pixels it lies between
// (kept inside the picture, as the replicated border does) and the weight
// of the second. Weights are multiples of 1/32 and their products exact,
// so the sums come out as warpAffine's.
struct Tap {
  int first = 0, second = 0;
  float near = 1, far = 0;
};

inline Tap tapAt(int fixed, int size) {
  const int pixel = cv::saturate_cast<short>(fixed >> kTableBits);
  const float far = static_cast<float>(fixed & (kTableSize - 1)) * (1.F / kTableSize);
  return {std::clamp(pixel, 0, size - 1), std::clamp(pixel + 1, 0, size - 1), 1.F - far, far};
}

inline float blend(const float* top, const float* bottom, const Tap& x, const Tap& y) {
  return top[x.first] * (y.near * x.near) + top[x.second] * (y.near * x.far) + bottom[x.first] * (y.far * x.near) +
         bottom[x.second] * (y.far * x.far);
}

}  // namespace

cv::Mat sampleWindow(const cv::Mat& picture, const cv::Matx23d& toPicture, cv::Size size) {
  CV_Assert(picture.type() == CV_32FC1 && !picture.empty());
  cv::Mat window(size, CV_32FC1);
  const auto row = [&](int y) { return picture.ptr<float>(y); };
  // The map's steps along a row, and each row's start, in fixed point.
  std::vector<int> alongX(static_cast<std::size_t>(size.width)), alongY(static_cast<std::size_t>(size.width));
  for (int x = 0; x < size.width; ++x) {
    alongX[static_cast<std::size_t>(x)] = cv::saturate_cast<int>(toPicture(0, 0) * x * kMapScale);
    alongY[static_cast<std::size_t>(x)] = cv::saturate_cast<int>(toPicture(1, 0) * x * kMapScale);
  }
  const auto rowStart = [&](int y) {
    return cv::Point(cv::saturate_cast<int>((toPicture(0, 1) * y + toPicture(0, 2)) * kMapScale) + kRoundDelta,
                     cv::saturate_cast<int>((toPicture(1, 1) * y + toPicture(1, 2)) * kMapScale) + kRoundDelta);
  };
  constexpr int kToSamples = kMapBits - kTableBits;
  // A map that neither turns nor shears (every cell's) samples the same
  // columns on every row, and each row at one height.
  if (toPicture(0, 1) == 0 && toPicture(1, 0) == 0) {
    std::vector<Tap> columns(static_cast<std::size_t>(size.width));
    const int x0 = rowStart(0).x;
    for (int x = 0; x < size.width; ++x) {
      columns[static_cast<std::size_t>(x)] = tapAt((x0 + alongX[static_cast<std::size_t>(x)]) >> kToSamples, picture.cols);
    }
    for (int y = 0; y < size.height; ++y) {
      const Tap down = tapAt((rowStart(y).y + alongY[0]) >> kToSamples, picture.rows);
      const float *top = row(down.first), *bottom = row(down.second);
      auto* out = window.ptr<float>(y);
      for (int x = 0; x < size.width; ++x) out[x] = blend(top, bottom, columns[static_cast<std::size_t>(x)], down);
    }
    return window;
  }
  for (int y = 0; y < size.height; ++y) {
    const cv::Point start = rowStart(y);
    auto* out = window.ptr<float>(y);
    for (int x = 0; x < size.width; ++x) {
      const Tap across = tapAt((start.x + alongX[static_cast<std::size_t>(x)]) >> kToSamples, picture.cols);
      const Tap down = tapAt((start.y + alongY[static_cast<std::size_t>(x)]) >> kToSamples, picture.rows);
      out[x] = blend(row(down.first), row(down.second), across, down);
    }
  }
  return window;
}

}  // namespace ardenlume::platform
