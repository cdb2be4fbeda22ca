/*
 * Computes dot products of four cells at a time against reference vectors, and can bring cells to
 * zero mean and unit length, so that a product with an equally prepared reference is their
 * correlation. cellDotsEach() pairs up the references and goes through cellDotsTwice() and
 * cellDots(), which take an AVX path when the processor has it and the four-wide path otherwise.
 * Both paths keep eight partial sums per cell and add them in the same order, because rounding in
 * float sums depends on order. normaliseCells() likewise works on four cells at once where it can.
 */
#include "platform/cell_dots.hpp"

#include <algorithm>
#include <cmath>
#include <opencv2/core/hal/intrin.hpp>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// The AVX functions exist only in x86-64 builds with a GCC-style compiler, which knows the target
// attribute and the processor test used below.
#define ARDENLUME_EIGHT_WIDE_DOTS 1
#endif

namespace ardenlume::platform {

// Needs from < cells.size(). A short last group is filled up with its own first cell, so every
// slot holds a cell to read: 6 cells from 4 give cells 4, 5, 4, 4. The caller must ignore the dots
// of the repeats.
std::array<const float*, kCellsPerPass> passFrom(const std::vector<const float*>& cells, std::size_t from) {
  const std::size_t count = std::min(kCellsPerPass, cells.size() - from);
  std::array<const float*, kCellsPerPass> pass{};
  for (std::size_t k = 0; k < kCellsPerPass; ++k) pass[k] = cells[from + (k < count ? k : 0)];
  return pass;
}

namespace {

// The lanes of one cell added in order, then the values the lanes left over.
float finish(const float (&lanes)[8], const float* cell, const float* reference, int from, int length) {
  // Added strictly left to right, as finishFour() does, so that both paths round alike. With
  // length 19 the lanes cover values 0 to 15 and the loop adds 16, 17 and 18.
  float total = lanes[0] + lanes[1] + lanes[2] + lanes[3] + lanes[4] + lanes[5] + lanes[6] + lanes[7];
  for (int j = from; j < length; ++j) total += cell[j] * reference[j];
  return total;
}

#ifdef ARDENLUME_EIGHT_WIDE_DOTS
// The four cells' eight-wide lanes turned so that one vector holds a lane of
// each: the lanes are then added in order for all four at once, and so are
// the values left over.
__attribute__((target("avx"))) std::array<float, kCellsPerPass> finishFour(
    __m256 sa, __m256 sb, __m256 sc, __m256 sd, const std::array<const float*, kCellsPerPass>& cells,
    const float* reference, int from, int length) {
  __m128 l0 = _mm256_castps256_ps128(sa), l1 = _mm256_castps256_ps128(sb), l2 = _mm256_castps256_ps128(sc),
         l3 = _mm256_castps256_ps128(sd);
  __m128 h0 = _mm256_extractf128_ps(sa, 1), h1 = _mm256_extractf128_ps(sb, 1), h2 = _mm256_extractf128_ps(sc, 1),
         h3 = _mm256_extractf128_ps(sd, 1);
  // Before this, each l vector holds lanes 0 to 3 of one cell and each h vector lanes 4 to 7.
  // Afterwards l0 holds lane 0 of cells a, b, c and d, l1 their lane 1, and h0 their lane 4.
  _MM_TRANSPOSE4_PS(l0, l1, l2, l3);
  _MM_TRANSPOSE4_PS(h0, h1, h2, h3);
  __m128 total = _mm_add_ps(l0, l1);
  total = _mm_add_ps(total, l2);
  total = _mm_add_ps(total, l3);
  total = _mm_add_ps(total, h0);
  total = _mm_add_ps(total, h1);
  total = _mm_add_ps(total, h2);
  total = _mm_add_ps(total, h3);
  const float *a = cells[0], *b = cells[1], *c = cells[2], *d = cells[3];
  for (int i = from; i < length; ++i) {
    // One leftover position per step for all four cells, added after the lanes as in finish().
    total = _mm_add_ps(total, _mm_mul_ps(_mm_setr_ps(a[i], b[i], c[i], d[i]), _mm_set1_ps(reference[i])));
  }
  std::array<float, kCellsPerPass> out{};
  _mm_storeu_ps(out.data(), total);
  return out;
}

// One eight-wide register per cell holds the lanes the four-wide path keeps
// in two; multiplies and adds stay separate, as there.
__attribute__((target("avx"))) std::array<float, kCellsPerPass> cellDotsEightWide(
    const std::array<const float*, kCellsPerPass>& cells, const float* reference, int length) {
  const float *a = cells[0], *b = cells[1], *c = cells[2], *d = cells[3];
  __m256 sa = _mm256_setzero_ps(), sb = sa, sc = sa, sd = sa;
  int i = 0;
  for (; i + 8 <= length; i += 8) {
    const __m256 r = _mm256_loadu_ps(reference + i);
    // A fused multiply-add would round once instead of twice and could change the last bits
    // against the four-wide path.
    sa = _mm256_add_ps(sa, _mm256_mul_ps(_mm256_loadu_ps(a + i), r));
    sb = _mm256_add_ps(sb, _mm256_mul_ps(_mm256_loadu_ps(b + i), r));
    sc = _mm256_add_ps(sc, _mm256_mul_ps(_mm256_loadu_ps(c + i), r));
    sd = _mm256_add_ps(sd, _mm256_mul_ps(_mm256_loadu_ps(d + i), r));
  }
  return finishFour(sa, sb, sc, sd, cells, reference, i, length);
}

// Each block of a cell is loaded once and used for both references, which saves half the cell
// loads of two separate calls. The s sums belong to `first` and the t sums to `second`, each with
// the arithmetic of cellDotsEightWide().
__attribute__((target("avx"))) CellDotPairs cellDotsTwiceEightWide(const std::array<const float*, kCellsPerPass>& cells,
                                                                   const float* first, const float* second,
                                                                   int length) {
  const float *a = cells[0], *b = cells[1], *c = cells[2], *d = cells[3];
  __m256 sa = _mm256_setzero_ps(), sb = sa, sc = sa, sd = sa, ta = sa, tb = sa, tc = sa, td = sa;
  int i = 0;
  for (; i + 8 <= length; i += 8) {
    const __m256 r = _mm256_loadu_ps(first + i), q = _mm256_loadu_ps(second + i);
    const __m256 va = _mm256_loadu_ps(a + i), vb = _mm256_loadu_ps(b + i), vc = _mm256_loadu_ps(c + i),
                 vd = _mm256_loadu_ps(d + i);
    sa = _mm256_add_ps(sa, _mm256_mul_ps(va, r));
    ta = _mm256_add_ps(ta, _mm256_mul_ps(va, q));
    sb = _mm256_add_ps(sb, _mm256_mul_ps(vb, r));
    tb = _mm256_add_ps(tb, _mm256_mul_ps(vb, q));
    sc = _mm256_add_ps(sc, _mm256_mul_ps(vc, r));
    tc = _mm256_add_ps(tc, _mm256_mul_ps(vc, q));
    sd = _mm256_add_ps(sd, _mm256_mul_ps(vd, r));
    td = _mm256_add_ps(td, _mm256_mul_ps(vd, q));
  }
  return {finishFour(sa, sb, sc, sd, cells, first, i, length), finishFour(ta, tb, tc, td, cells, second, i, length)};
}

// Asked at run time because the program may run on a processor without AVX, where these
// instructions would fault.
bool eightWide() { return __builtin_cpu_supports("avx"); }
#endif

}  // namespace

std::array<float, kCellsPerPass> cellDotsFourWide(const std::array<const float*, kCellsPerPass>& cells,
                                                  const float* reference, int length) {
  const float *a = cells[0], *b = cells[1], *c = cells[2], *d = cells[3];
  // Two registers per cell: a0 keeps lanes 0 to 3 and a1 lanes 4 to 7, the same eight sums that
  // one AVX register holds.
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

namespace {

// Compared with the sum of squares, not its root: a cell whose centred values have a length below
// 0.001 counts as flat.
constexpr float kFlat = 1e-6F;

// Four cells of `n` values each, their sums running side by side in the
// lanes of one vector: four values of each cell are turned so that a lane
// takes its own cell's values in order, as normaliseCell() adds them.
std::array<bool, 4> normaliseFour(const std::array<float*, 4>& v, std::size_t n) {
  // The values that fill whole vectors: with n = 10 it is 8, and the last two are handled one by
  // one.
  const std::size_t whole = n / 4 * 4;
  cv::v_float32x4 sums = cv::v_setzero_f32();
  for (std::size_t i = 0; i < whole; i += 4) {
    cv::v_float32x4 a, b, c, d;
    cv::v_transpose4x4(cv::v_load(v[0] + i), cv::v_load(v[1] + i), cv::v_load(v[2] + i), cv::v_load(v[3] + i), a, b, c,
                       d);
    // After the transpose `a` holds value i of each cell and `d` value i + 3; adding them in turn
    // keeps each cell's own order of addition.
    sums = sums + a;
    sums = sums + b;
    sums = sums + c;
    sums = sums + d;
  }
  float sum[4], mean[4];
  cv::v_store(sum, sums);
  for (std::size_t k = 0; k < 4; ++k) {
    for (std::size_t i = whole; i < n; ++i) sum[k] += v[k][i];
    mean[k] = sum[k] / static_cast<float>(n);
  }
  const cv::v_float32x4 m0 = cv::v_setall_f32(mean[0]), m1 = cv::v_setall_f32(mean[1]), m2 = cv::v_setall_f32(mean[2]),
                        m3 = cv::v_setall_f32(mean[3]);
  cv::v_float32x4 squares = cv::v_setzero_f32();
  for (std::size_t i = 0; i < whole; i += 4) {
    const cv::v_float32x4 x0 = cv::v_load(v[0] + i) - m0, x1 = cv::v_load(v[1] + i) - m1,
                          x2 = cv::v_load(v[2] + i) - m2, x3 = cv::v_load(v[3] + i) - m3;
    // The centred values are written back at once, so a flat cell ends up centred but unscaled, as
    // in normaliseCell().
    cv::v_store(v[0] + i, x0);
    cv::v_store(v[1] + i, x1);
    cv::v_store(v[2] + i, x2);
    cv::v_store(v[3] + i, x3);
    cv::v_float32x4 a, b, c, d;
    cv::v_transpose4x4(x0, x1, x2, x3, a, b, c, d);
    squares = squares + a * a;
    squares = squares + b * b;
    squares = squares + c * c;
    squares = squares + d * d;
  }
  float norm[4];
  cv::v_store(norm, squares);
  std::array<bool, 4> out{};
  for (std::size_t k = 0; k < 4; ++k) {
    for (std::size_t i = whole; i < n; ++i) {
      v[k][i] -= mean[k];
      norm[k] += v[k][i] * v[k][i];
    }
    out[k] = norm[k] >= kFlat;
    if (!out[k]) continue;
    const float inv = 1.0F / std::sqrt(norm[k]);
    const cv::v_float32x4 scale = cv::v_setall_f32(inv);
    std::size_t i = 0;
    for (; i < whole; i += 4) cv::v_store(v[k] + i, cv::v_load(v[k] + i) * scale);
    for (; i < n; ++i) v[k][i] *= inv;
  }
  return out;
}

}  // namespace

// Returns false for a flat cell, which is left centred but unscaled; an empty cell gives false
// too, since no value is read and norm stays 0. For example, {1, 3} has mean 2, becomes {-1, 1}
// with norm 2, and ends as about {-0.707, 0.707}.
bool normaliseCell(std::vector<float>& cell) {
  float sum = 0;
  for (const float x : cell) sum += x;
  const float mean = sum / static_cast<float>(cell.size());
  float norm = 0;
  for (float& x : cell) {
    x -= mean;
    norm += x * x;
  }
  if (norm < kFlat) return false;
  const float inv = 1.0F / std::sqrt(norm);
  for (float& x : cell) x *= inv;
  return true;
}

std::vector<bool> normaliseCells(std::vector<std::vector<float>>& cells) {
  std::vector<bool> out(cells.size(), false);
  std::size_t i = 0;
  for (; i + 4 <= cells.size(); i += 4) {
    const std::size_t n = cells[i].size();
    // The four cells of a group must be equally long. The first group that is not ends the fast
    // loop, and all cells from there on go one by one.
    if (cells[i + 1].size() != n || cells[i + 2].size() != n || cells[i + 3].size() != n) break;
    const auto four = normaliseFour({cells[i].data(), cells[i + 1].data(), cells[i + 2].data(), cells[i + 3].data()}, n);
    for (std::size_t k = 0; k < 4; ++k) out[i + k] = four[k];
  }
  for (; i < cells.size(); ++i) out[i] = normaliseCell(cells[i]);
  return out;
}

std::array<float, kCellsPerPass> cellDots(const std::array<const float*, kCellsPerPass>& cells, const float* reference,
                                          int length) {
#ifdef ARDENLUME_EIGHT_WIDE_DOTS
  if (eightWide()) return cellDotsEightWide(cells, reference, length);
#endif
  return cellDotsFourWide(cells, reference, length);
}

CellDotPairs cellDotsTwice(const std::array<const float*, kCellsPerPass>& cells, const float* first,
                           const float* second, int length) {
#ifdef ARDENLUME_EIGHT_WIDE_DOTS
  if (eightWide()) return cellDotsTwiceEightWide(cells, first, second, length);
#endif
  return {cellDotsFourWide(cells, first, length), cellDotsFourWide(cells, second, length)};
}

void cellDotsEach(const std::array<const float*, kCellsPerPass>& cells, const std::vector<const float*>& references,
                  int length, const CellDotsVisit& visit) {
  std::size_t k = 0;
  // Written as k + 1 < size() so that an empty list does not wrap around. Five references go as
  // the pairs 0-1 and 2-3, then 4 alone.
  for (; k + 1 < references.size(); k += 2) {
    const auto both = cellDotsTwice(cells, references[k], references[k + 1], length);
    visit(k, both[0]);
    visit(k + 1, both[1]);
  }
  if (k < references.size()) visit(k, cellDots(cells, references[k], length));
}

}  // namespace ardenlume::platform
