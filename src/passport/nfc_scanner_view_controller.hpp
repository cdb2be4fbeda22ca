#pragma once
// The chip-reading screen of both document flows. From the document result it
// is given it chooses the read: an ICAO travel document through the
// environment's chip reader (PACE only for French documents that are not
// passports), an Emirates ID card through its toolkit. After an ICAO read the
// server decodes the images the device cannot and checks the document signing
// certificate; then the electronic result goes to the flow. Failures reach
// the flow 0.3 seconds after the error.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ardenlume/document_result_type.hpp"
#include "ardenlume/platform/chip_reader.hpp"
#include "capture/dismissable_view_controller.hpp"
#include "capture/loading_indicators.hpp"
#include "network/certificate_check_response.hpp"
#include "network/nfc_scanner_api_manager.hpp"
#include "passport/emirates_id_card_reading.hpp"
#include "passport/nfc_passport_model.hpp"
#include "passport/nfc_scanner_controller_type.hpp"
#include "passport/nfc_view_display_message.hpp"

namespace ardenlume {

class NFCScannerViewController final : public DismissableViewController,
                                       public NFCScannerControllerType,
                                       public LoadingIndicatorPresentable {
 public:
  static constexpr const char* sceneIdentifier = "NFCScannerViewController";
  // Errors reach the flow this long after they happen.
  static constexpr double kErrorDelay = 0.3;

  explicit NFCScannerViewController(std::shared_ptr<platform::Environment> environment);

  std::optional<NFCScannerAPIManager> nfcScannerManager;
  std::weak_ptr<NFCScannerControllerDelegate> scannerDelegate;
  std::shared_ptr<DocumentResultType> scanResult;
  std::weak_ptr<platform::ImageView> gifImageView;
  // The read in progress (released, it stops and never reports).
  std::unique_ptr<platform::ChipReadHandle> chipReader;
  std::shared_ptr<EmiratesIDCardReading> emirateIDReader;
  // Makes the Emirates reader of each read (the platform's by default).
  std::function<std::shared_ptr<EmiratesIDCardReading>()> makeEmirateIDReader;

  void loadView() override;
  void configureView() override;
  void viewDidAppear(bool animated) override;

  void startReading() override;
  void readDocumentChip();
  void readChipWithPACE();
  void readEmiratesIDCard();
  void handleEmiratesIDData(const std::shared_ptr<ElectronicResult>& result);
  void verifyChipData(const std::shared_ptr<NFCPassportModel>& model);
  void completeChipRead(const std::optional<CertificateCheckResponse>& answer,
                        const std::shared_ptr<NFCPassportModel>& model, const platform::ImagePtr& face,
                        const platform::ImagePtr& signature);

  // The sheet text of a step: empty for the first prompt, otherwise the
  // reader's own.
  [[nodiscard]] static std::optional<std::string> customDisplayMessage(const NFCViewDisplayMessage& message);
  void reportChipError(const ChipReaderError& error);

 protected:
  [[nodiscard]] std::shared_ptr<platform::ViewController> loaderPresenter() override { return shared_from_this(); }

 private:
  void readICAOChip(bool usePACE);
  void failNow(const ArdenlumeError& error);
  void failAfterDelay(const ArdenlumeError& error);
  [[nodiscard]] std::weak_ptr<NFCScannerViewController> weakSelf();

  // Failures on their way to the flow; released with the screen, they never arrive.
  std::vector<platform::CancelablePtr> pendingFailures_;
};

}  // namespace ardenlume
