// Date parsing and formatting with the kit's patterns (or, with the high bit
// of the selector, a pattern taken from the input): a date read with a
// four-digit-year pattern formats back to a text that reads as the same date.

#include "fuzz_input.hpp"
#include "platform/date_format.hpp"

using namespace ardenlume;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kPatterns[] = {"yyyy-MM-dd",          "yyMMdd",     "dd/MM/yyyy", "yyyy-MM-dd HH:mm:ss",
                                          "y-MM-dd H:m:ss.SSSS", "dd-MM-yyyy", "Z",          "yyyyMMdd"};
  fuzz::FuzzInput input(data, size);
  const std::uint8_t selector = input.take();
  std::string text = input.restText();
  std::string pattern = kPatterns[selector % std::size(kPatterns)];
  if ((selector & 0x80) != 0) {
    const auto split = text.find('\n');
    pattern = text.substr(0, split);
    text = split == std::string::npos ? std::string() : text.substr(split + 1);
  }
  const Date reference = std::chrono::sys_days{std::chrono::year{2026} / 6 / 1};
  const auto parsed = platform::parseDate(text, pattern, reference);
  (void)platform::formatDate(reference, pattern);
  if (!parsed) return 0;
  const std::string formatted = platform::formatDate(*parsed, pattern);
  if ((selector & 0x80) == 0 && pattern.find("yyyy") != std::string::npos) {
    const auto again = platform::parseDate(formatted, pattern, reference);
    if (!again || *again != *parsed) __builtin_trap();
  }
  return 0;
}
