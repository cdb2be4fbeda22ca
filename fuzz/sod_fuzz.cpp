// EF.SOD and passive authentication: the input is the security object a chip
// returned, checked against the data groups and master list of a generated
// chip, with either signature check; its signed content is also read as an
// LDS security object on its own.

#include "devkit/chip_fixture.hpp"
#include "fuzz_input.hpp"
#include "openssl_errors.hpp"
#include "passport/nfc_passport_model.hpp"
#include "quiet_log.hpp"

using namespace ardenlume;

namespace {

struct Chip {
  devkit::ChipFixture fixture = devkit::buildChipFixture();
  std::optional<MasterList> masterList = MasterList::fromPem(fixture.masterListPem);
};

const Chip& chip() {
  static const Chip shared;
  return shared;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quietLog();
  const fuzz::OpenSslErrorsClearedOnExit clearErrors;
  const Bytes bytes(data, data + size);
  (void)NFCPassportModel::readSODHashes(bytes);

  NFCPassportModel model;
  for (const auto& [number, group] : chip().fixture.dataGroups) {
    if (!storeChipFile(model, static_cast<DataGroupId>(number), group).ok()) __builtin_trap();
  }
  if (!storeChipFile(model, DataGroupId::SOD, bytes).ok()) return 0;
  for (bool usesOpenSSL : {true, false}) {
    model.runPassiveAuthentication(&*chip().masterList, usesOpenSSL);
    // A certificate kept as the signer is one the security object's signer names.
    if (model.passportCorrectlySigned && !model.documentSigningCertificate()) __builtin_trap();
    (void)model.forgeryResults();
    (void)model.hashVerifications();
  }
  return 0;
}
