/*
 * Checks the numeric code and the texts that ArdenlumeError gives for its cases. A table built by
 * allCases pairs each error with its expected code and description, and one loop compares them,
 * including the fallback used when there is no description. Two further tests cover an address
 * held as a parsed URL and the sharing of a wrapped error between copies. Codes and texts are
 * compared exactly, so a changed letter in a message fails here.
 */
#include "ardenlume/ardenlume_error.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ardenlume {
namespace {

// An absent description means the error has no text of its own, which differs from an empty text.
struct ErrorCase {
  const char* name;
  ArdenlumeError error;
  std::int64_t code;
  std::optional<std::string> description;
};

// Codes are not unique: -2 stands for a bad service address as well as for network failures, and
// -8 for missing document data as well as the OCR error. A caller that needs the exact case can't
// rely on the code alone. Success is not uniform either, with 1 for a document scan and 0 for the
// other services. The score "%@ %d %s" must come out unchanged, which shows that it is inserted as
// plain text and never read as a format string.
std::vector<ErrorCase> allCases() {
  const URLRepresentable text("https://drs.example/api/");
  return {
      {"documentScan", ArdenlumeError::success(SuccessService::documentScan), 1, "Document scanned successfully"},
      {"biometricMatch", ArdenlumeError::success(SuccessService::biometricMatch), 0, "Matching done successfully"},
      {"fingerPrintScan", ArdenlumeError::success(SuccessService::fingerPrintScan), 0, "Finger Print scanned successfully"},
      {"icaoComplianceCheck", ArdenlumeError::success(SuccessService::icaoComplianceCheck), 0, "Matching done successfully"},
      {"failed", ArdenlumeError::failed(TextError::make("disk full")), -9, "disk full"},
      {"invalidServiceURL", ArdenlumeError::initializationFailed(InitializationFailureReason::invalidServiceURL(text)), -2,
       "Invalid service URL: https://drs.example/api/"},
      {"webServiceNotAllowed", ArdenlumeError::initializationFailed(InitializationFailureReason::webServiceNotAllowed()), -2,
       "Service not allowed"},
      {"noDocumentResult", ArdenlumeError::initializationFailed(InitializationFailureReason::noDocumentResult()), -8,
       "Refrence face missing"},
      {"noIssuingState", ArdenlumeError::initializationFailed(InitializationFailureReason::noIssuingState()), -8,
       "Issueing country missing"},
      {"networkError", ArdenlumeError::networkFailed(NetworkFailureReason::networkError(TextError::make("timed out"))), -2,
       "Network Error: timed out"},
      {"decodingError", ArdenlumeError::networkFailed(NetworkFailureReason::decodingError(TextError::make("bad json"))), -2,
       "Network Error: bad json"},
      {"invalidRequest", ArdenlumeError::networkFailed(NetworkFailureReason::invalidRequest(text)), -2,
       "Network Error: https://drs.example/api/"},
      {"lowClassificationScore", ArdenlumeError::lowClassificationScore("0.1234567"), -11,
       "Document classification score 0.1234567 is very low"},
      {"lowClassificationScoreFormatText", ArdenlumeError::lowClassificationScore("%@ %d %s"), -11,
       "Document classification score %@ %d %s is very low"},
      {"messageText", ArdenlumeError::message("Invalid key"), -9, "Invalid key"},
      {"messageAbsent", ArdenlumeError::message(std::nullopt), -9, std::nullopt},
      {"canceled", ArdenlumeError::canceled(), -1, "The operation was canceled by the user"},
      {"timeOut", ArdenlumeError::timeOut(), -3, "Scan timeout"},
      {"errorReadingDocument", ArdenlumeError::errorReadingDocument(), -4, "Error while reading the provided document"},
      {"errorToolKit", ArdenlumeError::errorToolKit(), -12, "Toolkit Initialization failed"},
      {"faceNotFound", ArdenlumeError::faceNotFound(), -4, "Face not available on the captured image"},
      {"errorReadingNFC", ArdenlumeError::errorReadingNFC(), -5, "NFC Failed"},
      {"cameraAccessFailed", ArdenlumeError::cameraAccessFailed(), -7, "Camera access denied"},
      {"ocrError", ArdenlumeError::ocrError(), -8, "Android Error not applicable for iOS"},
      {"nfcNotAvailable", ArdenlumeError::nfcNotAvailable(), -10, "Android Error not applicable for iOS"},
  };
}

TEST(ArdenlumeErrorTest, EveryCaseHasItsCodeAndText) {
  for (const auto& c : allCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.errorCode(), c.code);
    EXPECT_EQ(c.error.errorDescription(), c.description);
    // Only the localized text falls back to the generic one; for messageAbsent the plain
    // description stays absent.
    EXPECT_EQ(c.error.localizedDescription(), c.description.value_or(kGenericErrorText));
  }
}

// The port and path must survive the trip through Url, so the message shows the address as it was
// given.
TEST(ArdenlumeErrorTest, UrlValueAddressUsesItsAbsoluteString) {
  auto url = Url::parse("https://drs.example:8443/v1");
  ASSERT_TRUE(url);
  auto error = ArdenlumeError::initializationFailed(InitializationFailureReason::invalidServiceURL(*url));
  EXPECT_EQ(error.errorDescription(), "Invalid service URL: https://drs.example:8443/v1");
}

TEST(ArdenlumeErrorTest, CopiesShareTheWrappedError) {
  auto inner = TextError::make("boom");
  auto a = ArdenlumeError::failed(inner);
  auto b = a;
  // Compares addresses, not texts: a copy that cloned the inner error would have the same message
  // and still fail.
  EXPECT_EQ(b.failedError().get(), inner.get());
}

}  // namespace
}  // namespace ardenlume
