/*
 * Keeps one camera record for the whole process and changes torch, focus and photo orientation
 * through it. Torch and focus calls need a device and its configuration lock, and give the lock
 * back before they return their result.
 */
#include "capture/capture_session.hpp"

namespace ardenlume {

using platform::FocusMode;
using platform::TorchMode;

CaptureSession& CaptureSession::current() {
  static CaptureSession* session = new CaptureSession();  // lives for the process
  return *session;
}

void CaptureSession::updateCaptureOrientation(platform::CaptureConnection& photoConnection) {
  photoConnection.setVideoOrientation(platform::VideoOrientation::portrait);
  editImageOrientation.store(platform::ImageOrientation::right);
}

FlashState CaptureSession::switchTorch() {
  if (!device || !device->hasTorch()) return FlashState::unavailable;
  if (!device->lockForConfiguration()) return FlashState::unavailable;
  // A torch in any mode other than on is switched on, so repeated calls alternate between on and
  // off.
  const TorchMode next = device->torchMode() == TorchMode::on ? TorchMode::off : TorchMode::on;
  const bool changed = device->setTorchMode(next);
  device->unlockForConfiguration();
  if (!changed) return FlashState::unavailable;
  return next == TorchMode::on ? FlashState::on : FlashState::off;
}

bool CaptureSession::focusOnDevicePoint(Point point) {
  if (!device || !device->lockForConfiguration()) return false;
  if (device->isFocusPointOfInterestSupported()) {
    (void)device->setFocusPointOfInterest(point);
    (void)device->setFocusMode(FocusMode::autoFocus);
  }
  device->unlockForConfiguration();
  return true;
}

bool CaptureSession::restoreContinuousFocus() {
  if (!device || !device->lockForConfiguration()) return false;
  // {0.5, 0.5} is the middle of the normalised range and replaces a point set by
  // focusOnDevicePoint. The mode below is set even on a device without focus points.
  if (device->isFocusPointOfInterestSupported()) (void)device->setFocusPointOfInterest({0.5, 0.5});
  (void)device->setFocusMode(FocusMode::continuousAutoFocus);
  device->unlockForConfiguration();
  return true;
}

}  // namespace ardenlume
