/*
 * Finds the lines of a machine-readable zone by their length alone, without checking their
 * characters. checkMRZText takes a recognition result, logs it and passes the candidates to
 * mrzLines, which strips their white space and counts what is left. The completion, when set, is
 * called once before checkMRZText returns, with true only if a whole zone was found.
 */
#include "capture/mrz_lines.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "logging/log.hpp"
#include "public/text_case.hpp"

namespace ardenlume {
namespace {

struct ZoneFormat {
  std::size_t lines;
  std::size_t length;
};

constexpr ZoneFormat kFormats[] = {{3, 30}, {2, 36}, {2, 44}};  // TD1, TD2, TD3

std::string quoted(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ", ";
    out += "\"" + texts[i] + "\"";
  }
  return out + "]";
}

}  // namespace

std::string removingWhitespace(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
  const auto length = static_cast<std::int32_t>(utf8.size());
  std::int32_t i = 0;
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    // An ill-formed byte sequence gives a negative c and is kept as it stands; U8_NEXT has moved i
    // past it, so the loop still advances.
    if (c < 0 || !u_isUWhiteSpace(c)) out.append(utf8, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
  }
  return out;
}

std::vector<std::string> mrzLines(const RecognitionCandidates& candidates) {
  for (const ZoneFormat& format : kFormats) {
    // Each format starts with an empty list, so a partly filled one is thrown away. Observations
    // of lengths 30, 44 and 44 give TD1 one line and TD2 none, then fill TD3 with the last two.
    std::vector<std::string> lines;
    for (const auto& observation : candidates) {
      if (lines.size() >= format.lines) break;
      for (const std::string& candidate : observation) {
        std::string line = removingWhitespace(candidate);
        if (text::graphemeCount(line) == format.length) {
          lines.push_back(std::move(line));
          break;
        }
      }
    }
    if (lines.size() == format.lines) return lines;
  }
  return {};
}

void checkMRZText(const ArdenlumeNetworkResult<RecognitionCandidates>& result,
                  const std::function<void(bool)>& completion) {
  if (!result.isSuccess()) {
    Log::log(LogLevel::error, [&] { return result.error().errorDescription().value_or(kGenericErrorText); });
    if (completion) completion(false);
    return;
  }
  const RecognitionCandidates& candidates = result.value();
  Log::log(LogLevel::verbose, [&] {
    std::string text = "Text read from image: [";
    for (std::size_t i = 0; i < candidates.size(); ++i) text += (i > 0 ? ", " : "") + quoted(candidates[i]);
    return text + "]";
  });
  const auto lines = mrzLines(candidates);
  if (lines.empty()) {
    if (completion) completion(false);
    return;
  }
  Log::log(LogLevel::verbose, [&] { return "MRZ lines read: " + quoted(lines); });
  if (completion) completion(true);
}

}  // namespace ardenlume
