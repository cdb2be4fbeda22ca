#include "platform/ink_marks.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <utility>

#include "platform/disjoint_sets.hpp"

namespace ardenlume::platform {

InkMarks inkMarks(const cv::Mat& ink) {
  CV_Assert(ink.type() == CV_8UC1);
  InkMarks out;
  auto& runs = out.runs;
  // Runs joined into marks: each run's parent an earlier run of its mark.
  std::vector<std::size_t> parent;
  // The runs of the row above, as a range of `runs`.
  std::size_t above = 0, aboveEnd = 0;
  for (int y = 0; y < ink.rows; ++y) {
    const uchar* row = ink.ptr<uchar>(y);
    const std::size_t start = runs.size();
    std::size_t next = above;
    for (int x = 0; x < ink.cols;) {
      if (!row[x]) {
        // Mostly paper: skipped eight pixels at a time.
        std::uint64_t eight = 0;
        while (x + 8 <= ink.cols && (std::memcpy(&eight, row + x, sizeof eight), eight == 0)) x += 8;
        while (x < ink.cols && !row[x]) ++x;
        continue;
      }
      const int first = x;
      while (x < ink.cols && row[x]) ++x;
      const int last = x - 1;
      const std::size_t self = runs.size();
      runs.push_back({y, first, last, 0});
      parent.push_back(self);
      // Runs above that touch this one, corners included.
      while (next < aboveEnd && runs[next].last < first - 1) ++next;
      for (std::size_t k = next; k < aboveEnd && runs[k].first <= last + 1; ++k) {
        const std::size_t a = rootOf(parent, k), b = rootOf(parent, self);
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
      }
      // A run above reaching past this one may touch the next one here too.
      while (next < aboveEnd && runs[next].last <= last) ++next;
    }
    above = start;
    aboveEnd = runs.size();
  }
  // Each mark's first run is its root: marks numbered in the order of
  // their first runs, each keyed by the first 2x2 block it touches.
  std::vector<std::pair<int, int>> firstBlock;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    auto& run = runs[r];
    const std::size_t root = rootOf(parent, r);
    const std::pair<int, int> block{run.y / 2, run.first / 2};
    if (root == r) {
      run.mark = out.marks.size();
      out.marks.push_back({cv::Rect(run.first, run.y, run.last - run.first + 1, 1), 0});
      firstBlock.push_back(block);
    } else {
      run.mark = runs[root].mark;
      auto& bounds = out.marks[run.mark].bounds;
      const int left = std::min(bounds.x, run.first), right = std::max(bounds.x + bounds.width, run.last + 1);
      bounds = cv::Rect(left, bounds.y, right - left, run.y - bounds.y + 1);
      firstBlock[run.mark] = std::min(firstBlock[run.mark], block);
    }
    out.marks[run.mark].area += run.last - run.first + 1;
  }
  std::vector<std::size_t> order(out.marks.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return firstBlock[a] < firstBlock[b]; });
  std::vector<std::size_t> rank(order.size());
  std::vector<InkMarks::Mark> marks;
  marks.reserve(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    rank[order[k]] = k;
    marks.push_back(out.marks[order[k]]);
  }
  out.marks = std::move(marks);
  for (auto& run : runs) run.mark = rank[run.mark];
  return out;
}

}  // namespace ardenlume::platform
