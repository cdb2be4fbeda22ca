#include "platform/ink_marks.hpp"

#include <algorithm>
#include <numeric>
#include <utility>

namespace ardenlume::platform {
namespace {

struct Run {
  int y = 0, first = 0, last = 0;  // columns, both inclusive
};

std::size_t rootOf(std::vector<std::size_t>& parent, std::size_t i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

}  // namespace

std::vector<cv::Rect> inkMarkBounds(const cv::Mat& ink) {
  CV_Assert(ink.type() == CV_8UC1);
  std::vector<Run> runs;
  std::vector<std::size_t> parent;
  // Runs of the row above, as a range of `runs`.
  std::size_t above = 0, aboveEnd = 0;
  for (int y = 0; y < ink.rows; ++y) {
    const uchar* row = ink.ptr<uchar>(y);
    const std::size_t start = runs.size();
    std::size_t next = above;
    for (int x = 0; x < ink.cols;) {
      if (!row[x]) {
        ++x;
        continue;
      }
      const int first = x;
      while (x < ink.cols && row[x]) ++x;
      const int last = x - 1;
      const std::size_t self = runs.size();
      runs.push_back({y, first, last});
      parent.push_back(self);
      // Runs above that touch this one, corners included.
      while (next < aboveEnd && runs[next].last < first - 1) ++next;
      for (std::size_t k = next; k < aboveEnd && runs[k].first <= last + 1; ++k) {
        const std::size_t a = rootOf(parent, k), b = rootOf(parent, self);
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
      }
      // The last run above that touched may touch the next run here too.
      while (next < aboveEnd && runs[next].last <= last) ++next;
    }
    above = start;
    aboveEnd = runs.size();
  }
  struct Mark {
    int blockRow, blockColumn;
    cv::Point topLeft, bottomRight;
  };
  std::vector<std::size_t> markOf(runs.size());
  std::vector<Mark> marks;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const Run& run = runs[r];
    const std::size_t root = rootOf(parent, r);
    if (root == r) {
      markOf[r] = marks.size();
      marks.push_back({run.y / 2, run.first / 2, {run.first, run.y}, {run.last, run.y}});
      continue;
    }
    Mark& mark = marks[markOf[root]];
    markOf[r] = markOf[root];
    const int blockRow = run.y / 2, blockColumn = run.first / 2;
    if (std::make_pair(blockRow, blockColumn) < std::make_pair(mark.blockRow, mark.blockColumn)) {
      mark.blockRow = blockRow;
      mark.blockColumn = blockColumn;
    }
    mark.topLeft.x = std::min(mark.topLeft.x, run.first);
    mark.bottomRight.x = std::max(mark.bottomRight.x, run.last);
    mark.bottomRight.y = run.y;
  }
  std::vector<std::size_t> order(marks.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::make_pair(marks[a].blockRow, marks[a].blockColumn) < std::make_pair(marks[b].blockRow, marks[b].blockColumn);
  });
  std::vector<cv::Rect> bounds;
  bounds.reserve(marks.size());
  for (std::size_t k : order) bounds.emplace_back(marks[k].topLeft, marks[k].bottomRight + cv::Point(1, 1));
  return bounds;
}

}  // namespace ardenlume::platform
