// Data groups and EF.COM as the chip reader stores them: the selector byte
// names the file read; the rest is the file after its tag (or, with the high
// bit set, the whole file as it came, tag included).

#include "fuzz_input.hpp"
#include "openssl_errors.hpp"
#include "passport/data_group_parser.hpp"
#include "passport/nfc_passport_model.hpp"
#include "quiet_log.hpp"

using namespace ardenlume;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quietLog();
  const fuzz::OpenSslErrorsClearedOnExit clearErrors;
  fuzz::FuzzInput input(data, size);
  const std::uint8_t selector = input.take();
  const auto id = dataGroupIdFromRaw(selector % 19).value_or(DataGroupId::Unknown);
  Bytes bytes;
  if ((selector & 0x80) == 0) {
    if (auto tag = DataGroupParser::tagFor(id)) bytes.push_back(*tag);
  }
  const auto rest = input.rest();
  bytes.insert(bytes.end(), rest.begin(), rest.end());

  NFCPassportModel model;
  if (!storeChipFile(model, id, bytes).ok()) return 0;
  // Whatever was stored yields the model's values and results.
  (void)model.documentNumber();
  (void)model.names();
  (void)model.personalNumber();
  (void)model.chipFaceImage();
  (void)model.chipSignatureImage();
  (void)model.electronicResult();
  (void)model.forgeryResults();
  model.runPassiveAuthentication(nullptr, false);
  return 0;
}
