#include "platform/tesseract_text_recognizer.hpp"

#include <dlfcn.h>
#include <tesseract/baseapi.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <opencv2/imgproc.hpp>

#include "platform/middle_value.hpp"
#include "platform/opencv_image.hpp"

namespace ardenlume::platform {
namespace {

// Glyph height (pixels) at which the LSTM engine reads best.
constexpr double kPreferredGlyphHeight = 30.0;
// The second, widened reading of the accurate level: the engine's sequence
// decoder merges neighbouring identical glyphs set close together (runs of
// '<' in a machine-readable zone); drawn wider, they keep their count.
constexpr double kWidening = 1.4;
constexpr int kPadding = 12;

// The engine parallelises inside each line with OpenMP; on a busy machine the
// fixed team size makes a frame take seconds. Letting the runtime size teams
// by load keeps a recognition near its single-core cost. Looked up at run time
// because the OpenMP runtime is only the engine's dependency.
void letOpenMpAdaptToLoad() {
  thread_local bool done = false;
  if (done) return;
  done = true;
  using SetDynamic = void (*)(int);
  if (auto* set = reinterpret_cast<SetDynamic>(dlsym(RTLD_DEFAULT, "omp_set_dynamic"))) set(1);
}

cv::Mat greyOf(const Image& image) { return greyMat(uprightMat(image)); }

// Median height of the dark blobs of glyph-like proportions, or 0.
double glyphHeight(const cv::Mat& grey) {
  cv::Mat ink;
  cv::threshold(grey, ink, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
  std::vector<int> heights;
  for (int i = 1; i < count; ++i) {
    const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    if (h >= 6 && h < grey.rows * 0.9 && w < 3 * h && w * 8 > h) heights.push_back(h);
  }
  if (heights.size() < 3) return 0;
  return middleOf(std::move(heights));
}

// The slant of the text lines, in degrees clockwise, within +-10: the angle
// at which the ink's row profile is sharpest.
double skewDegrees(const cv::Mat& grey) {
  cv::Mat ink;
  cv::threshold(grey, ink, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
  std::vector<cv::Point> points;
  cv::findNonZero(ink, points);
  if (points.size() < 50) return 0;
  const std::size_t step = std::max<std::size_t>(1, points.size() / 20000);
  const double cx = grey.cols / 2.0, cy = grey.rows / 2.0;
  const int bins = static_cast<int>(std::ceil(std::hypot(grey.cols, grey.rows))) + 2;
  std::vector<double> histogram(static_cast<std::size_t>(bins));
  double bestAngle = 0, bestScore = -1;
  for (double degrees = -10; degrees <= 10.001; degrees += 0.25) {
    const double a = degrees * CV_PI / 180.0, sa = std::sin(a), ca = std::cos(a);
    std::fill(histogram.begin(), histogram.end(), 0.0);
    for (std::size_t i = 0; i < points.size(); i += step) {
      const double y = (points[i].y - cy) * ca - (points[i].x - cx) * sa + bins / 2.0;
      histogram[static_cast<std::size_t>(std::clamp(static_cast<int>(y), 0, bins - 1))] += 1;
    }
    double score = 0;
    for (double v : histogram) score += v * v;
    if (score > bestScore + 1e-9) {
      bestScore = score;
      bestAngle = degrees;
    }
  }
  return bestAngle;
}

// One engine per thread and configuration: Tesseract engines are not
// shareable between threads, and starting one costs far more than a frame.
tesseract::TessBaseAPI* engine(const std::filesystem::path& dataPath, const std::string& language,
                               bool languageCorrection) {
  thread_local std::map<std::string, std::unique_ptr<tesseract::TessBaseAPI>> engines;
  const std::string key = dataPath.string() + "|" + language + "|" + (languageCorrection ? "1" : "0");
  auto it = engines.find(key);
  if (it != engines.end()) return it->second.get();
  auto api = std::make_unique<tesseract::TessBaseAPI>();
  std::vector<std::string> names{"load_system_dawg", "load_freq_dawg", "debug_file"};
  std::vector<std::string> values{languageCorrection ? "1" : "0", languageCorrection ? "1" : "0", "/dev/null"};
  const std::string path = dataPath.string();
  if (api->Init(path.empty() ? nullptr : path.c_str(), language.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0,
                &names, &values, false) != 0) {
    engines.emplace(key, nullptr);
    return nullptr;
  }
  api->SetVariable("user_defined_dpi", "300");
  // Print is dark on light; trying each line inverted as well doubles the cost.
  api->SetVariable("tessedit_do_invert", "0");
  auto* raw = api.get();
  engines.emplace(key, std::move(api));
  return raw;
}

}  // namespace

TesseractTextRecognizer::TesseractTextRecognizer(std::filesystem::path dataPath, std::string language)
    : dataPath_(std::move(dataPath)), language_(std::move(language)) {}

std::optional<std::vector<Rect>> TesseractTextRecognizer::detectTextRectangles(const Image& image) {
  if (image.empty()) return std::nullopt;
  try {
    cv::Mat grey = greyOf(image);
    const double W = grey.cols, H = grey.rows;
    const double factor = std::min(1.0, 800.0 / W);
    if (factor < 1.0) cv::resize(grey, grey, cv::Size(), factor, factor, cv::INTER_AREA);
    // Kernel sizes follow the working width, so the result does not depend on
    // the camera's resolution.
    const int unit = std::max(1, static_cast<int>(std::lround(grey.cols / 200.0)));
    cv::Mat blackhat;
    cv::morphologyEx(grey, blackhat, cv::MORPH_BLACKHAT,
                     cv::getStructuringElement(cv::MORPH_RECT, cv::Size(6 * unit + 1, 3 * unit + 1)));
    cv::Mat gradient;
    cv::Sobel(blackhat, gradient, CV_32F, 1, 0, 3);
    gradient = cv::abs(gradient);
    cv::normalize(gradient, gradient, 0, 255, cv::NORM_MINMAX);
    gradient.convertTo(gradient, CV_8U);
    cv::Mat joined;
    cv::morphologyEx(gradient, joined, cv::MORPH_CLOSE,
                     cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5 * unit + 1, 1)));
    cv::threshold(joined, joined, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    cv::morphologyEx(joined, joined, cv::MORPH_CLOSE,
                     cv::getStructuringElement(cv::MORPH_RECT, cv::Size(4 * unit + 1, 1)));
    cv::morphologyEx(joined, joined, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(joined, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    std::vector<cv::Rect> boxes;
    for (const auto& contour : contours) {
      const cv::Rect box = cv::boundingRect(contour);
      if (box.height >= 4 && box.width >= 2 * box.height) boxes.push_back(box);
    }
    // Reading order: top to bottom, then left to right.
    std::sort(boxes.begin(), boxes.end(), [](const cv::Rect& a, const cv::Rect& b) {
      return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    // The blobs hug the strokes; a margin keeps ascenders, descenders and the
    // ends of slanted lines inside the box.
    std::vector<Rect> out;
    for (const cv::Rect& b : boxes) {
      const double margin = 0.3 * b.height;
      const double left = std::max(0.0, (b.x - margin) / factor), top = std::max(0.0, (b.y - margin) / factor);
      const double right = std::min(W, (b.x + b.width + margin) / factor);
      const double bottom = std::min(H, (b.y + b.height + margin) / factor);
      out.push_back({left / W, 1.0 - bottom / H, (right - left) / W, (bottom - top) / H});
    }
    return out;
  } catch (const cv::Exception&) {
    return std::nullopt;
  }
}

namespace {

struct Reading {
  std::string text;
  Rect box;  // normalised, origin bottom left
};

// The lines the engine reads in `grey`, drawn at (scaleX, scaleY) of the
// original `width` x `height` image; nothing when recognition fails.
std::optional<std::vector<Reading>> readLines(tesseract::TessBaseAPI& api, const cv::Mat& grey, double scaleX,
                                              double scaleY, double width, double height) {
  cv::Mat input;
  if (std::abs(scaleX - 1.0) > 1e-3 || std::abs(scaleY - 1.0) > 1e-3) {
    cv::resize(grey, input, cv::Size(), scaleX, scaleY, scaleY < 1 ? cv::INTER_AREA : cv::INTER_CUBIC);
  } else {
    input = grey;
  }
  cv::copyMakeBorder(input, input, kPadding, kPadding, kPadding, kPadding, cv::BORDER_REPLICATE);
  api.SetPageSegMode(tesseract::PSM_AUTO);
  api.SetImage(input.data, input.cols, input.rows, 1, static_cast<int>(input.step));
  if (api.Recognize(nullptr) != 0) {
    api.Clear();
    return std::nullopt;
  }
  std::vector<Reading> lines;
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (it) {
    do {
      std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
      if (!text) continue;
      std::string line(text.get());
      while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
      if (line.empty()) continue;
      int left = 0, top = 0, right = 0, bottom = 0;
      it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
      const double x = (left - kPadding) / scaleX, y = (top - kPadding) / scaleY;
      const double w = (right - left) / scaleX, h = (bottom - top) / scaleY;
      lines.push_back({std::move(line), {x / width, 1.0 - (y + h) / height, w / width, h / height}});
    } while (it->Next(tesseract::RIL_TEXTLINE));
  }
  api.Clear();
  return lines;
}

double verticalOverlap(const Rect& a, const Rect& b) {
  const double overlap = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
  return overlap / std::max(1e-9, std::min(a.height, b.height));
}

}  // namespace

CancelablePtr TesseractTextRecognizer::recognizeText(const ImagePtr& image, const TextRecognitionRequest& request,
                                                     Completion completion) {
  // Done before returning: there is nothing left to cancel.
  if (completion) recognizeNow(image, request, completion);
  return makeCancelable();
}

void TesseractTextRecognizer::recognizeNow(const ImagePtr& image, const TextRecognitionRequest& request,
                                           const Completion& completion) {
  if (!image || image->empty()) return completion({"The image has no pixels", std::nullopt});
  letOpenMpAdaptToLoad();
  tesseract::TessBaseAPI* api = engine(dataPath_, language_, request.usesLanguageCorrection);
  if (api == nullptr) return completion({"The text recognition engine could not be started", std::nullopt});
  const double W = image->width(), H = image->height();
  const bool accurate = request.recognitionLevel == RecognitionLevel::accurate;
  std::optional<std::vector<Reading>> first, widened;
  try {
    cv::Mat grey = greyOf(*image);
    if (accurate) {
      // Lines read best level; a hand-held document is rarely square to the camera.
      const double skew = skewDegrees(grey);
      if (std::abs(skew) >= 0.5) {
        const cv::Mat rotation = cv::getRotationMatrix2D(cv::Point2f(grey.cols / 2.0F, grey.rows / 2.0F), skew, 1.0);
        cv::Mat level;  // a new matrix: `grey` may be a view of the shared image
        cv::warpAffine(grey, level, rotation, grey.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        grey = level;
      }
    }
    double scale = 1.0;
    if (accurate) {
      const double height = glyphHeight(grey);
      if (height > 0) scale = std::clamp(kPreferredGlyphHeight / height, 0.5, 4.0);
    }
    first = readLines(*api, grey, scale, scale, W, H);
    if (first && accurate && request.maximumCandidates > 1) {
      widened = readLines(*api, grey, scale * kWidening, scale, W, H);
    }
  } catch (const cv::Exception& e) {
    return completion({e.what(), std::nullopt});
  }
  if (!first) return completion({std::nullopt, std::nullopt});

  // Each line's candidates: its first reading, then the widened reading of the
  // same line when it differs.
  std::vector<RecognizedText> lines;
  for (auto& reading : *first) {
    RecognizedText line{reading.box, {std::move(reading.text)}};
    if (widened) {
      const auto match = std::max_element(widened->begin(), widened->end(), [&](const Reading& a, const Reading& b) {
        return verticalOverlap(a.box, line.boundingBox) < verticalOverlap(b.box, line.boundingBox);
      });
      if (match != widened->end() && verticalOverlap(match->box, line.boundingBox) > 0.5 &&
          match->text != line.candidates.front()) {
        line.candidates.push_back(match->text);
      }
    }
    lines.push_back(std::move(line));
  }
  completion({std::nullopt, std::move(lines)});
}

}  // namespace ardenlume::platform
