#pragma once
// Recognises the text of an image band with the platform's text recogniser,
// one request at a time, after noise reduction and a monochrome filter.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "ardenlume/platform/image.hpp"
#include "ardenlume/platform/recognition.hpp"
#include "capture/mrz_lines.hpp"
#include "public/ardenlume_network_result.hpp"

namespace ardenlume {

using OcrCallback = std::function<void(ArdenlumeNetworkResult<RecognitionCandidates>)>;

struct OCRHelperRequest {
  platform::ImagePtr image;        // already filtered
  std::optional<int> orientation;  // image-property numbering; nothing: as stored
  OcrCallback callback;
};

// Used from one queue only. Requests are served in arrival order; a request
// that arrives while another is being recognised starts when that one
// finishes.
class OcrHelper : public std::enable_shared_from_this<OcrHelper> {
 public:
  [[nodiscard]] static std::shared_ptr<OcrHelper> make(std::shared_ptr<platform::TextRecognizer> recognizer,
                                                       bool useFastRecognition);

  // Queues the image; an empty image (or one the filters cannot take) is
  // dropped without calling back.
  void recognize(const platform::ImagePtr& image, OcrCallback callback);
  // Completes the oldest pending request: success with the candidates, or
  // `errorReadingDocument` without them.
  void finishRequest(std::optional<RecognitionCandidates> candidates);

  [[nodiscard]] bool useFastRecognition() const { return useFastRecognition_; }
  [[nodiscard]] std::size_t pendingCount() const { return pendingOCRRequests_.size(); }

 private:
  OcrHelper(std::shared_ptr<platform::TextRecognizer> recognizer, bool useFastRecognition)
      : recognizer_(std::move(recognizer)), useFastRecognition_(useFastRecognition) {}
  void start(const OCRHelperRequest& request);

  std::shared_ptr<platform::TextRecognizer> recognizer_;
  const bool useFastRecognition_;
  std::deque<OCRHelperRequest> pendingOCRRequests_;
  platform::CancelablePtr inFlight_;  // the recogniser's request for the front of the queue
  std::uint64_t startedSerial_ = 0;
  std::uint64_t answeredSerial_ = 0;
};

}  // namespace ardenlume
