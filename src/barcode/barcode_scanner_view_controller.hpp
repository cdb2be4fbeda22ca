#pragma once
// The barcode screen: the camera view in its container, every code it reads
// parsed by the issuing state's payload format and handed to the owner.
//
// Detected codes arrive on the camera view's processing queue. One batch is
// walked at a time; a batch that comes while another is being walked is
// dropped. Once a batch has handed codes over, detection stops until the
// screen appears again, so a code held before the camera is reported once.
// Parsing and the hand-over run on the main queue.

#include <memory>
#include <optional>
#include <semaphore>
#include <string>

#include "barcode/barcode_scanner_controller_type.hpp"
#include "barcode/barcode_scanner_view.hpp"
#include "capture/dismissable_view_controller.hpp"

namespace ardenlume {

class BarcodeScannerViewController final : public DismissableViewController,
                                           public BarcodeScannerControllerType,
                                           public BarcodeScannerViewDelegate {
 public:
  static constexpr const char* sceneIdentifier = "BarcodeScannerViewController";

  explicit BarcodeScannerViewController(std::shared_ptr<platform::Environment> environment);

  // Outlets.
  std::shared_ptr<platform::ImageView> gifImageView;
  std::shared_ptr<platform::View> scannerViewContainer;

  [[nodiscard]] std::shared_ptr<BarcodeScannerControllerDelegate> scannerDelegate() const {
    return scannerDelegate_.lock();
  }
  [[nodiscard]] const std::optional<std::string>& issuingState() const { return issuingState_; }
  [[nodiscard]] const std::optional<Gif>& animationGif() const { return animationGif_; }
  [[nodiscard]] const std::shared_ptr<BarcodeScannerView>& scannerView() const { return scannerView_; }

  // BarcodeScannerControllerType.
  void setScannerDelegate(std::weak_ptr<BarcodeScannerControllerDelegate> delegate) override;
  void setIssuingState(std::optional<std::string> state) override;
  void setAnimationGif(std::optional<Gif> gif) override;
  void startScanning() override;
  void stopScanning() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  // Parses one code's text and hands the data to the owner; main queue.
  void parseBarcode(const std::string& text);

  // BarcodeScannerViewDelegate.
  void didOutputMetadataObjects(BarcodeScannerView& view, const platform::MetadataObjects& objects) override;
  void didFailWithError(BarcodeScannerView& view, ArdenlumeError error) override;

 private:
  void setupScannerView();
  void rearmDetection();
  [[nodiscard]] std::weak_ptr<BarcodeScannerViewController> weakSelf();

  std::weak_ptr<BarcodeScannerControllerDelegate> scannerDelegate_;
  std::optional<std::string> issuingState_;
  std::optional<Gif> animationGif_ = Gif::front();
  std::shared_ptr<BarcodeScannerView> scannerView_;
  // Admits one batch at a time. Held on after a batch that handed codes
  // over, which turns later batches away until the detection is re-armed.
  std::binary_semaphore barcodeProcessingSemaphore_{1};
  bool handedOver_ = false;  // processing queue only
};

}  // namespace ardenlume
