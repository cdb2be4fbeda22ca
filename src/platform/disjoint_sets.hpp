#pragma once
// Sets kept as a forest over their members' indices: each member points at
// another of its set, and a set's root at itself.

#include <cstddef>
#include <vector>

namespace ardenlume::platform {

// The root of the set `i` belongs to, halving the path there on the way.
inline std::size_t rootOf(std::vector<std::size_t>& parent, std::size_t i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

}  // namespace ardenlume::platform
