#pragma once
// The passport flow's MRZ camera screen. Each frame's cut-out must show a
// face and a band of long text lines; the band is read and searched for MRZ
// lines. The first such pass starts a one-second hold; the next pass after it
// hands the page (the cut-out grown by 5 %) to the flow, once per start.
//
// Frames are examined on the camera view's processing queue; the hold's end
// and the delivery run on the main queue; the hold's state is shared through
// MrzDetectionHold.

#include <memory>
#include <optional>

#include "capture/dismissable_view_controller.hpp"
#include "capture/document_picker.hpp"
#include "capture/mrz_detection_hold.hpp"
#include "capture/pellix_mrz_scanner_view.hpp"
#include "extensions/gif.hpp"

namespace ardenlume {

class PassportScannerViewController final : public DismissableViewController,
                                            public DocumentPickableController,
                                            public PellixMRZScannerViewDelegate {
 public:
  static constexpr const char* sceneIdentifier = "PassportScannerViewController";

  explicit PassportScannerViewController(std::shared_ptr<platform::Environment> environment);

  // Outlets.
  std::shared_ptr<platform::View> mrzScannerViewContainer;
  std::shared_ptr<platform::ImageView> gifImageView;

  std::weak_ptr<DocumentPickerDelegate> delegate;
  const int scanWaitSeconds = 1;
  bool isOCRSuccess = false;
  [[nodiscard]] const std::shared_ptr<PellixMRZScannerView>& mrzScannerView() const { return mrzScannerView_; }
  [[nodiscard]] const MrzDetectionHold& hold() const { return hold_; }

  // DocumentPickableController.
  [[nodiscard]] std::optional<Gif> animationGif() const override { return animationGif_; }
  void setAnimationGif(std::optional<Gif> gif) override;
  void startScanning() override;
  void stopScanning() override;

  void loadView() override;
  void configureView() override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void viewWillDisappear(bool animated) override;

  // PellixMRZScannerViewDelegate.
  void didOutputSampleBuffer(PellixMRZScannerView& view, const platform::VideoFrame& frame) override;
  void didFailWithError(PellixMRZScannerView& view) override;

 private:
  void setupMRZScannerView();
  void recognizeTextRegion(const platform::ImagePtr& band, const platform::ImagePtr& frame, std::uint64_t round);
  void holdDetection(const platform::ImagePtr& frame, std::uint64_t round);
  void deliverDocumentImage(const platform::ImagePtr& frame, std::uint64_t round);
  [[nodiscard]] std::weak_ptr<PassportScannerViewController> weakSelf();

  std::optional<Gif> animationGif_ = Gif::front();
  std::shared_ptr<PellixMRZScannerView> mrzScannerView_;
  MrzDetectionHold hold_;
  platform::CancelablePtr holdTimer_;  // the running hold, ended with this screen
};

}  // namespace ardenlume
