/*
 * Plays a chip read from files in memory. A read works out its whole outcome at once, in the order
 * store files, check access key, passive authentication, active authentication, and then hands
 * only the report to the dispatcher for later. The returned handle owns that pending report. A
 * storage or key failure ends the read with an error and no model.
 */
#include "devkit/fixture_chip_reader.hpp"


#include "devkit/chip_file_id.hpp"
#include "passport/chip_reader_error.hpp"
#include "passport/master_list.hpp"
#include "passport/nfc_passport_model.hpp"

namespace ardenlume::devkit {
namespace {

class FixtureReadHandle final : public platform::ChipReadHandle {
 public:
  explicit FixtureReadHandle(platform::CancelablePtr pending) : pending_(std::move(pending)) {}
  // Drops the report, not the work: the outcome was already computed when the handle was made.
  void cancel() override { pending_.reset(); }

 private:
  platform::CancelablePtr pending_;  // the delayed report; released, it never runs
};

platform::ChipReadOutcome failure(ChipReaderErrorKind kind, std::string detail = {}) {
  return {nullptr, std::make_shared<const ChipReaderError>(ChipReaderError::of(kind, std::move(detail)))};
}

}  // namespace

FixtureChipReader::FixtureChipReader(std::shared_ptr<platform::Dispatcher> dispatcher, std::vector<ChipBytes> files,
                                     Signer signer, double readSeconds)
    : dispatcher_(std::move(dispatcher)), files_(std::move(files)), signer_(std::move(signer)),
      readSeconds_(readSeconds) {}

// The signer captures its own copy of the fixture, so the reader can outlive the one passed in.
FixtureChipReader::FixtureChipReader(std::shared_ptr<platform::Dispatcher> dispatcher, const ChipFixture& fixture,
                                     double readSeconds)
    : FixtureChipReader(std::move(dispatcher), fixture.files(),
                        [fixture](const ChipBytes& challenge) { return fixture.activeAuthenticationSignature(challenge); },
                        readSeconds) {}

std::unique_ptr<platform::ChipReadHandle> FixtureChipReader::read(platform::ChipReadOptions options,
                                                                  platform::ChipReadCompletion completion) {
  // Computed before the wait, so the callback holds a finished outcome and needs nothing from this
  // reader when it runs.
  auto outcome = readNow(options);
  return std::make_unique<FixtureReadHandle>(dispatcher_->postAfter(
      readSeconds_, [completion = std::move(completion), outcome = std::move(outcome)] { completion(outcome); }));
}

platform::ChipReadOutcome FixtureChipReader::readNow(const platform::ChipReadOptions& options) const {
  auto model = std::make_shared<NFCPassportModel>();
  for (const auto& file : files_) {
    auto stored = storeChipFile(*model, chipFileIdOf(file), file);
    if (!stored.ok()) return {nullptr, std::make_shared<const ChipReaderError>(stored.error())};
  }
  // The chip opens only with the key printed on its own page.
  const auto key = model->electronicResult()->mrzKey();
  // The key comes from the stored files, so this check must follow the loop; files that yield no
  // key are refused like a wrong key.
  if (options.accessKeyKind != platform::ChipAccessKeyKind::mrzKey || !key || *key != options.accessKey) {
    return failure(ChipReaderErrorKind::authenticationFailed, "the access key does not open this chip");
  }
  model->BACStatus = PassportAuthenticationStatus::success;
  const auto masterList = loadMasterList(options.masterListURL);
  model->runPassiveAuthentication(masterList.get(), options.passiveAuthenticationUsingOpenSSL);
  // An empty signer skips active authentication instead of failing it.
  if (signer_) {
    const ChipBytes challenge{0x4D, 0x0E, 0x2A, 0x91, 0x17, 0xC3, 0x58, 0x6B};
    // The model must get the same challenge that was signed, or the signature could not match.
    model->checkActiveAuthentication(challenge, signer_(challenge));
  }
  return {model, nullptr};
}

}  // namespace ardenlume::devkit
