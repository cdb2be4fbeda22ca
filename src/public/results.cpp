/*
 * Defines the constructors of the kit's result types, which log their creation, and two ways to
 * fill a result from another object: scores from another ForgeryResults, code and message from an
 * error.
 */
#include "ardenlume/barcode_data.hpp"
#include "ardenlume/biometric_result.hpp"
#include "ardenlume/electronic_result.hpp"
#include "ardenlume/final_result.hpp"
#include "ardenlume/forgery_results.hpp"
#include "logging/log.hpp"

namespace ardenlume {

ElectronicResult::ElectronicResult() { Log::info("ElectronicResult initialized."); }

BiometricResult::BiometricResult() { Log::info("BiometricResult initialized."); }

BarcodeData::BarcodeData() { Log::info("BarcodeData initialized."); }

ForgeryResults::ForgeryResults() { Log::info("ForgeryResults initialized."); }

// Passing null clears all three scores, so no values from an earlier check remain.
void ForgeryResults::copyScores(const std::shared_ptr<ForgeryResults>& other) {
  forgeryScore = other ? other->forgeryScore : std::nullopt;
  counterForgeryScore = other ? other->counterForgeryScore : std::nullopt;
  recaptureScore = other ? other->recaptureScore : std::nullopt;
}

FinalResult::FinalResult() { Log::info("FinalResult initialized."); }

FinalResult::FinalResult(const ArdenlumeError& error) : FinalResult() {
  errorCode = error.errorCode();
  message = error.localizedDescription();
}

// Does not delegate to the default constructor, so no creation line is logged here.
FinalResult::FinalResult(std::int64_t code, std::optional<std::string> text)
    : errorCode(code), message(std::move(text)) {}

}  // namespace ardenlume
