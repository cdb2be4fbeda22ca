/*
 * Chooses how to read a document's chip and hands the outcome to scannerDelegate. startReading
 * picks the Emirates ID reader or the general chip reader, the latter with or without PACE. A
 * general read goes on to verifyChipData, which sends the signing certificate and the images the
 * device could not decode to the service, and completeChipRead merges the replies into the result.
 * Callbacks hold the screen weakly, so nothing is reported once it is gone. scanResult and hmacKey
 * should be set before reading, since the access key and the requests are built from them.
 */
#include "passport/nfc_scanner_view_controller.hpp"

#include <openssl/pem.h>

#include "ardenlume/ardenlume_configuration.hpp"
#include "ardenlume/platform/environment.hpp"
#include "ardenlume/view_extensions.hpp"
#include "extensions/delay.hpp"
#include "extensions/gif.hpp"
#include "logging/log.hpp"
#include "passport/openssl_handles.hpp"
#include "public/text_case.hpp"

namespace ardenlume {
namespace {

// The certificate in PEM form, as OpenSSL writes it; nothing when it cannot be written.
std::optional<std::string> pemText(X509* certificate) {
  OpenSslPtr<BIO> out(BIO_new(BIO_s_mem()));
  if (!out || PEM_write_bio_X509(out.get(), certificate) != 1) return std::nullopt;
  char* data = nullptr;
  // The pointer refers to memory owned by the BIO, so the text is copied into the string before
  // `out` is released.
  const long size = BIO_get_mem_data(out.get(), &data);
  if (size <= 0 || data == nullptr) return std::nullopt;
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

NFCScannerViewController::NFCScannerViewController(std::shared_ptr<platform::Environment> environment)
    : DismissableViewController(std::move(environment)) {
  // The parameter hides the method of the same name and has already been moved from, hence
  // this->environment(). The factory holds the environment weakly and gives null once it is gone,
  // which readEmiratesIDCard reports as a toolkit error.
  makeEmirateIDReader = [weakEnvironment = std::weak_ptr<platform::Environment>(this->environment())] {
    auto shared = weakEnvironment.lock();
    return shared ? makeEmiratesIDCardReader(shared) : nullptr;
  };
}

// Works only while a shared_ptr owns the screen, so it cannot be called from the constructor.
std::weak_ptr<NFCScannerViewController> NFCScannerViewController::weakSelf() {
  return std::static_pointer_cast<NFCScannerViewController>(shared_from_this());
}

void NFCScannerViewController::loadView() {
  DismissableViewController::loadView();
  const auto& root = view();
  auto hint = std::make_shared<platform::ImageView>();
  hint->identifier = "gifImageView";
  hint->contentMode = platform::ContentMode::scaleAspectFit;
  root->addSubview(hint);
  addConstraintsWithFormat(*root, "H:|-32-[v0]-32-|", {hint});
  addConstraintsWithFormat(*root, "V:|-120-[v0(==240)]", {hint});
  // gifImageView is a weak reference: the view must already be in the root view when `hint` goes
  // out of scope, or configureView would find nothing to fill.
  gifImageView = hint;
}

void NFCScannerViewController::configureView() {
  DismissableViewController::configureView();
  const bool passport = scanResult && scanResult->documentCode() == DocumentCode::passport;
  setGif(gifImageView.lock(), passport ? Gif::nfc() : Gif::idNfc(), environment());
}

void NFCScannerViewController::viewDidAppear(bool animated) {
  DismissableViewController::viewDidAppear(animated);
  // This runs on every appearance, so coming back to the screen with the key set starts another
  // read. Without the key nothing starts here.
  if (hmacKey) startReading();
}

void NFCScannerViewController::startReading() {
  // Passports are sorted out first, so a UAE or French passport still takes the general route
  // without PACE. A missing scan result goes the same way and fails there for lack of an access
  // key.
  if (!scanResult || scanResult->documentCode() == DocumentCode::passport) return readDocumentChip();
  if (scanResult->isUAE()) return readEmiratesIDCard();
  if (scanResult->isFrench()) return readChipWithPACE();
  readDocumentChip();
}

void NFCScannerViewController::readDocumentChip() { readICAOChip(false); }

void NFCScannerViewController::readChipWithPACE() { readICAOChip(true); }

void NFCScannerViewController::readICAOChip(bool usePACE) {
  // The key needs the document number and both dates; if one is absent the read fails at once,
  // with an error that depends on the route.
  auto accessKey = scanResult ? scanResult->mrzKey() : std::nullopt;
  if (!accessKey) {
    return failNow(usePACE ? ArdenlumeError::initializationFailed(InitializationFailureReason::noDocumentResult())
                           : ArdenlumeError::errorReadingDocument());
  }
  chipReader.reset();  // an earlier read stops and never reports
  const auto masterList = kitBundle(*environment()).path("masterList", "pem");
  const auto& reader = environment()->chipReader;
  if (!masterList || !reader) {
    // A kit packaged without its master list, or a device without a chip
    // reader: no read starts.
    Log::error(!masterList ? "The CSCA master list is missing from the kit's resources"
                           : "This device cannot read chips");
    return failAfterDelay(ArdenlumeError::errorReadingNFC());
  }
  platform::ChipReadOptions options;
  options.accessKey = *accessKey;
  options.accessKeyKind = platform::ChipAccessKeyKind::mrzKey;
  options.skipSecureElements = true;
  options.skipCA = false;
  // One flag drives two options: with usePACE true, PACE is not skipped and passive authentication
  // goes through OpenSSL; with false, both are the other way round.
  options.skipPACE = !usePACE;
  options.passiveAuthenticationUsingOpenSSL = usePACE;
  options.masterListURL = *masterList;
  options.logLevel = ArdenlumeConfiguration().logLevel();
  options.displayMessageHandler = &NFCScannerViewController::customDisplayMessage;
  chipReader = reader->read(std::move(options), [weak = weakSelf()](platform::ChipReadOutcome outcome) {
    auto self = weak.lock();
    if (!self) return;
    if (outcome.model) {
      // Verification runs as a dispatcher task of its own instead of inside the reader's callback.
      // The screen may disappear in between, so the weak pointer is locked again there.
      self->environment()->dispatcher->post([weak, model = std::move(outcome.model)] {
        if (auto screen = weak.lock()) screen->verifyChipData(model);
      });
      return;
    }
    // An outcome with neither a model nor an error is treated as an unexpected error, so the
    // delegate still hears of it.
    self->reportChipError(outcome.error ? *outcome.error : ChipReaderError::of(ChipReaderErrorKind::unexpectedError));
  });
}

std::optional<std::string> NFCScannerViewController::customDisplayMessage(const NFCViewDisplayMessage& message) {
  if (message.kind() == NFCViewDisplayMessage::Kind::requestPresentPassport) return std::string();
  return std::nullopt;
}

void NFCScannerViewController::reportChipError(const ChipReaderError& error) {
  Log::log(LogLevel::error, [&] { return error.localizedDescription(); });
  // Only a cancellation stays distinguishable for the delegate; the other kinds become one general
  // reading error, and their detail goes to the log alone.
  failAfterDelay(error.kind == ChipReaderErrorKind::userCanceled ? ArdenlumeError::canceled()
                                                                 : ArdenlumeError::errorReadingNFC());
}

void NFCScannerViewController::failNow(const ArdenlumeError& error) {
  if (auto delegate = scannerDelegate.lock()) delegate->didFailWithError(*this, error);
}

void NFCScannerViewController::failAfterDelay(const ArdenlumeError& error) {
  // The returned handle is kept in pendingFailures_. A later failure adds its own entry and does
  // not replace one that is still waiting.
  pendingFailures_.push_back(delay(*environment()->dispatcher, kErrorDelay, std::nullopt, [weak = weakSelf(), error] {
    if (auto self = weak.lock()) self->failNow(error);
  }));
}

void NFCScannerViewController::verifyChipData(const std::shared_ptr<NFCPassportModel>& model) {
  auto certificate = model->documentSigningCertificate();
  auto pem = certificate ? pemText(certificate.get()) : std::nullopt;
  if (!pem) return failAfterDelay(ArdenlumeError::errorReadingNFC());
  // The signing certificate is public; the log may carry it.
  Log::log(LogLevel::debug, [&] { return "Document Signing Certificate: " + *pem; });
  showLoader();

  // The three requests run side by side; the last one to finish completes the read.
  struct Group {
    int pending = 0;
    platform::ImagePtr face;
    platform::ImagePtr signature;
    std::optional<CertificateCheckResponse> answer;
  };
  auto group = std::make_shared<Group>();
  auto weak = weakSelf();
  // Each counted request calls this once, and the call that brings pending to 0 completes the
  // read. The closure keeps group and model alive until the last reply. The counter is a plain
  // int, so these calls must not overlap on different threads.
  auto leave = [weak, group, model] {
    if (--group->pending > 0) return;
    auto self = weak.lock();
    if (!self) return;
    self->environment()->dispatcher->post([weak, group, model] {
      auto screen = weak.lock();
      if (!screen) return;
      screen->hideLoader();
      screen->completeChipRead(group->answer, model, group->face, group->signature);
    });
  };
  const NFCScannerAPIManager manager = nfcScannerManager.value_or(NFCScannerAPIManager{});
  const std::string key = hmacKey.value_or("");
  if (!manager.apiService) return failAfterDelay(ArdenlumeError::errorReadingNFC());

  // Sends an image to the service only when the chip has bytes for it and the device could not
  // decode them. `slot` selects the member of Group to fill. The outer capture by reference is
  // fine because the lambda is used only during this call; the reply handler outlives it and
  // captures by value.
  auto decodeIfNeeded = [&](const platform::ImagePtr& onDevice, const Bytes& raw, platform::ImagePtr Group::*slot) {
    if (onDevice || raw.empty()) return;
    ++group->pending;
    manager.decodeFaceImage(platform::base64Encode(raw), key, [group, slot, leave](platform::ImagePtr image) {
      (*group).*slot = std::move(image);
      leave();
    });
  };
  // Without this extra count, a reply arriving before the next request was counted would bring
  // pending to 0 and complete the read too early. With two undecoded images the count reaches 4:
  // this hold, two decodes and the certificate check.
  ++group->pending;  // held until every request is sent
  decodeIfNeeded(model->chipFaceImage(), model->faceImageData(), &Group::face);
  decodeIfNeeded(model->chipSignatureImage(), model->signatureImageData(), &Group::signature);
  ++group->pending;
  manager.apiService->checkDocumentSigner(
      *pem, key, [weak, group, leave](ArdenlumeNetworkResult<CertificateCheckResponse> reply) {
        if (reply.isSuccess()) {
          group->answer = reply.value();
        } else if (auto self = weak.lock()) {
          // A failed check is reported from here and leaves `answer` empty, which tells
          // completeChipRead to stay silent. leave must still run, or the loader would never be
          // hidden.
          self->failAfterDelay(reply.error());
        }
        leave();
      });
  leave();
}

void NFCScannerViewController::completeChipRead(const std::optional<CertificateCheckResponse>& answer,
                                                const std::shared_ptr<NFCPassportModel>& model,
                                                const platform::ImagePtr& face, const platform::ImagePtr& signature) {
  if (!answer) return;  // the failed check has been reported
  auto result = model->electronicResult();
  // Images already in the result win; those decoded by the service only fill gaps. A decode that
  // gave null leaves the gap and does not fail the read.
  if (!result->faceImage) result->faceImage = face;
  if ((!result->signatures || result->signatures->empty()) && signature) {
    result->signatures = ImageList{signature};
  }
  if (result->forgeryResult) {
    // The status is compared without regard to case, so "True" gives "Verified". For another
    // status, or none, the service's message is passed on, which may itself be absent.
    const bool trusted = answer->status && text::lower(*answer->status) == "true";
    result->forgeryResult->chipCheckResult = trusted ? std::optional<std::string>("Verified") : answer->message;
  }
  if (auto delegate = scannerDelegate.lock()) delegate->didReadElectronicResult(*this, result);
}

void NFCScannerViewController::readEmiratesIDCard() {
  if (!scanResult) {
    return failNow(ArdenlumeError::initializationFailed(InitializationFailureReason::noDocumentResult()));
  }
  // The member keeps the reader alive through both asynchronous steps, as the callbacks do not
  // hold it. A new attempt replaces the earlier reader.
  emirateIDReader = makeEmirateIDReader ? makeEmirateIDReader() : nullptr;
  if (!emirateIDReader) return failNow(ArdenlumeError::errorToolKit());
  // The scan result is handed over before either step starts, because the card is read with the
  // data of the printed side.
  emirateIDReader->documentResult = scanResult;
  showLoader();
  emirateIDReader->initializeToolkit([weak = weakSelf()](std::optional<ArdenlumeError> error) {
    auto self = weak.lock();
    if (!self) return;
    // The loader covers the toolkit's preparation only. It is hidden on success and failure alike,
    // before the card read begins.
    self->hideLoader();
    if (error) return self->failNow(*error);
    if (!self->emirateIDReader) return;
    self->emirateIDReader->readCardData(
        [weak](ArdenlumeNetworkResult<std::shared_ptr<ElectronicResult>> card) {
          auto screen = weak.lock();
          if (!screen) return;
          if (!card.isSuccess()) return screen->failNow(card.error());
          screen->handleEmiratesIDData(card.value());
        });
  });
}

void NFCScannerViewController::handleEmiratesIDData(const std::shared_ptr<ElectronicResult>& result) {
  if (!result) return failNow(ArdenlumeError::errorReadingNFC());
  // Type and issuing state are taken from the scan and overwrite whatever the card result held,
  // even with nothing when the scan lacks them.
  result->documentType = scanResult ? scanResult->documentType : std::nullopt;
  result->issuingState = scanResult ? scanResult->issuingState : std::nullopt;
  if (auto delegate = scannerDelegate.lock()) delegate->didReadElectronicResult(*this, result);
}

}  // namespace ardenlume
