/*
 * Builds the kit's error values and turns them into numeric codes and texts. An ArdenlumeError is
 * a tagged value: a factory sets the case together with the payload member belonging to it, and
 * errorCode() and errorDescription() switch on the case and read that member. Success travels
 * through the same type as the failures. localizedDescription() is the form to use where a text is
 * required, since it puts a generic one in place of a missing description.
 */
#include "ardenlume/ardenlume_error.hpp"

namespace ardenlume {

std::string errorDescription(SuccessService service) {
  switch (service) {
    case SuccessService::documentScan: return "Document scanned successfully";
    case SuccessService::biometricMatch: return "Matching done successfully";
    case SuccessService::fingerPrintScan: return "Finger Print scanned successfully";
    case SuccessService::icaoComplianceCheck: return "Matching done successfully";
  }
  // Reached only by a value outside the enum. Without a default label, a compiler with switch
  // warnings on can report a new enumerator that has no case.
  return {};
}

std::string InitializationFailureReason::errorDescription() const {
  switch (kind_) {
    // Without a URL the text simply ends after the colon and space.
    case Kind::invalidServiceURL: return "Invalid service URL: " + (url_ ? url_->asString() : std::string());
    case Kind::webServiceNotAllowed: return "Service not allowed";
    case Kind::noDocumentResult: return "Refrence face missing";
    case Kind::noIssuingState: return "Issueing country missing";
  }
  return {};
}

std::string NetworkFailureReason::errorDescription() const {
  switch (kind_) {
    case Kind::decodingError:
    case Kind::networkError: return error_ ? error_->localizedDescription() : std::string(kGenericErrorText);
    // Only the bare URL: ArdenlumeError::errorDescription() puts "Network Error: " in front of it.
    case Kind::invalidRequest: return url_ ? url_->asString() : std::string();
  }
  return {};
}

ArdenlumeError ArdenlumeError::success(SuccessService service) {
  ArdenlumeError e(Case::success);
  // Has to be set for this case, because errorCode() and errorDescription() dereference it without
  // a check.
  e.success_ = service;
  return e;
}

// A null error is accepted: the code is -9 either way, and the description falls back to the
// generic text.
ArdenlumeError ArdenlumeError::failed(ErrorRef error) {
  ArdenlumeError e(Case::failed);
  e.error_ = std::move(error);
  return e;
}

ArdenlumeError ArdenlumeError::initializationFailed(InitializationFailureReason reason) {
  ArdenlumeError e(Case::initializationFailed);
  e.initialization_ = std::move(reason);
  return e;
}

ArdenlumeError ArdenlumeError::networkFailed(NetworkFailureReason reason) {
  ArdenlumeError e(Case::networkFailed);
  e.network_ = std::move(reason);
  return e;
}

ArdenlumeError ArdenlumeError::lowClassificationScore(std::string score) {
  ArdenlumeError e(Case::lowClassificationScore);
  e.text_ = std::move(score);
  return e;
}

// Without a text errorDescription() returns nullopt, and localizedDescription() gives the generic
// text.
ArdenlumeError ArdenlumeError::message(std::optional<std::string> text) {
  ArdenlumeError e(Case::message);
  e.text_ = std::move(text);
  return e;
}

// Codes are not unique, so the case cannot be recovered from one. For example, -2 covers an
// invalid service URL, a service that is not allowed and every network failure, while -4 covers
// both a document reading error and a missing face.
std::int64_t ArdenlumeError::errorCode() const {
  switch (case_) {
    // Only a document scan reports 1; the other successes report 0.
    case Case::success: return *success_ == SuccessService::documentScan ? 1 : 0;
    case Case::failed: return -9;
    case Case::initializationFailed:
      switch (initialization_->kind()) {
        case InitializationFailureReason::Kind::invalidServiceURL:
        case InitializationFailureReason::Kind::webServiceNotAllowed: return -2;
        case InitializationFailureReason::Kind::noDocumentResult:
        case InitializationFailureReason::Kind::noIssuingState: return -8;
      }
      // Keeps a kind outside the enum from falling through into the network case below.
      return -8;
    case Case::networkFailed: return -2;
    case Case::lowClassificationScore: return -11;
    case Case::message: return -9;
    case Case::canceled: return -1;
    case Case::timeOut: return -3;
    case Case::errorReadingDocument: return -4;
    case Case::errorToolKit: return -12;
    case Case::faceNotFound: return -4;
    case Case::errorReadingNFC: return -5;
    case Case::cameraAccessFailed: return -7;
    case Case::ocrError: return -8;
    case Case::nfcNotAvailable: return -10;
  }
  return -9;
}

std::optional<std::string> ArdenlumeError::errorDescription() const {
  switch (case_) {
    // Qualified because the member function of the same name hides the free one.
    case Case::success: return ardenlume::errorDescription(*success_);
    case Case::failed: return error_ ? error_->localizedDescription() : std::string(kGenericErrorText);
    case Case::initializationFailed: return initialization_->errorDescription();
    case Case::networkFailed: return "Network Error: " + network_->errorDescription();
    case Case::lowClassificationScore: {
      // Plain substitution: the server's text is never used as a format.
      static const std::string kFormat = "Document classification score %@ is very low";
      std::string out = kFormat;
      // The placeholder is part of the fixed text, so find() always succeeds, and 2 is its length.
      // A score of "0.31" gives "Document classification score 0.31 is very low".
      out.replace(out.find("%@"), 2, *text_);
      return out;
    }
    case Case::message: return text_;
    case Case::canceled: return "The operation was canceled by the user";
    case Case::timeOut: return "Scan timeout";
    case Case::errorReadingDocument: return "Error while reading the provided document";
    case Case::errorToolKit: return "Toolkit Initialization failed";
    case Case::faceNotFound: return "Face not available on the captured image";
    case Case::errorReadingNFC: return "NFC Failed";
    case Case::cameraAccessFailed: return "Camera access denied";
    case Case::ocrError:
    case Case::nfcNotAvailable: return "Android Error not applicable for iOS";
  }
  return std::nullopt;
}

std::string ArdenlumeError::localizedDescription() const {
  auto text = errorDescription();
  return text ? *text : std::string(kGenericErrorText);
}

}  // namespace ardenlume
