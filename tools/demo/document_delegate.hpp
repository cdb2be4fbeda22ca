#pragma once
// The demo's receiver of a document flow's one delegate call: prints it as
// JSON on standard output and saves the images the subcommand names.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ardenlume/scanner_type.hpp"

namespace ardenlume::demo {

using NamedImages = std::vector<std::pair<std::string, platform::ImagePtr>>;
using ImagesToSave = std::function<NamedImages(const OpticalResult*, const ElectronicResult*)>;

class DocumentDelegate final : public ArdenlumeDelegate {
 public:
  DocumentDelegate(std::filesystem::path out, ImagesToSave images) : out_(std::move(out)), images_(std::move(images)) {}

  void scanner(ScannerType& scanner, std::shared_ptr<FinalResult> result, std::shared_ptr<OpticalResult> optical,
               std::shared_ptr<ElectronicResult> electronic, std::shared_ptr<ForgeryResults> forgery,
               std::shared_ptr<BarcodeData> barcode) override;
  void matcher(ScannerType&, std::shared_ptr<FinalResult>, std::shared_ptr<OpticalResult>,
               std::shared_ptr<ElectronicResult>, std::shared_ptr<BiometricResult>) override {}

  // The delegate call's code, once it came.
  std::optional<std::int64_t> code;

 private:
  std::filesystem::path out_;
  ImagesToSave images_;
};

}  // namespace ardenlume::demo
