// Cut-short and corrupted chip files: every parser must fail or stop cleanly,
// never read past the end (this suite also runs under AddressSanitizer).

#include <gtest/gtest.h>

#include "chip_test_bytes.hpp"
#include "devkit/chip_fixture.hpp"
#include "passport/data_group_13.hpp"
#include "passport/nfc_passport_model.hpp"
#include "support/log_capture.hpp"

namespace ardenlume {
namespace {

std::vector<Bytes> sampleFiles() {
  auto files = devkit::buildChipFixture().files();
  files.push_back({0x6D, 0x0B, 0x5C, 0x04, 0x9F, 0x0E, 0x9F, 0x0F, 0x9F, 0x0E, 0x01, 'A', 0x00});
  files.push_back({0x60, 0x06, 0x5F, 0x01, 0x02, '0', '7', 0x5C});
  return files;
}

TEST(MalformedChipDataTest, EveryPrefixOfEveryFileIsHandled) {
  testing::LogCapture quiet(LogLevel::release);
  for (const auto& file : sampleFiles()) {
    for (std::size_t length = 0; length < file.size(); ++length) {
      NFCPassportModel model;
      const Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
      (void)storeChipFile(model, testing::fileIdOf(file), prefix);
      (void)DataGroup::make<QatarDG13Parser>(prefix);
      (void)DataGroup::make<LebanonDG13Parser>(prefix);
      model.runPassiveAuthentication(nullptr, true);
      model.checkActiveAuthentication({0x01}, prefix);
      (void)model.electronicResult();
    }
  }
}

TEST(MalformedChipDataTest, CorruptedBytesAreHandled) {
  testing::LogCapture quiet(LogLevel::release);
  for (const auto& file : sampleFiles()) {
    // Step through the small files byte by byte and through the large ones in strides.
    const std::size_t stride = file.size() > 512 ? 37 : 1;
    for (std::size_t at = 0; at < file.size(); at += stride) {
      for (std::uint8_t value : {0x00, 0x7F, 0x81, 0x82, 0x83, 0xFF}) {
        Bytes corrupted = file;
        corrupted[at] = value;
        NFCPassportModel model;
        (void)storeChipFile(model, testing::fileIdOf(file), corrupted);
        (void)DataGroup::make<QatarDG13Parser>(corrupted);
        model.runPassiveAuthentication(nullptr, false);
        (void)model.electronicResult();
      }
    }
  }
}

}  // namespace
}  // namespace ardenlume
