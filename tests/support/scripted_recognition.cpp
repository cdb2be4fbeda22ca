/*
 * Plays back scripted results in order, taking the front entry of a queue and giving an empty
 * result once it runs out. recognizeText logs its input, then either completes before it returns
 * or parks the completion in held for completeNext. A scripted outcome is taken when a completion
 * is about to run, not when its request arrives.
 */
#include "support/scripted_recognition.hpp"

namespace ardenlume::testing {

std::optional<std::vector<Rect>> ScriptedTextRecognizer::detectTextRectangles(const platform::Image&) {
  if (textRectangles.empty()) return std::nullopt;
  std::optional<std::vector<Rect>> answer;
  // A scripted nullopt is an answer too and uses up its entry.
  answer.swap(textRectangles.front());
  textRectangles.pop_front();
  return answer;
}

platform::CancelablePtr ScriptedTextRecognizer::recognizeText(const platform::ImagePtr& image,
                                                              const platform::TextRecognitionRequest& request,
                                                              Completion completion) {
  requests.push_back(request);
  recognizedImages.push_back(image);
  if (!holdCompletions) {
    completion(nextOutcome());
    return platform::makeCancelable();
  }
  auto pending = std::make_shared<platform::PendingCompletion<platform::TextRecognitionOutcome>>(std::move(completion));
  held.push_back(pending);
  return platform::makeCancelable([weak = std::weak_ptr(pending)] {
    if (auto p = weak.lock()) p->cancel();
  });
}

void ScriptedTextRecognizer::completeNext() {
  while (!held.empty()) {
    auto pending = std::move(held.front());
    held.erase(held.begin());
    // A cancelled entry is dropped without using up an outcome, so the script stays in step with
    // the requests that do complete.
    if (pending->isCancelled()) continue;
    pending->complete(nextOutcome());
    return;
  }
}

platform::TextRecognitionOutcome ScriptedTextRecognizer::lines(const std::vector<std::vector<std::string>>& candidates) {
  platform::TextRecognitionOutcome outcome;
  outcome.observations.emplace();
  for (const auto& c : candidates) outcome.observations->push_back({{}, c});
  return outcome;
}

platform::TextRecognitionOutcome ScriptedTextRecognizer::nextOutcome() {
  if (outcomes.empty()) return {};
  auto outcome = std::move(outcomes.front());
  outcomes.pop_front();
  return outcome;
}

}  // namespace ardenlume::testing
