/*
 * Represents an outcome as a tag plus the optional payload that belongs to it, much like a
 * hand-written variant. Values come from static factories, because the constructors that set a tag
 * are private; a reader checks kind() first and then asks for the matching payload. The two reason
 * classes follow the same pattern one level down and travel inside ArdenlumeError. Wrapped errors
 * are held by shared pointer to const, so copies of an outcome point at one error object instead
 * of duplicating it.
 */
#pragma once
// The kit's one error type, which is also the outcome of a whole flow: a
// finished flow is the case `success`. Codes and texts are fixed English.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ardenlume/export.hpp"
#include "ardenlume/url_representable.hpp"

namespace ardenlume {

// Any error object wrapped by `failed`, `decodingError` and `networkError`.
class ARDENLUME_EXPORT AnyError {
 public:
  // Virtual because errors are handled through this base: deleting a derived error through an
  // AnyError pointer would otherwise be undefined behaviour.
  virtual ~AnyError() = default;
  [[nodiscard]] virtual std::string localizedDescription() const = 0;
};
using ErrorRef = std::shared_ptr<const AnyError>;

// A plain error carrying its description.
class ARDENLUME_EXPORT TextError final : public AnyError {
 public:
  explicit TextError(std::string text) : text_(std::move(text)) {}
  [[nodiscard]] std::string localizedDescription() const override { return text_; }
  // Converts to the const base pointer on return, so the result can go straight into failed,
  // decodingError or networkError.
  [[nodiscard]] static ErrorRef make(std::string text) { return std::make_shared<TextError>(std::move(text)); }

 private:
  std::string text_;
};

// Stands where an error has no description of its own (`message` without text).
inline constexpr const char* kGenericErrorText = "The operation couldn't be completed.";

enum class SuccessService { documentScan, biometricMatch, fingerPrintScan, icaoComplianceCheck };
[[nodiscard]] ARDENLUME_EXPORT std::string errorDescription(SuccessService service);

// Says why a flow could not start. A URL accompanies invalidServiceURL alone; the other three
// factories pass nullopt, so url() must be tested before it is dereferenced.
class ARDENLUME_EXPORT InitializationFailureReason {
 public:
  enum class Kind { invalidServiceURL, webServiceNotAllowed, noDocumentResult, noIssuingState };
  static InitializationFailureReason invalidServiceURL(URLRepresentable url) { return {Kind::invalidServiceURL, std::move(url)}; }
  static InitializationFailureReason webServiceNotAllowed() { return {Kind::webServiceNotAllowed, std::nullopt}; }
  static InitializationFailureReason noDocumentResult() { return {Kind::noDocumentResult, std::nullopt}; }
  static InitializationFailureReason noIssuingState() { return {Kind::noIssuingState, std::nullopt}; }

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] const std::optional<URLRepresentable>& url() const { return url_; }
  [[nodiscard]] std::string errorDescription() const;

 private:
  // Not explicit on purpose of use: the factories return braced lists, which would stop compiling
  // if this constructor were explicit.
  InitializationFailureReason(Kind kind, std::optional<URLRepresentable> url) : kind_(kind), url_(std::move(url)) {}
  Kind kind_;
  std::optional<URLRepresentable> url_;
};

// Carries one of two payloads depending on the kind: decodingError and networkError fill error()
// and leave url() empty, while invalidRequest does the reverse.
class ARDENLUME_EXPORT NetworkFailureReason {
 public:
  enum class Kind { decodingError, networkError, invalidRequest };
  static NetworkFailureReason decodingError(ErrorRef error) { return {Kind::decodingError, std::move(error), std::nullopt}; }
  static NetworkFailureReason networkError(ErrorRef error) { return {Kind::networkError, std::move(error), std::nullopt}; }
  // The error pointer is null here, so code handling every kind has to check error() before
  // calling localizedDescription() on it.
  static NetworkFailureReason invalidRequest(URLRepresentable url) { return {Kind::invalidRequest, nullptr, std::move(url)}; }

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] const ErrorRef& error() const { return error_; }
  [[nodiscard]] const std::optional<URLRepresentable>& url() const { return url_; }
  [[nodiscard]] std::string errorDescription() const;

 private:
  NetworkFailureReason(Kind kind, ErrorRef error, std::optional<URLRepresentable> url)
      : kind_(kind), error_(std::move(error)), url_(std::move(url)) {}
  Kind kind_;
  ErrorRef error_;
  std::optional<URLRepresentable> url_;
};

class ARDENLUME_EXPORT ArdenlumeError {
 public:
  // The first six cases have factories that take a payload; from canceled onwards the tag is the
  // whole value.
  enum class Case {
    success, failed, initializationFailed, networkFailed, lowClassificationScore, message, canceled,
    timeOut, errorReadingDocument, errorToolKit, faceNotFound, errorReadingNFC, cameraAccessFailed,
    ocrError, nfcNotAvailable
  };

  static ArdenlumeError success(SuccessService service);
  static ArdenlumeError failed(ErrorRef error);
  static ArdenlumeError initializationFailed(InitializationFailureReason reason);
  static ArdenlumeError networkFailed(NetworkFailureReason reason);
  static ArdenlumeError lowClassificationScore(std::string score);
  static ArdenlumeError message(std::optional<std::string> text);
  static ArdenlumeError canceled() { return ArdenlumeError(Case::canceled); }
  static ArdenlumeError timeOut() { return ArdenlumeError(Case::timeOut); }
  static ArdenlumeError errorReadingDocument() { return ArdenlumeError(Case::errorReadingDocument); }
  static ArdenlumeError errorToolKit() { return ArdenlumeError(Case::errorToolKit); }
  static ArdenlumeError faceNotFound() { return ArdenlumeError(Case::faceNotFound); }
  static ArdenlumeError errorReadingNFC() { return ArdenlumeError(Case::errorReadingNFC); }
  static ArdenlumeError cameraAccessFailed() { return ArdenlumeError(Case::cameraAccessFailed); }
  static ArdenlumeError ocrError() { return ArdenlumeError(Case::ocrError); }
  static ArdenlumeError nfcNotAvailable() { return ArdenlumeError(Case::nfcNotAvailable); }

  [[nodiscard]] Case kind() const { return case_; }
  [[nodiscard]] std::int64_t errorCode() const;
  // The case's English text; absent only for `message` without text.
  [[nodiscard]] std::optional<std::string> errorDescription() const;
  // `errorDescription`, or kGenericErrorText where it is absent. Flows use this
  // for every message they hand on.
  [[nodiscard]] std::string localizedDescription() const;

  // Payloads; each is present only for its own case.
  [[nodiscard]] std::optional<SuccessService> successService() const { return success_; }
  // Null for every case without a wrapped error of its own. The error behind a networkFailed
  // outcome is one level down, in networkReason()->error(), and does not appear here.
  [[nodiscard]] const ErrorRef& failedError() const { return error_; }
  [[nodiscard]] const std::optional<InitializationFailureReason>& initializationReason() const { return initialization_; }
  [[nodiscard]] const std::optional<NetworkFailureReason>& networkReason() const { return network_; }
  // The score of `lowClassificationScore`, or the text of `message`.
  [[nodiscard]] const std::optional<std::string>& text() const { return text_; }

 private:
  // Sets the tag and leaves all payload members empty, so a factory with a payload must fill the
  // matching member after construction.
  explicit ArdenlumeError(Case c) : case_(c) {}
  Case case_;
  std::optional<SuccessService> success_;
  ErrorRef error_;
  std::optional<InitializationFailureReason> initialization_;
  std::optional<NetworkFailureReason> network_;
  // Shared by two cases, so its meaning depends on the tag: a value of "0.42" is a score under
  // lowClassificationScore but plain wording under message.
  std::optional<std::string> text_;
};

}  // namespace ardenlume
