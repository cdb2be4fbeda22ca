#include "platform/cell_dots.hpp"

#include <opencv2/core/hal/intrin.hpp>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ARDENLUME_EIGHT_WIDE_DOTS 1
#endif

namespace ardenlume::platform {
namespace {

// The lanes of one cell added in order, then the values the lanes left over.
float finish(const float (&lanes)[8], const float* cell, const float* reference, int from, int length) {
  float total = lanes[0] + lanes[1] + lanes[2] + lanes[3] + lanes[4] + lanes[5] + lanes[6] + lanes[7];
  for (int j = from; j < length; ++j) total += cell[j] * reference[j];
  return total;
}

#ifdef ARDENLUME_EIGHT_WIDE_DOTS
// One eight-wide register per cell holds the lanes the four-wide path keeps
// in two; multiplies and adds stay separate, as there.
__attribute__((target("avx"))) std::array<float, kCellsPerPass> cellDotsEightWide(
    const std::array<const float*, kCellsPerPass>& cells, const float* reference, int length) {
  const float *a = cells[0], *b = cells[1], *c = cells[2], *d = cells[3];
  __m256 sa = _mm256_setzero_ps(), sb = sa, sc = sa, sd = sa;
  int i = 0;
  for (; i + 8 <= length; i += 8) {
    const __m256 r = _mm256_loadu_ps(reference + i);
    sa = _mm256_add_ps(sa, _mm256_mul_ps(_mm256_loadu_ps(a + i), r));
    sb = _mm256_add_ps(sb, _mm256_mul_ps(_mm256_loadu_ps(b + i), r));
    sc = _mm256_add_ps(sc, _mm256_mul_ps(_mm256_loadu_ps(c + i), r));
    sd = _mm256_add_ps(sd, _mm256_mul_ps(_mm256_loadu_ps(d + i), r));
  }
  float lanes[kCellsPerPass][8];
  _mm256_storeu_ps(lanes[0], sa);
  _mm256_storeu_ps(lanes[1], sb);
  _mm256_storeu_ps(lanes[2], sc);
  _mm256_storeu_ps(lanes[3], sd);
  std::array<float, kCellsPerPass> out{};
  for (std::size_t k = 0; k < kCellsPerPass; ++k) out[k] = finish(lanes[k], cells[k], reference, i, length);
  return out;
}

bool eightWide() { return __builtin_cpu_supports("avx"); }
#endif

}  // namespace

std::array<float, kCellsPerPass> cellDotsFourWide(const std::array<const float*, kCellsPerPass>& cells,
                                                  const float* reference, int length) {
  const float *a = cells[0], *b = cells[1], *c = cells[2], *d = cells[3];
  cv::v_float32x4 a0 = cv::v_setzero_f32(), a1 = a0, b0 = a0, b1 = a0, c0 = a0, c1 = a0, d0 = a0, d1 = a0;
  int i = 0;
  for (; i + 8 <= length; i += 8) {
    const cv::v_float32x4 r0 = cv::v_load(reference + i), r1 = cv::v_load(reference + i + 4);
    a0 = a0 + cv::v_load(a + i) * r0;
    a1 = a1 + cv::v_load(a + i + 4) * r1;
    b0 = b0 + cv::v_load(b + i) * r0;
    b1 = b1 + cv::v_load(b + i + 4) * r1;
    c0 = c0 + cv::v_load(c + i) * r0;
    c1 = c1 + cv::v_load(c + i + 4) * r1;
    d0 = d0 + cv::v_load(d + i) * r0;
    d1 = d1 + cv::v_load(d + i + 4) * r1;
  }
  const std::array<std::pair<cv::v_float32x4, cv::v_float32x4>, kCellsPerPass> sums = {
      {{a0, a1}, {b0, b1}, {c0, c1}, {d0, d1}}};
  std::array<float, kCellsPerPass> out{};
  for (std::size_t k = 0; k < kCellsPerPass; ++k) {
    float lanes[8];
    cv::v_store(lanes, sums[k].first);
    cv::v_store(lanes + 4, sums[k].second);
    out[k] = finish(lanes, cells[k], reference, i, length);
  }
  return out;
}

std::array<float, kCellsPerPass> cellDots(const std::array<const float*, kCellsPerPass>& cells, const float* reference,
                                          int length) {
#ifdef ARDENLUME_EIGHT_WIDE_DOTS
  if (eightWide()) return cellDotsEightWide(cells, reference, length);
#endif
  return cellDotsFourWide(cells, reference, length);
}

}  // namespace ardenlume::platform
