/*
 * Takes camera frames through a chain of checks and hands one page image to the delegate. A frame
 * that hold_ lets in is cropped to the cut-out and searched for a face, then for a text band whose
 * text is recognised. A completed pass reaches holdDetection, which starts the hold or queues the
 * delivery. The round number read at the start travels with the frame, so a restart makes older
 * work void. The scanner view is created on the first appearance, and queued callbacks hold this
 * controller weakly.
 */
#include "capture/passport_scanner_view_controller.hpp"

#include "ardenlume/platform/environment.hpp"
#include "capture/mrz_cutout_geometry.hpp"
#include "capture/mrz_lines.hpp"
#include "capture/ocr_helper.hpp"
#include "capture/text_region.hpp"
#include "extensions/image_helpers.hpp"
#include "logging/log.hpp"
#include "platform/image_crop.hpp"

namespace ardenlume {

PassportScannerViewController::PassportScannerViewController(std::shared_ptr<platform::Environment> environment)
    : DismissableViewController(std::move(environment)) {}

// shared_from_this() gives the base type, hence the cast. A shared pointer must already own the
// controller, so this cannot be called from the constructor.
std::weak_ptr<PassportScannerViewController> PassportScannerViewController::weakSelf() {
  return std::static_pointer_cast<PassportScannerViewController>(shared_from_this());
}

void PassportScannerViewController::loadView() {
  DismissableViewController::loadView();
  const auto& root = view();
  mrzScannerViewContainer = std::make_shared<platform::View>(root->bounds());
  mrzScannerViewContainer->identifier = "mrzScannerViewContainer";
  root->addSubview(mrzScannerViewContainer);
  gifImageView = std::make_shared<platform::ImageView>();
  gifImageView->identifier = "gifImageView";
  gifImageView->contentMode = platform::ContentMode::scaleAspectFit;
  root->addSubview(gifImageView);
}

void PassportScannerViewController::configureView() {
  DismissableViewController::configureView();
  animationGif_ = isOCRSuccess ? Gif::done() : Gif::front();
  setGif(gifImageView, animationGif_, environment());
}

void PassportScannerViewController::setAnimationGif(std::optional<Gif> gif) {
  animationGif_ = std::move(gif);
  // gifImageView is created in loadView, so the view has to be loaded before the GIF is set.
  loadViewIfNeeded();
  setGif(gifImageView, animationGif_, environment());
}

void PassportScannerViewController::viewDidAppear(bool animated) {
  DismissableViewController::viewDidAppear(animated);
  setupMRZScannerView();
}

void PassportScannerViewController::viewDidLayoutSubviews() {
  DismissableViewController::viewDidLayoutSubviews();
  mrzScannerViewContainer->setFrame(view()->bounds());
  // There is no scanner view before the first viewDidAppear, and layout may run earlier than that.
  if (mrzScannerView_) {
    mrzScannerView_->setFrame(mrzScannerViewContainer->bounds());
    mrzScannerView_->layoutIfNeeded();
  }
}

void PassportScannerViewController::viewWillDisappear(bool animated) {
  DismissableViewController::viewWillDisappear(animated);
  if (mrzScannerView_) mrzScannerView_->stopSession();
}

void PassportScannerViewController::setupMRZScannerView() {
  // This runs on each appearance; a scanner view made earlier is kept, with its constraints and
  // delegate.
  if (mrzScannerView_) return;
  mrzScannerView_ = PellixMRZScannerView::make(environment(), mrzScannerViewContainer->bounds());
  mrzScannerView_->translatesAutoresizingMaskIntoConstraints = false;
  mrzScannerViewContainer->addSubview(mrzScannerView_);
  platform::activateConstraints({
      mrzScannerView_->topAnchor().constraint(mrzScannerViewContainer->topAnchor()),
      mrzScannerView_->bottomAnchor().constraint(mrzScannerViewContainer->bottomAnchor()),
      mrzScannerView_->leadingAnchor().constraint(mrzScannerViewContainer->leadingAnchor()),
      mrzScannerView_->trailingAnchor().constraint(mrzScannerViewContainer->trailingAnchor()),
  });
  mrzScannerView_->delegate = weakSelf();
  mrzScannerView_->layoutIfNeeded();
}

void PassportScannerViewController::startScanning() {
  isOCRSuccess = false;
  // The new round begins before the scanner starts, so its first frames are not ignored and
  // results still under way from the earlier round are turned away.
  hold_.reset();
  if (mrzScannerView_) mrzScannerView_->startScanning();
}

void PassportScannerViewController::stopScanning() {
  if (mrzScannerView_) mrzScannerView_->stopSession();
}

void PassportScannerViewController::didFailWithError(PellixMRZScannerView&) {
  if (auto target = delegate.lock()) target->didFailWithError(*this, ArdenlumeError::cameraAccessFailed());
}

void PassportScannerViewController::didOutputSampleBuffer(PellixMRZScannerView& scanner,
                                                          const platform::VideoFrame& frame) {
  const auto round = hold_.beginPass();
  if (!round) {
    Log::debug("Waiting ***********");
    return;
  }
  const platform::ImagePtr whole = frame.image;
  if (!whole || whole->empty()) return;
  platform::ImagePtr crop;
  if (auto rect = scanner.cutoutRect(*whole)) crop = platform::cropped(whole, *rect);
  // Without a cut-out or a usable crop, the checks run on the whole frame.
  if (!crop) crop = whole;
  const auto& env = environment();
  // A frame dropped by this check or a later one leaves the hold as it was, so it neither starts
  // nor confirms anything.
  if (!env->faceDetector || !env->textRecognizer) return;
  if (!env->faceDetector->containsFace(*crop)) return;
  // `whole` goes along because the page is later cut from the full frame, with a margin that
  // `crop` lacks.
  detectTextRegion(crop, *env->textRecognizer, [weak = weakSelf(), whole, r = *round](platform::ImagePtr band) {
    if (auto self = weak.lock()) self->recognizeTextRegion(band, whole, r);
  });
}

void PassportScannerViewController::recognizeTextRegion(const platform::ImagePtr& band,
                                                        const platform::ImagePtr& frame, std::uint64_t round) {
  if (!band) return;
  // The helper's queue will store a callback that owns the helper; this cycle ends when
  // finishRequest takes the request out of the queue.
  auto helper = OcrHelper::make(environment()->textRecognizer, false);
  // The callback keeps the helper until the recogniser has answered.
  helper->recognize(band, [helper, weak = weakSelf(), frame, round](ArdenlumeNetworkResult<RecognitionCandidates> result) {
    checkMRZText(result, [weak, frame, round](bool) {
      // Every completed pass counts for the hold, MRZ lines or not.
      if (auto self = weak.lock()) self->holdDetection(frame, round);
    });
  });
}

void PassportScannerViewController::holdDetection(const platform::ImagePtr& frame, std::uint64_t round) {
  const auto& dispatcher = environment()->dispatcher;
  // A first pass completed at 0 s starts the hold, new frames are ignored until 1 s, and the next
  // completed pass of the same round asks for delivery.
  switch (hold_.completePass(round)) {
    case MrzDetectionHold::Action::startHold:
      holdTimer_ = dispatcher->postAfter(MrzDetectionHold::kHoldSeconds, [weak = weakSelf(), round] {
        if (auto self = weak.lock()) self->hold_.holdElapsed(round);
      });
      break;
    case MrzDetectionHold::Action::deliver:
      dispatcher->post([weak = weakSelf(), frame, round] {
        if (auto self = weak.lock()) self->deliverDocumentImage(frame, round);
      });
      break;
    case MrzDetectionHold::Action::none: break;
  }
}

void PassportScannerViewController::deliverDocumentImage(const platform::ImagePtr& frame, std::uint64_t round) {
  if (!mrzScannerView_ || !frame) return;
  const auto cutout = mrzScannerView_->cutoutRect(*frame);
  if (!cutout) return;
  auto page = platform::cropped(frame, pageCropRect(*cutout));
  if (!page) return;
  // The round is claimed only after the crop has worked, so a frame that cannot be cropped leaves
  // it open for a later one. It is claimed before the delegate is called, so a startScanning()
  // made from didPickImage is not undone.
  if (!hold_.tryDeliver(round)) return;
  if (auto target = delegate.lock()) target->didPickImage(*this, page, std::nullopt);
}

}  // namespace ardenlume
