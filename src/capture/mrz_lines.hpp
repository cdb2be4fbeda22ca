#pragma once
// Picking the lines of a machine-readable zone out of recognised text.

#include <functional>
#include <string>
#include <vector>

#include "public/ardenlume_network_result.hpp"

namespace ardenlume {

// One entry per recognised line, each the candidate texts for it, best first.
using RecognitionCandidates = std::vector<std::vector<std::string>>;

// The lines of the first zone format (TD1: 3 x 30, TD2: 2 x 36, TD3: 2 x 44,
// tried in that order) that the observations fill, each observation giving
// its first candidate of the right length once white space is removed;
// empty when no format fits. Lengths count user-perceived characters.
[[nodiscard]] std::vector<std::string> mrzLines(const RecognitionCandidates& candidates);

// Logs what was read and reports whether zone lines were found; a failed
// recognition is logged as an error and reported as false.
void checkMRZText(const ArdenlumeNetworkResult<RecognitionCandidates>& result,
                  const std::function<void(bool)>& completion);

// The text without its white-space characters (Unicode White_Space).
[[nodiscard]] std::string removingWhitespace(const std::string& utf8);

}  // namespace ardenlume
