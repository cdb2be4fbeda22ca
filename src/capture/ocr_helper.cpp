/*
 * Filters images and sends them to a text recogniser from a queue whose front is the request in
 * work. recognize() starts a request when it is the only one queued; finishRequest() pops the
 * front, calls back and starts the next. The recogniser's answer reaches the helper through a weak
 * pointer, so something must keep the helper alive until then or the callback never comes.
 */
#include "capture/ocr_helper.hpp"

#include "extensions/image_helpers.hpp"
#include "logging/log.hpp"

namespace ardenlume {

std::shared_ptr<OcrHelper> OcrHelper::make(std::shared_ptr<platform::TextRecognizer> recognizer,
                                           bool useFastRecognition) {
  // The constructor is private, which rules out std::make_shared; a shared pointer must own the
  // helper for weak_from_this() to work.
  return std::shared_ptr<OcrHelper>(new OcrHelper(std::move(recognizer), useFastRecognition));
}

void OcrHelper::recognize(const platform::ImagePtr& image, OcrCallback callback) {
  if (!image || image->empty()) return;
  const auto filtered = applyingFilter(applyingFilter(image, "CINoiseReduction"), "CIPhotoEffectMono");
  if (!filtered) return;
  pendingOCRRequests_.push_back({filtered, std::nullopt, std::move(callback)});
  if (pendingOCRRequests_.size() == 1) start(pendingOCRRequests_.front());
}

void OcrHelper::start(const OCRHelperRequest& request) {
  // Without a recogniser the request fails at once, and requests waiting behind it fail in turn
  // through finishRequest.
  if (!recognizer_) return finishRequest(std::nullopt);
  platform::TextRecognitionRequest settings;
  settings.recognitionLevel =
      useFastRecognition_ ? platform::RecognitionLevel::fast : platform::RecognitionLevel::accurate;
  settings.usesLanguageCorrection = false;
  settings.maximumCandidates = 10;
  settings.orientation = request.orientation;
  std::weak_ptr<OcrHelper> weak = weak_from_this();
  // The serial tells whether this request was answered inside recognizeText. If request 1 was,
  // request 2 may already be running with its handle kept; answeredSerial_ is then at least 1, so
  // 1 < 1 fails below and the old handle does not overwrite the new one.
  const std::uint64_t serial = ++startedSerial_;
  auto handle = recognizer_->recognizeText(request.image, settings, [weak, serial](
                                                                         platform::TextRecognitionOutcome outcome) {
    const auto self = weak.lock();
    if (!self) return;
    self->answeredSerial_ = serial;
    if (outcome.error) {
      Log::log(LogLevel::error, [&] { return "Error while performing vision request: " + *outcome.error + "."; });
      return self->finishRequest(std::nullopt);
    }
    if (!outcome.observations) return self->finishRequest(std::nullopt);
    RecognitionCandidates candidates;
    for (auto& observation : *outcome.observations) {
      auto& texts = observation.candidates;
      if (texts.size() > 10) texts.resize(10);
      candidates.push_back(std::move(texts));
    }
    self->finishRequest(std::move(candidates));
  });
  // A recogniser that answers at once has finished (and maybe started the
  // next request) by now: only a pending request's handle is kept.
  if (answeredSerial_ < serial) inFlight_ = std::move(handle);
}

void OcrHelper::finishRequest(std::optional<RecognitionCandidates> candidates) {
  if (pendingOCRRequests_.empty()) return;
  OCRHelperRequest request = std::move(pendingOCRRequests_.front());
  pendingOCRRequests_.pop_front();
  // Keeps this helper alive through a callback that drops the last owner.
  const auto keepAlive = weak_from_this().lock();
  if (request.callback) {
    // An empty list of candidates still counts as success; only a missing one is a failure.
    request.callback(candidates ? ArdenlumeNetworkResult<RecognitionCandidates>::success(std::move(*candidates))
                                : ArdenlumeNetworkResult<RecognitionCandidates>::failure(
                                      ArdenlumeError::errorReadingDocument()));
  }
  // A request that waited behind this one starts now, so none is left behind.
  if (!pendingOCRRequests_.empty()) start(pendingOCRRequests_.front());
}

}  // namespace ardenlume
