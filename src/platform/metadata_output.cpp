/*
 * Looks for barcodes in camera frames and reports them to a delegate. The frame callback copies
 * the settings under the mutex, claims the busy flag and hands the frame to the delegate's queue,
 * where examine() runs the detector and then calls the delegate. One frame at a time is waiting or
 * under examination; those arriving meanwhile are counted as dropped. Nothing is examined until a
 * living delegate, a queue and at least one supported type are set.
 */
#include "ardenlume/platform/metadata_output.hpp"

#include <algorithm>

namespace ardenlume::platform {
namespace {

constexpr MetadataObjectType kCodeTypes[] = {MetadataObjectType::ean8Code, MetadataObjectType::ean13Code,
                                             MetadataObjectType::pdf417Code, MetadataObjectType::qrCode};

std::optional<BarcodeFormat> formatOf(MetadataObjectType type) {
  switch (type) {
    case MetadataObjectType::ean8Code: return BarcodeFormat::ean8;
    case MetadataObjectType::ean13Code: return BarcodeFormat::ean13;
    case MetadataObjectType::pdf417Code: return BarcodeFormat::pdf417;
    case MetadataObjectType::qrCode: return BarcodeFormat::qr;
    // A face is not a barcode, so it has no format and is skipped when the formats are gathered.
    case MetadataObjectType::face: return std::nullopt;
  }
  return std::nullopt;
}

MetadataObjectType typeOf(BarcodeFormat format) {
  switch (format) {
    case BarcodeFormat::ean8: return MetadataObjectType::ean8Code;
    case BarcodeFormat::ean13: return MetadataObjectType::ean13Code;
    case BarcodeFormat::pdf417: return MetadataObjectType::pdf417Code;
    case BarcodeFormat::qr: return MetadataObjectType::qrCode;
  }
  return MetadataObjectType::qrCode;
}

// The smallest rectangle around the corners, as fractions of the frame.
Rect normalisedBounds(const std::array<Point, 4>& corners, const Image& frame) {
  // In a frame 400 wide, corners with x from 100 to 300 give x 0.25 and width 0.5. The frame
  // callback turns empty frames away, so neither divisor is zero.
  double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const auto& p : corners) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  const double w = frame.width(), h = frame.height();
  return {minX / w, minY / h, (maxX - minX) / w, (maxY - minY) / h};
}

}  // namespace

MetadataOutput::MetadataOutput(std::shared_ptr<BarcodeDetector> detector) : detector_(std::move(detector)) {}

void MetadataOutput::setMetadataObjectsDelegate(std::weak_ptr<MetadataOutputObjectsDelegate> delegate,
                                                std::shared_ptr<SerialQueue> queue) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
  queue_ = std::move(queue);
}

std::vector<MetadataObjectType> MetadataOutput::availableMetadataObjectTypes() const {
  // Without a detector no type is available, so setMetadataObjectTypes() keeps none.
  if (!detector_) return {};
  return {std::begin(kCodeTypes), std::end(kCodeTypes)};
}

void MetadataOutput::setMetadataObjectTypes(const std::vector<MetadataObjectType>& types) {
  const auto available = availableMetadataObjectTypes();
  std::vector<MetadataObjectType> kept;
  for (auto type : types) {
    // Unsupported types are left out silently; order and duplicates stay as given.
    if (std::find(available.begin(), available.end(), type) != available.end()) kept.push_back(type);
  }
  std::lock_guard lock(mutex_);
  types_ = std::move(kept);
}

std::vector<MetadataObjectType> MetadataOutput::metadataObjectTypes() const {
  std::lock_guard lock(mutex_);
  return types_;
}

void MetadataOutput::sessionDidOutputFrame(const ImagePtr& sensorFrame, double /*time*/,
                                           VideoOrientation /*sensorOrientation*/) {
  auto conn = connection();
  // examine() uses the detector and the frame unchecked and relies on this test.
  if (!conn || !conn->isEnabled() || !sensorFrame || sensorFrame->empty() || !detector_) return;
  std::shared_ptr<SerialQueue> queue;
  std::vector<BarcodeFormat> formats;
  {
    std::lock_guard lock(mutex_);
    // With nobody left to tell, the costly detection is skipped.
    if (delegate_.expired()) return;
    queue = queue_;
    for (auto type : types_) {
      if (auto format = formatOf(type)) formats.push_back(*format);
    }
  }
  if (!queue || formats.empty()) return;
  // The exchange tests and claims the flag in one step, before queueing, so time spent waiting in
  // the queue counts as busy. It must follow the early returns above, because only examine()
  // clears the flag.
  if (busy_.exchange(true)) {
    dropped_.fetch_add(1);  // still examining an earlier frame
    return;
  }
  // A queued frame does not keep the output alive; if the output has gone, the task does nothing.
  std::weak_ptr<MetadataOutput> weakSelf = weak_from_this();
  queue->async([weakSelf, sensorFrame, formats] {
    if (auto self = weakSelf.lock()) self->examine(sensorFrame, formats);
  });
}

void MetadataOutput::examine(const ImagePtr& frame, const std::vector<BarcodeFormat>& formats) {
  MetadataObjects objects;
  for (auto& code : detector_->detect(*frame, formats)) {
    objects.push_back(std::make_shared<MachineReadableCodeObject>(typeOf(code.format),
                                                                  normalisedBounds(code.corners, *frame),
                                                                  std::move(code.text)));
  }
  std::weak_ptr<MetadataOutputObjectsDelegate> delegate;
  {
    std::lock_guard lock(mutex_);
    // Read again after detection, so a delegate replaced meanwhile gets the result. It is called
    // without the lock, which leaves it free to change this output's settings.
    delegate = delegate_;
  }
  // Free before the delegate runs, so a frame arriving meanwhile is examined.
  busy_.store(false);
  // The delegate hears nothing of a frame without codes, so it is not told when a code leaves the
  // picture.
  if (objects.empty()) return;
  if (auto target = delegate.lock()) target->didOutputMetadataObjects(objects);
}

}  // namespace ardenlume::platform
