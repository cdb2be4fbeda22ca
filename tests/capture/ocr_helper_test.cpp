/*
 * Drives OcrHelper against a scripted recognizer that replays queued outcomes and keeps the
 * requests and images it was handed. Tests queue their outcomes first, because without
 * holdCompletions the callback has already run when recognize returns. Setting holdCompletions
 * leaves a request open until completeNext, which makes waiting requests and late completions
 * observable. Results gather in one fixture vector, so its size shows missing and repeated
 * callbacks.
 */
#include "capture/ocr_helper.hpp"

#include <gtest/gtest.h>

#include "support/log_capture.hpp"
#include "support/scripted_recognition.hpp"

namespace ardenlume {
namespace {

using Result = ArdenlumeNetworkResult<RecognitionCandidates>;

// Three channels with varied bytes, so the grey image the recognizer later sees must come from a
// real conversion.
platform::ImagePtr colourImage(int width = 40, int height = 20) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
  // The cast wraps modulo 256: index 7 gives 259, stored as 3.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 37);
  return std::make_shared<const platform::Image>(width, height, 3, std::move(pixels));
}

class OcrHelperTest : public ::testing::Test {
 protected:
  std::shared_ptr<testing::ScriptedTextRecognizer> recognizer = std::make_shared<testing::ScriptedTextRecognizer>();
  std::vector<Result> results;
  OcrCallback record() {
    // The callback holds a bare pointer to the fixture, so it may run only while the fixture
    // lives.
    return [this](Result r) { results.push_back(std::move(r)); };
  }
};

TEST_F(OcrHelperTest, RecognisesTheFilteredImageAccuratelyWithoutLanguageCorrection) {
  // The outer list is the lines of text, the inner lists the candidates for one line: two lines
  // here, the first with two readings.
  recognizer->outcomes.push_back(testing::ScriptedTextRecognizer::lines({{"ABC", "A8C"}, {"DEF"}}));
  auto helper = OcrHelper::make(recognizer, false);
  helper->recognize(colourImage(), record());
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0].isSuccess());
  EXPECT_EQ(results[0].value(), (RecognitionCandidates{{"ABC", "A8C"}, {"DEF"}}));
  const auto& request = recognizer->requests.at(0);
  EXPECT_EQ(request.recognitionLevel, platform::RecognitionLevel::accurate);
  EXPECT_FALSE(request.usesLanguageCorrection);
  EXPECT_EQ(request.maximumCandidates, 10);
  EXPECT_FALSE(request.orientation);
  // Noise reduction then mono: the recogniser sees grey pixels of the same size.
  EXPECT_EQ(recognizer->recognizedImages.at(0)->channels(), 1);
  EXPECT_EQ(recognizer->recognizedImages.at(0)->width(), 40);
  // A finished request has left the queue by the time recognize returns.
  EXPECT_EQ(helper->pendingCount(), 0u);
}

TEST_F(OcrHelperTest, FastRecognitionWhenAsked) {
  // No outcome is queued, since only the request that was sent matters here.
  auto helper = OcrHelper::make(recognizer, true);
  helper->recognize(colourImage(), record());
  EXPECT_EQ(recognizer->requests.at(0).recognitionLevel, platform::RecognitionLevel::fast);
}

TEST_F(OcrHelperTest, AtMostTenCandidatesPerLine) {
  recognizer->outcomes.push_back(
      testing::ScriptedTextRecognizer::lines({{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}}));
  // The temporary helper lives to the end of this statement, which is long enough because the
  // completion arrives inside recognize.
  OcrHelper::make(recognizer, false)->recognize(colourImage(), record());
  EXPECT_EQ(results.at(0).value().at(0).size(), 10u);
}

TEST_F(OcrHelperTest, NoUsableResultOrAFailedRequestIsErrorReadingDocument) {
  testing::LogCapture log(LogLevel::error);
  // An empty outcome carries no error text, yet the caller must still get an error rather than an
  // empty success.
  recognizer->outcomes.push_back({});  // no observations
  platform::TextRecognitionOutcome failed;
  failed.error = "The engine could not start";
  recognizer->outcomes.push_back(failed);
  auto helper = OcrHelper::make(recognizer, false);
  helper->recognize(colourImage(), record());
  helper->recognize(colourImage(), record());
  ASSERT_EQ(results.size(), 2u);
  for (const auto& r : results) {
    ASSERT_FALSE(r.isSuccess());
    EXPECT_EQ(r.error().kind(), ArdenlumeError::Case::errorReadingDocument);
  }
  // Exactly one message for two failures: the engine's error is logged, the empty result is not.
  EXPECT_EQ(log.messages(), (std::vector<std::string>{"Error while performing vision request: The engine could not start."}));
}

TEST_F(OcrHelperTest, AnImageWithoutPixelsIsDroppedWithoutACallback) {
  auto helper = OcrHelper::make(recognizer, false);
  // Both forms of a missing picture are tried: an image object without pixels and a null pointer.
  helper->recognize(std::make_shared<const platform::Image>(), record());
  helper->recognize(nullptr, record());
  EXPECT_TRUE(results.empty());
  EXPECT_TRUE(recognizer->requests.empty());
}

TEST_F(OcrHelperTest, ASecondRequestWaitsAndStartsWhenTheFirstFinishes) {
  recognizer->holdCompletions = true;
  recognizer->outcomes.push_back(testing::ScriptedTextRecognizer::lines({{"FIRST"}}));
  recognizer->outcomes.push_back(testing::ScriptedTextRecognizer::lines({{"SECOND"}}));
  auto helper = OcrHelper::make(recognizer, false);
  helper->recognize(colourImage(40, 20), record());
  helper->recognize(colourImage(30, 10), record());
  // Only the first request has reached the recognizer, while pendingCount includes the running one
  // and the waiting one, hence 2.
  EXPECT_EQ(recognizer->requests.size(), 1u);
  EXPECT_EQ(helper->pendingCount(), 2u);

  recognizer->completeNext();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].value(), (RecognitionCandidates{{"FIRST"}}));
  ASSERT_EQ(recognizer->requests.size(), 2u);
  // The widths differ, 40 against 30, so this proves the second image was sent and not the first
  // again.
  EXPECT_EQ(recognizer->recognizedImages[1]->width(), 30);

  recognizer->completeNext();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[1].value(), (RecognitionCandidates{{"SECOND"}}));
  EXPECT_EQ(helper->pendingCount(), 0u);
}

TEST_F(OcrHelperTest, FinishingWithNothingPendingDoesNothing) {
  auto helper = OcrHelper::make(recognizer, false);
  // With no request queued there is no callback to hand the result to, so the call must return
  // without touching an empty queue.
  helper->finishRequest(RecognitionCandidates{{"X"}});
  EXPECT_TRUE(results.empty());
}

TEST_F(OcrHelperTest, ALateCompletionAfterTheHelperIsGoneIsIgnored) {
  recognizer->holdCompletions = true;
  {
    // The inner scope drops the test's reference to the helper while the request is open; the
    // recognizer stays alive in the fixture and can still complete it.
    auto helper = OcrHelper::make(recognizer, false);
    helper->recognize(colourImage(), record());
  }
  recognizer->completeNext();
  EXPECT_TRUE(results.empty());
}

}  // namespace
}  // namespace ardenlume
