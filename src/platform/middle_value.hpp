#pragma once
// The middle of some values, for robust levels taken from noisy measures.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace ardenlume::platform {

// The upper of the two middle values when their number is even; `values`
// must not be empty.
template <typename T>
[[nodiscard]] T middleOf(std::vector<T> values) {
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

}  // namespace ardenlume::platform
