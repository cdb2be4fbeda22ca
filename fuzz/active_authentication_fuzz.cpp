// Active authentication: a challenge and the chip's answer, checked with the
// RSA or the elliptic-curve key of a generated chip.

#include "devkit/chip_fixture.hpp"
#include "fuzz_input.hpp"
#include "openssl_errors.hpp"
#include "passport/nfc_passport_model.hpp"
#include "quiet_log.hpp"

using namespace ardenlume;

namespace {

// Builds a model that holds DG14 and DG15 of a chip with the given key. A fixture file that cannot
// be stored traps, since that is a broken setup and not a property of the input.
std::unique_ptr<NFCPassportModel> chipWith(devkit::ActiveAuthenticationKeyType key) {
  auto model = std::make_unique<NFCPassportModel>();
  const auto fixture = devkit::buildChipFixture({.activeAuthenticationKey = key});
  for (int number : {14, 15}) {
    if (!storeChipFile(*model, static_cast<DataGroupId>(number), fixture.dataGroups.at(number)).ok()) __builtin_trap();
  }
  return model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quietLog();
  const fuzz::OpenSslErrorsClearedOnExit clearErrors;
  // Both models are built once per process and reused for every input, which keeps chip generation
  // out of each run.
  static const auto rsa = chipWith(devkit::ActiveAuthenticationKeyType::rsa);
  static const auto ec = chipWith(devkit::ActiveAuthenticationKeyType::ecBrainpoolP256r1);
  fuzz::FuzzInput input(data, size);
  const std::uint8_t selector = input.take();
  // The low four bits give a challenge of 0 to 15 bytes and the top bit picks the key: 0x88 means
  // eight bytes and the elliptic-curve chip. Short input yields a shorter challenge and an empty
  // signature.
  const auto challenge = input.take(selector & 0x0F);
  const auto signature = input.rest();
  NFCPassportModel& model = (selector & 0x80) != 0 ? *ec : *rsa;
  model.checkActiveAuthentication(challenge, signature);
  (void)model.activeAuthenticationResult();
  return 0;
}
