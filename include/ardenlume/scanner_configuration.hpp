#pragma once
// How a host describes each flow it starts.

#include <optional>
#include <string>

#include "ardenlume/enums.hpp"
#include "ardenlume/platform/graphics.hpp"
#include "ardenlume/platform/image.hpp"
#include "ardenlume/url_representable.hpp"

namespace ardenlume {

// The address, client name and title every flow configuration carries.
struct ScannerConfiguration {
  ScannerConfiguration(URLRepresentable url, std::string client, std::optional<std::string> scannerTitle)
      : scannerTitle(std::move(scannerTitle)), url(std::move(url)), client(std::move(client)) {}
  virtual ~ScannerConfiguration() = default;

  std::optional<std::string> scannerTitle;
  URLRepresentable url;
  std::string client;
};

// What the two document flows share: the source and the look of the buttons.
struct DocumentScannerConfiguration : ScannerConfiguration {
  DocumentScannerConfiguration(URLRepresentable url, std::string client, std::optional<std::string> scannerTitle,
                               std::optional<ScannerSource> source)
      : ScannerConfiguration(std::move(url), std::move(client), std::move(scannerTitle)), scannerSource(source) {}

  std::optional<ScannerSource> scannerSource;
  std::optional<std::string> retakeButtonTitle;
  std::optional<std::string> doneButtonTitle;
  std::optional<std::string> cropButtonTitle;
  platform::ImagePtr retakeButtonImage;
  platform::ImagePtr doneButtonImage;
  platform::ImagePtr cropButtonImage;
  std::optional<platform::Color> buttonTitleColor = platform::Color::fromHex("78174C", 1.0);
  std::optional<platform::Color> buttonImageTintColor = platform::Color::fromHex("78174C", 1.0);
  std::optional<platform::Color> buttonBackgroundColor = platform::Color::clear();
  std::optional<double> buttonCornerRadius = 0.0;
  std::optional<platform::Font> buttonTitleFont = platform::Font::systemFont(16);
};

struct IDCardScannerConfiguration : DocumentScannerConfiguration {
  IDCardScannerConfiguration(URLRepresentable url, std::string client, std::string scannerTitle)
      : DocumentScannerConfiguration(std::move(url), std::move(client), std::move(scannerTitle), ScannerSource::camera) {}

  std::optional<IDScanFlow> scannerFlow = IDScanFlow::doubleSide;
  std::optional<IDScanSides> scanSide = IDScanSides::front;
  bool isEnabledAutoCropping = true;
  IDScanningType idScanningType = IDScanningType::optical;
};

struct PassportScannerConfiguration : DocumentScannerConfiguration {
  PassportScannerConfiguration(std::string url, std::string client, std::string scannerTitle,
                               ScannerSource scannerSource, PassportScanningType passportScanningType)
      : DocumentScannerConfiguration(URLRepresentable(std::move(url)), std::move(client), std::move(scannerTitle),
                                     scannerSource),
        passportScanningType(passportScanningType) {}

  PassportScanningType passportScanningType;
};

struct OrvMatcherConfiguration : ScannerConfiguration {
  OrvMatcherConfiguration(URLRepresentable url, std::string client, std::string scannerTitle)
      : ScannerConfiguration(std::move(url), std::move(client), std::move(scannerTitle)) {}

  bool isEnabledLivenessCheck = true;
  bool isEnabledEnrolling = false;
  bool isEnabledForceEnrolling = false;
  bool isEnabledICAOCompliantCheck = false;
  MatcherInputMediaType mediaType = MatcherInputMediaType::photo;
};

// The barcode reader's configuration. It has no public way in: only the kit
// could create one, and no flow does.
class BarcodeScannerConfiguration {
 public:
  std::optional<std::string> issuingCountry;
  std::string url;
  std::string client;
  std::string scannerTitle;

 private:
  BarcodeScannerConfiguration() = default;
  friend class BarcodeScanner;
};

}  // namespace ardenlume
