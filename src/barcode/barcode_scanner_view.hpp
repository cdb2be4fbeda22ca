#pragma once
// The barcode camera's view: the camera view under a wide, low cut-out, with
// a metadata output that looks for EAN-8, EAN-13, PDF417 and QR codes in
// every frame and reports what it finds on the processing queue.

#include <memory>
#include <vector>

#include "ardenlume/ardenlume_error.hpp"
#include "ardenlume/platform/metadata_output.hpp"
#include "capture/camera_session_view.hpp"

namespace ardenlume {

class BarcodeScannerView;

class BarcodeScannerViewDelegate {
 public:
  virtual ~BarcodeScannerViewDelegate() = default;
  // Objects the camera recognised in one frame, on the view's processing queue.
  virtual void didOutputMetadataObjects(BarcodeScannerView& view, const platform::MetadataObjects& objects) = 0;
  // The camera cannot be used; on the main queue.
  virtual void didFailWithError(BarcodeScannerView& view, ArdenlumeError error) = 0;
};

class BarcodeScannerView final : public CameraSessionView, public platform::MetadataOutputObjectsDelegate {
 public:
  static constexpr double kDocumentFrameRatio = 3.25;
  static constexpr double kHeightFillRatio = 0.8;
  static constexpr double kWidthFillRatio = 0.4;

  // Creates the view and starts setting up its session on the session queue.
  [[nodiscard]] static std::shared_ptr<BarcodeScannerView> make(std::shared_ptr<platform::Environment> environment,
                                                                Rect frame);

  // The code types looked for, in this order.
  [[nodiscard]] static std::vector<platform::MetadataObjectType> codeTypes();

  const std::shared_ptr<platform::MetadataOutput> metadataOutput;
  std::weak_ptr<BarcodeScannerViewDelegate> delegate;

  void didOutputMetadataObjects(const platform::MetadataObjects& objects) override;

  // Use make().
  BarcodeScannerView(std::shared_ptr<platform::Environment> environment, Rect frame);

 protected:
  void configureOutput() override;
  void didFail() override;
};

}  // namespace ardenlume
