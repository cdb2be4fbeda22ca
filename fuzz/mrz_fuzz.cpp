// MRZ lines from recognised text (lines split at "\n", candidates at "\t"),
// white-space removal, check digits, and the chip access key of a result
// whose number and dates come from the input.

#include "ardenlume/optical_result.hpp"
#include "capture/mrz_lines.hpp"
#include "fuzz_input.hpp"
#include "passport/mrz_key.hpp"
#include "quiet_log.hpp"

using namespace ardenlume;

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (auto found = text.find(separator); found != std::string::npos; found = text.find(separator, start)) {
    parts.push_back(text.substr(start, found - start));
    start = found + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quietLog();
  fuzz::FuzzInput input(data, size);
  const auto seconds = input.take(8);
  const std::string text = input.restText();

  RecognitionCandidates candidates;
  for (const auto& line : split(text, '\n')) candidates.push_back(split(line, '\t'));
  for (const auto& line : mrzLines(candidates)) (void)mrzCheckDigit(line);
  (void)removingWhitespace(text);
  (void)mrzCheckDigit(text);

  std::int64_t offset = 0;
  for (auto byte : seconds) offset = (offset << 8) | byte;
  OpticalResult result;
  result.documentNumber = text;
  // Anywhere within about 270 years of 1970, so ten more years still fit the clock.
  const auto when = Date{} + std::chrono::seconds{offset % (std::int64_t{1} << 33)};
  result.dateOfBirth = when;
  result.dateOfExpiry = when + std::chrono::hours{24 * 365 * 10};
  (void)result.mrzKey();
  (void)result.uniqueID();
  return 0;
}
