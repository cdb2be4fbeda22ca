#pragma once
// The separate marks of a binary picture as runs of ink along its rows:
// what cv::connectedComponentsWithStats finds for eight-way neighbours, in
// its order, without a label picture, which only shows again row by row
// what the runs already say.

#include <cstddef>
#include <opencv2/core.hpp>
#include <vector>

namespace ardenlume::platform {

struct InkMarks {
  struct Run {
    int y = 0, first = 0, last = 0;  // columns, both inclusive
    std::size_t mark = 0;
  };
  struct Mark {
    cv::Rect bounds;
    int area = 0;  // pixels
  };
  // Top to bottom, each row left to right.
  std::vector<Run> runs;
  // Ordered as connectedComponentsWithStats labels them (its label less
  // one): by the first 2x2 block of pixels each touches, block rows top to
  // bottom, each left to right.
  std::vector<Mark> marks;
};

// The eight-connected marks of `ink` (CV_8UC1, non-zero is ink).
[[nodiscard]] InkMarks inkMarks(const cv::Mat& ink);

}  // namespace ardenlume::platform
