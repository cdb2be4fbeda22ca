// The ID-card flow's server steps: front classification and routing by the
// classified country, the back side by the endpoint that suits the country,
// the face check between the two sides of a Qatar card, and the end of a side.

#include <charconv>

#include "ardenlume/ardenlume_configuration.hpp"
#include "ardenlume/view_controller_extensions.hpp"
#include "capture/document_camera_picker.hpp"
#include "capture/document_gallery_picker.hpp"
#include "capture/document_preview_view_controller.hpp"
#include "extensions/image_helpers.hpp"
#include "idcard/country_class.hpp"
#include "idcard/id_card_scanner_controller.hpp"
#include "logging/log.hpp"
#include "network/api_service.hpp"
#include "public/text_case.hpp"

namespace ardenlume {
namespace {

// Without a precision argument, to_chars writes the shortest digits that read back to the same
// float, whatever the locale: 0.5f gives "0.5" and -1.0f gives "-1". The result is not
// null-terminated, so the string is cut at end.
std::string shortestDecimal(float value) {
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

// Null when the last controller is not a preview, which can happen if the user moves on before a
// reply arrives; callers must test the result.
std::shared_ptr<DocumentPreviewViewController> IDCardScannerController::visiblePreview() {
  return std::dynamic_pointer_cast<DocumentPreviewViewController>(last());
}

// With the rescan button hidden, the user cannot start another scan from the preview while a
// request is out.
void IDCardScannerController::previewScanning() {
  auto preview = visiblePreview();
  if (!preview) return;
  const auto& corner = preview->cornerView();
  corner->startAnimating(preview->cornerViewFrame);
  corner->setHidden(false);
  if (auto rescan = preview->rescanButton.lock()) rescan->setHidden(true);
}

void IDCardScannerController::previewStop() {
  if (auto preview = visiblePreview()) preview->stopScanAnimation();
}

// First server step of a side. The reply fills classifyResult, which scanBack() and proceed()
// depend on later.
void IDCardScannerController::classifyFront(const platform::ImagePtr& image) {
  previewScanning();
  if (!image) {
    previewStop();
    return report(ArdenlumeError::errorReadingDocument());
  }
  // The controller is captured weakly, so a reply that arrives after the flow has closed is
  // dropped. The image is captured too, because the Qatar route sends the same picture again.
  idScannerManager.apiService->classifyID(
      image, hmacKey.value_or(""), [weak = weakSelf(), image](ArdenlumeNetworkResult<IDClassifyResponse> reply) {
        if (auto self = weak.lock()) self->handleClassification(image, reply);
      });
}

void IDCardScannerController::handleClassification(const platform::ImagePtr& image,
                                                   const ArdenlumeNetworkResult<IDClassifyResponse>& reply) {
  if (!reply.isSuccess()) {
    previewStop();
    return report(reply.error());
  }
  const auto& classification = reply.value();
  // The status is text, compared without regard to case: "True" passes, while "false" and a
  // missing status both end here with the server's message.
  if (!classification.status || text::lower(*classification.status) != "true") {
    return report(ArdenlumeError::message(classification.message));
  }
  // Stored before routing because finishClassification() can call proceed() straight away, and a
  // single front scan fails there without it.
  classifyResult = classification;
  // For a Qatar card the classification only picks the route, and a second request reads the
  // fields, so the animation keeps running. For other countries the same reply already carries the
  // optical result.
  switch (countryClass(classification.classificationCountry)) {
    case CountryClass::qatar:
      return scanQatarFront(image);
    case CountryClass::other:
      previewStop();
      // Created only when absent, so the side pictures already held in scanResult survive.
      if (!scanResult) scanResult = IDCardScan{};
      scanResult->scanResult = classification.opticalResult();
      return finishClassification();
    case CountryClass::none:
      return report(ArdenlumeError::lowClassificationScore(classification.classificationScore.value_or("0")));
  }
}

// Reads the fields of a Qatar front. The result replaces scanResult->scanResult and becomes the
// front that the back is later checked against and merged into.
void IDCardScannerController::scanQatarFront(const platform::ImagePtr& image) {
  idScannerManager.scanFront(image, hmacKey.value_or(""),
                             [weak = weakSelf()](ArdenlumeNetworkResult<OpticalResultPtr> front) {
                               auto self = weak.lock();
                               if (!self) return;
                               self->previewStop();
                               if (!front.isSuccess()) return self->report(front.error());
                               if (!self->scanResult) self->scanResult = IDCardScan{};
                               self->scanResult->scanResult = front.value();
                               self->finishClassification();
                             });
}

// Common end of a successfully read side. A single-side flow reports at once through proceed();
// otherwise the preview stays up and its proceed button is revealed.
void IDCardScannerController::finishClassification() {
  if (auto preview = visiblePreview()) {
    preview->isClassificationDone = true;
    preview->playHint(Gif::done());
  }
  if (configuration.scannerFlow == IDScanFlow::singleSide) return proceed();
  if (auto preview = visiblePreview()) {
    preview->isHiddenProceedButton = false;
    if (preview->configuration) {
      // The view is loaded first so that the weakly held button exists when it is locked.
      preview->loadViewIfNeeded();
      if (auto button = preview->proceedButton.lock()) button->setHidden(false);
    }
  }
}

// Decides what follows a finished side. In a two-side flow it runs twice: with scanSide at front
// it asks for the flip, and with scanSide at back it reports the front result that mergeBack() or
// scanOtherBack() has extended.
void IDCardScannerController::proceed() {
  const bool singleSide = configuration.scannerFlow == IDScanFlow::singleSide;
  const bool front = configuration.scanSide == IDScanSides::front;
  auto current = scanResult ? scanResult->scanResult : nullptr;
  if (singleSide && front) {
    if (!classifyResult) return report(ArdenlumeError::errorReadingDocument());
    // Only the Qatar route has a separately scanned result; for other countries the classification
    // itself is the result.
    if (countryClass(classifyResult->classificationCountry) == CountryClass::qatar) return reportSuccess(current);
    return reportSuccess(classifyResult->opticalResult());
  }
  if (singleSide) {
    // A non-null current implies that scanResult holds a value, so it can be dereferenced here.
    // The stored crop fills in only when the result has no back picture of its own.
    if (current && !current->documentBackImage && scanResult->documentBack && scanResult->documentBack->croppedImage) {
      current->documentBackImage = compressedToMegabytes(scanResult->documentBack->croppedImage, 1);
    }
    return reportSuccess(current);
  }
  if (!front) return reportSuccess(current);
  showFlipPrompt();
}

void IDCardScannerController::showFlipPrompt() {
  showAlert(*this, "Attention", "\nMake sure to flip ID card before pressing OK\n", "OK",
            [weak = weakSelf()](const platform::AlertAction&) {
              auto self = weak.lock();
              if (!self) return;
              self->popViewController(false);
              // Must change before scanning restarts: the next proceed() then reports the result
              // instead of asking for another flip.
              self->configuration.scanSide = IDScanSides::back;
              self->startScanning();
              // Looked up only after startScanning(). If the stack is empty or its first
              // controller is not a picker, the cast gives null and the flip animation is left
              // out.
              auto first = self->viewControllers().empty() ? nullptr : self->viewControllers().front();
              if (auto picker = std::dynamic_pointer_cast<DocumentPickableController>(first)) {
                picker->setAnimationGif(Gif::flip());
              }
            });
}

// The country found on the front selects the endpoint for the back, so classifyFront() must have
// stored its reply first.
void IDCardScannerController::scanBack(const platform::ImagePtr& image) {
  if (!image || !classifyResult) return;
  switch (countryClass(classifyResult->classificationCountry)) {
    case CountryClass::qatar:
      return scanQatarBack(image);
    case CountryClass::other:
      return scanOtherBack(image);
    case CountryClass::none:
      return report(ArdenlumeError::errorReadingDocument());
  }
}

void IDCardScannerController::scanQatarBack(const platform::ImagePtr& image) {
  previewScanning();
  idScannerManager.scanBack(image, hmacKey.value_or(""), [weak = weakSelf()](ArdenlumeNetworkResult<OpticalResultPtr> reply) {
    auto self = weak.lock();
    if (!self) return;
    self->previewStop();
    if (!reply.isSuccess()) return self->report(reply.error());
    const auto& back = reply.value();
    // With one side there is no front to compare or merge with, so the back becomes the whole
    // result.
    if (self->configuration.scannerFlow == IDScanFlow::singleSide) {
      if (!self->scanResult) self->scanResult = IDCardScan{};
      self->scanResult->scanResult = back;
      return self->finishClassification();
    }
    auto front = self->scanResult ? self->scanResult->scanResult : nullptr;
    // A resident's card (a nationality other than Qatar) must carry the
    // holder's passport number on its back.
    if (front && front->nationality && text::lower(*front->nationality) != "qatar") {
      if (!back || !back->passportNumber || back->passportNumber->empty()) {
        Log::error("Not a valid QID back image");
        self->previewStop();
        return self->report(ArdenlumeError::errorReadingDocument());
      }
    }
    self->matchFaces(back);
  });
}

// Compares the portraits of the two sides before the back is merged. A match needs a face on both;
// if either is absent, no request is made and the back is merged directly.
void IDCardScannerController::matchFaces(const std::shared_ptr<OpticalResult>& back) {
  auto front = scanResult ? scanResult->scanResult : nullptr;
  if (!back || !back->faceImage || !front || !front->faceImage) {
    previewStop();
    mergeBack(back);
    return finishClassification();
  }
  auto service = matcherManager.apiService;
  // The callback holds back by shared pointer, keeping it alive until the reply, because it is
  // merged only after the score is known.
  service->matchImageImage(
      APIService::imageFieldText(front->faceImage), back->faceImage, false, hmacKey.value_or(""),
      [weak = weakSelf(), back](ArdenlumeNetworkResult<OrvMatcherICAOResponse> reply) {
        auto self = weak.lock();
        if (!self) return;
        self->previewStop();
        auto match = self->matcherManager.mapMatchResult(reply);
        if (!match.isSuccess()) {
          Log::log(LogLevel::error, [&] { return match.error().localizedDescription(); });
          return self->report(ArdenlumeError::errorReadingDocument());
        }
        // A successful reply without a match counts as -1, so it goes through the same comparison
        // as a real score.
        const float score = match.value() ? match.value()->matchScore : -1.0f;
        Log::log(LogLevel::debug, [&] { return "Match Score: " + shortestDecimal(score); });
        // Written as a negated "greater than" so that NaN is rejected as well; a score equal to
        // the limit also fails.
        if (!(score > ArdenlumeConfigurationManager::faceMatchScore)) {
          return self->report(ArdenlumeError::errorReadingDocument());
        }
        self->mergeBack(back);
        self->finishClassification();
      });
}

// Changes the front result in place. It is the same object that scanResult holds, so proceed()
// reports it with the back's data included.
void IDCardScannerController::mergeBack(const std::shared_ptr<OpticalResult>& back) {
  auto front = scanResult ? scanResult->scanResult : nullptr;
  if (front && back) front->setBackResult(*back);
}

// Reads the back of a card from any other classified country through scanMRID. This route has no
// face check.
void IDCardScannerController::scanOtherBack(const platform::ImagePtr& image) {
  previewScanning();
  idScannerManager.apiService->scanMRID(
      image, hmacKey.value_or(""), [weak = weakSelf(), image](ArdenlumeNetworkResult<MRZDetailResponse> reply) {
        auto self = weak.lock();
        if (!self) return;
        self->previewStop();
        if (!reply.isSuccess()) return self->report(reply.error());
        auto back = reply.value().opticalResult();
        // A reply can succeed and still yield no optical result; the server's message is then the
        // error shown.
        if (!back) return self->report(ArdenlumeError::message(reply.value().message));
        if (!back->documentBackImage) back->documentBackImage = image;
        auto front = self->scanResult ? self->scanResult->scanResult : nullptr;
        // An existing front absorbs the back. Without one, only a single-side flow takes the back
        // as its result.
        if (front) {
          front->setBackResult(*back);
        } else if (self->configuration.scannerFlow == IDScanFlow::singleSide) {
          if (!self->scanResult) self->scanResult = IDCardScan{};
          self->scanResult->scanResult = back;
        }
        self->finishClassification();
      });
}

}  // namespace ardenlume
