#pragma once
// A chip reader over chip files held in memory (development support, not kit
// code): each read opens the "chip" only with the access key of its DG1,
// parses the files into the chip model, runs passive authentication against
// the master list the read names and, when the chip can sign, active
// authentication; then it completes on the main run loop after a short wait.

#include <functional>
#include <memory>
#include <vector>

#include "ardenlume/platform/chip_reader.hpp"
#include "ardenlume/platform/dispatcher.hpp"
#include "devkit/chip_fixture.hpp"

namespace ardenlume::devkit {

class FixtureChipReader final : public platform::ChipReader {
 public:
  // The chip's answer to an active-authentication challenge.
  using Signer = std::function<ChipBytes(const ChipBytes& challenge)>;

  FixtureChipReader(std::shared_ptr<platform::Dispatcher> dispatcher, std::vector<ChipBytes> files,
                    Signer signer = nullptr, double readSeconds = 0.2);
  // The files and signer of a built fixture.
  FixtureChipReader(std::shared_ptr<platform::Dispatcher> dispatcher, const ChipFixture& fixture,
                    double readSeconds = 0.2);

  [[nodiscard]] std::unique_ptr<platform::ChipReadHandle> read(platform::ChipReadOptions options,
                                                               platform::ChipReadCompletion completion) override;

 private:
  [[nodiscard]] platform::ChipReadOutcome readNow(const platform::ChipReadOptions& options) const;

  std::shared_ptr<platform::Dispatcher> dispatcher_;
  std::vector<ChipBytes> files_;
  Signer signer_;
  double readSeconds_;
};

}  // namespace ardenlume::devkit
