#pragma once
// The document camera's embedded screen: the live picture, the outline of the
// card it sees, tap-to-focus, and the session started and stopped with the
// screen's appearance. It reports to its owner on the main queue.

#include <memory>
#include <optional>

#include "ardenlume/platform/camera.hpp"
#include "ardenlume/platform/view_controller.hpp"
#include "capture/capture_session_manager.hpp"
#include "capture/quadrilateral_view.hpp"

namespace ardenlume {

class CameraScannerViewController;

class CameraScannerViewOutputDelegate {
 public:
  virtual ~CameraScannerViewOutputDelegate() = default;
  virtual void captureScannerViewControllerDidFail(CameraScannerViewController& controller) = 0;
  virtual void captureScannerViewController(CameraScannerViewController& controller, platform::ImagePtr image,
                                            std::optional<Quadrilateral> quad) = 0;
  virtual void captureScannerViewController(CameraScannerViewController& controller,
                                            std::optional<Quadrilateral> quad, Size frameSize) = 0;
};

class CameraScannerViewController final : public platform::ViewController, public RectangleDetectionDelegateProtocol {
 public:
  explicit CameraScannerViewController(std::shared_ptr<platform::Environment> environment);
  ~CameraScannerViewController() override;

  // Auto-capture; every assignment is also stored in CaptureSession::current().
  [[nodiscard]] bool isAutoScanEnabled() const { return isAutoScanEnabled_; }
  void setAutoScanEnabled(bool enabled);

  std::weak_ptr<CameraScannerViewOutputDelegate> delegate;
  [[nodiscard]] const std::shared_ptr<CaptureSessionManager>& captureSessionManager() const { return manager_; }
  [[nodiscard]] const std::shared_ptr<platform::PreviewLayer>& videoPreviewLayer() const { return previewLayer_; }
  [[nodiscard]] const std::shared_ptr<QuadrilateralView>& quadView() const { return quadView_; }
  [[nodiscard]] const platform::ViewPtr& focusRectangle() const { return focusRectangle_; }
  [[nodiscard]] bool flashEnabled() const { return flashEnabled_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void viewWillDisappear(bool animated) override;
  // A touch at `location` (view points): focus there.
  void touchesBegan(Point location);
  void subjectAreaDidChange();

  // From the session manager.
  void captureSessionManager(CaptureSessionManager& manager, CaptureFailureKind failure) override;
  void didStartCapturingPicture(CaptureSessionManager& manager) override;
  void didCapturePicture(CaptureSessionManager& manager, platform::ImagePtr picture,
                         std::optional<Quadrilateral> quad) override;
  void didDetectQuad(CaptureSessionManager& manager, std::optional<Quadrilateral> quad, Size imageSize) override;

 private:
  void reportCameraFailure();
  [[nodiscard]] std::weak_ptr<CameraScannerViewController> weakSelf();

  bool isAutoScanEnabled_;
  std::shared_ptr<CaptureSessionManager> manager_;
  std::shared_ptr<platform::PreviewLayer> previewLayer_ = std::make_shared<platform::PreviewLayer>();
  platform::ViewPtr focusRectangle_;
  platform::CancelablePtr focusFade_;  // the focus square's fade-out, ended with this screen
  std::shared_ptr<QuadrilateralView> quadView_ = std::make_shared<QuadrilateralView>();
  bool flashEnabled_ = false;
  platform::ObservationPtr subjectAreaObserver_;
};

}  // namespace ardenlume
