#pragma once
// A capture output that reports machine-readable codes seen by the camera.
// Each frame of its session goes through a barcode detector; what it finds
// reaches the delegate as one batch of metadata objects.
//
// Threads: detection and the delegate call run on the queue given with the
// delegate. While a frame is still being examined, later frames are dropped,
// so a slow detector never builds a backlog. Batches are reported only when
// something was found. Object bounds are normalised (0..1) in the sensor's
// own orientation.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ardenlume/export.hpp"
#include "ardenlume/platform/barcode_detector.hpp"
#include "ardenlume/platform/camera.hpp"

namespace ardenlume::platform {

enum class MetadataObjectType { ean8Code, ean13Code, pdf417Code, qrCode, face };

// Something the camera recognised in a frame.
class ARDENLUME_EXPORT MetadataObject {
 public:
  MetadataObject(MetadataObjectType type, Rect bounds) : type_(type), bounds_(bounds) {}
  virtual ~MetadataObject() = default;
  [[nodiscard]] MetadataObjectType type() const { return type_; }
  [[nodiscard]] const Rect& bounds() const { return bounds_; }

 private:
  MetadataObjectType type_;
  Rect bounds_;
};

// A barcode or two-dimensional code with its text, when it has one.
class ARDENLUME_EXPORT MachineReadableCodeObject final : public MetadataObject {
 public:
  MachineReadableCodeObject(MetadataObjectType type, Rect bounds, std::optional<std::string> stringValue)
      : MetadataObject(type, bounds), stringValue_(std::move(stringValue)) {}
  [[nodiscard]] const std::optional<std::string>& stringValue() const { return stringValue_; }

 private:
  std::optional<std::string> stringValue_;
};

using MetadataObjects = std::vector<std::shared_ptr<const MetadataObject>>;

class ARDENLUME_EXPORT MetadataOutputObjectsDelegate {
 public:
  virtual ~MetadataOutputObjectsDelegate() = default;
  virtual void didOutputMetadataObjects(const MetadataObjects& objects) = 0;
};

class ARDENLUME_EXPORT MetadataOutput final : public CaptureOutput, public std::enable_shared_from_this<MetadataOutput> {
 public:
  // Without a detector the output finds nothing and offers no types.
  explicit MetadataOutput(std::shared_ptr<BarcodeDetector> detector);

  // Batches go to `delegate` (held weakly) on `queue`.
  void setMetadataObjectsDelegate(std::weak_ptr<MetadataOutputObjectsDelegate> delegate,
                                  std::shared_ptr<SerialQueue> queue);
  // The code types this output can report.
  [[nodiscard]] std::vector<MetadataObjectType> availableMetadataObjectTypes() const;
  // The types to look for, in order; types that are not available are left out.
  void setMetadataObjectTypes(const std::vector<MetadataObjectType>& types);
  [[nodiscard]] std::vector<MetadataObjectType> metadataObjectTypes() const;
  [[nodiscard]] std::uint64_t droppedFrameCount() const { return dropped_.load(); }

  void sessionDidOutputFrame(const ImagePtr& sensorFrame, double time, VideoOrientation sensorOrientation) override;

 private:
  void examine(const ImagePtr& frame, const std::vector<BarcodeFormat>& formats);

  const std::shared_ptr<BarcodeDetector> detector_;
  mutable std::mutex mutex_;  // guards the delegate, queue and types against frame threads
  std::weak_ptr<MetadataOutputObjectsDelegate> delegate_;
  std::shared_ptr<SerialQueue> queue_;
  std::vector<MetadataObjectType> types_;
  std::atomic<bool> busy_{false};
  std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace ardenlume::platform
