// Barcode payloads of identity cards, under each issuing state whose format
// the kit reads (the selector byte picks it), and the Latin-1 byte reading.

#include "barcode/barcode_payload.hpp"
#include "fuzz_input.hpp"
#include "quiet_log.hpp"

using namespace ardenlume;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quietLog();
  static const std::optional<std::string> kStates[] = {"IRQ", "EGY", "SYR", "OMN", "omn", "QAT", std::nullopt};
  fuzz::FuzzInput input(data, size);
  const auto& state = kStates[input.take() % std::size(kStates)];
  const std::string text = input.restText();
  if (!parseBarcode(text, state)) __builtin_trap();  // never fails: empty data at worst
  (void)decodeLatin1Bytes(text);
  return 0;
}
