/*
 * Plain data holders that a host fills in to describe a flow. Constructors take the values a flow
 * needs from the start; other fields begin with a member default that the host may overwrite.
 * Address, client and title sit in the base, button styling and image source in the middle layer,
 * and flow-specific choices in the derived types. The barcode configuration stands outside that
 * chain and repeats the common fields itself. Nothing here checks a value, so a malformed address
 * is stored as given.
 */
#pragma once
// How a host describes each flow it starts.

#include <optional>
#include <string>

#include "ardenlume/enums.hpp"
#include "ardenlume/export.hpp"
#include "ardenlume/platform/graphics.hpp"
#include "ardenlume/platform/image.hpp"
#include "ardenlume/url_representable.hpp"

namespace ardenlume {

// The address, client name and title every flow configuration carries.
struct ARDENLUME_EXPORT ScannerConfiguration {
  ScannerConfiguration(URLRepresentable address, std::string clientName, std::optional<std::string> title)
      : scannerTitle(std::move(title)), url(std::move(address)), client(std::move(clientName)) {}
  // Lets a derived configuration be destroyed through a base pointer. Copying one into a
  // ScannerConfiguration by value would slice off the derived fields.
  virtual ~ScannerConfiguration() = default;

  std::optional<std::string> scannerTitle;
  URLRepresentable url;
  std::string client;
};

// What the two document flows share: the source and the look of the buttons.
struct ARDENLUME_EXPORT DocumentScannerConfiguration : ScannerConfiguration {
  DocumentScannerConfiguration(URLRepresentable address, std::string clientName, std::optional<std::string> title,
                               std::optional<ScannerSource> source)
      : ScannerConfiguration(std::move(address), std::move(clientName), std::move(title)), scannerSource(source) {}

  std::optional<ScannerSource> scannerSource;
  std::optional<std::string> retakeButtonTitle;
  std::optional<std::string> doneButtonTitle;
  std::optional<std::string> cropButtonTitle;
  platform::ImagePtr retakeButtonImage;
  platform::ImagePtr doneButtonImage;
  platform::ImagePtr cropButtonImage;
  // An optional holding a value differs from an empty one: these style defaults are present, while
  // the button titles above start absent.
  std::optional<platform::Color> buttonTitleColor = platform::Color::fromHex("78174C", 1.0);
  std::optional<platform::Color> buttonImageTintColor = platform::Color::fromHex("78174C", 1.0);
  std::optional<platform::Color> buttonBackgroundColor = platform::Color::clear();
  std::optional<double> buttonCornerRadius = 0.0;
  std::optional<platform::Font> buttonTitleFont = platform::Font::systemFont(16);
};

// The constructor takes no source and passes the camera, though the public field can still be
// reassigned. The title is mandatory, unlike in the base.
struct ARDENLUME_EXPORT IDCardScannerConfiguration : DocumentScannerConfiguration {
  IDCardScannerConfiguration(URLRepresentable address, std::string clientName, std::string title)
      : DocumentScannerConfiguration(std::move(address), std::move(clientName), std::move(title), ScannerSource::camera) {}

  std::optional<IDScanFlow> scannerFlow = IDScanFlow::doubleSide;
  std::optional<IDScanSides> scanSide = IDScanSides::front;
  bool isEnabledAutoCropping = true;
  IDScanningType idScanningType = IDScanningType::optical;
};

// The address is plain text here and is wrapped in a URLRepresentable, so a parsed Url does not
// convert; pass its absoluteString() instead.
struct ARDENLUME_EXPORT PassportScannerConfiguration : DocumentScannerConfiguration {
  PassportScannerConfiguration(std::string address, std::string clientName, std::string title, ScannerSource source,
                               PassportScanningType scanningType)
      : DocumentScannerConfiguration(URLRepresentable(std::move(address)), std::move(clientName), std::move(title),
                                     source),
        passportScanningType(scanningType) {}

  PassportScanningType passportScanningType;
};

struct ARDENLUME_EXPORT OrvMatcherConfiguration : ScannerConfiguration {
  OrvMatcherConfiguration(URLRepresentable address, std::string clientName, std::string title)
      : ScannerConfiguration(std::move(address), std::move(clientName), std::move(title)) {}

  bool isEnabledLivenessCheck = true;
  bool isEnabledEnrolling = false;
  bool isEnabledForceEnrolling = false;
  bool isEnabledICAOCompliantCheck = false;
  MatcherInputMediaType mediaType = MatcherInputMediaType::photo;
};

// The barcode reader's configuration. It has no public way in: only the kit
// could create one, and no flow does.
class ARDENLUME_EXPORT BarcodeScannerConfiguration {
 public:
  std::optional<std::string> issuingCountry;
  std::string url;
  std::string client;
  std::string scannerTitle;

 private:
  // Declaring this constructor also keeps the class from being an aggregate, so braces cannot
  // create one from outside either.
  BarcodeScannerConfiguration() = default;
  friend class BarcodeScanner;
};

}  // namespace ardenlume
