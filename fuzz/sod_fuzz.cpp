// EF.SOD and passive authentication: the input is the security object a chip
// returned, checked against the data groups and master list of a generated
// chip, with either signature check; its signed content is also read as an
// LDS security object on its own.

#include "devkit/chip_fixture.hpp"
#include "fuzz_input.hpp"
#include "openssl_errors.hpp"
#include "passport/data_group_parser.hpp"
#include "passport/nfc_passport_model.hpp"
#include "quiet_log.hpp"

using namespace ardenlume;

namespace {

// The chip's own data groups are parsed once: only the security object
// changes from input to input, and parsing DG15's key would be most of the work.
struct Chip {
  devkit::ChipFixture fixture = devkit::buildChipFixture();
  std::optional<MasterList> masterList = MasterList::fromPem(fixture.masterListPem);
  std::vector<std::pair<DataGroupId, DataGroupPtr>> dataGroups = parsed(fixture);

  static std::vector<std::pair<DataGroupId, DataGroupPtr>> parsed(const devkit::ChipFixture& fixture) {
    std::vector<std::pair<DataGroupId, DataGroupPtr>> groups;
    for (const auto& [number, bytes] : fixture.dataGroups) {
      auto group = DataGroupParser::parse(bytes);
      if (!group) __builtin_trap();
      groups.emplace_back(static_cast<DataGroupId>(number), std::move(group).value());
    }
    return groups;
  }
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
  for (const auto& [id, group] : chip().dataGroups) model.storeDataGroup(id, group);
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
