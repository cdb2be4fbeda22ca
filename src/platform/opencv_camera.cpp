/*
 * Turns a V4L2 device, video file, image sequence or single picture into timed images, each stream
 * on a detached thread. Source texts are parsed into descriptions, open() reads one frame to learn
 * the size, and startStreaming() runs stream(), which opens the source again for itself. Stream
 * and device share only Seen: the stream leaves its latest image and size there under the mutex,
 * and captureStill() and frameSize() read them. Cancelling just raises a flag that the stream
 * checks between steps.
 */
#include "platform/opencv_camera.hpp"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <sstream>
#include <thread>

#include "platform/opencv_image.hpp"

namespace ardenlume::platform {
namespace {

constexpr double kDefaultFileRate = 30;

bool isDeviceNode(const std::string& location) { return location.rfind("/dev/video", 0) == 0; }

// Expects a location that passed isDeviceNode: "/dev/video12" gives 12, and a name with no digits
// after the prefix gives 0.
int deviceIndex(const std::string& location) { return std::atoi(location.c_str() + std::string("/dev/video").size()); }

bool isSequencePattern(const std::string& location) { return location.find('%') != std::string::npos; }

std::optional<VideoOrientation> orientationNamed(const std::string& name) {
  if (name == "portrait") return VideoOrientation::portrait;
  if (name == "portraitUpsideDown") return VideoOrientation::portraitUpsideDown;
  if (name == "landscapeRight") return VideoOrientation::landscapeRight;
  if (name == "landscapeLeft") return VideoOrientation::landscapeLeft;
  return std::nullopt;
}

// The capture of a video file, image sequence or device; not opened on failure.
bool openCapture(cv::VideoCapture& capture, const std::string& location, SessionPreset preset) {
  if (isDeviceNode(location)) {
    if (!capture.open(deviceIndex(location), cv::CAP_V4L2)) return false;
    // The size is only a request that the driver may round or ignore, so frame sizes are taken
    // from the frames that arrive.
    if (auto size = presetDimensions(preset)) {
      capture.set(cv::CAP_PROP_FRAME_WIDTH, size->width);
      capture.set(cv::CAP_PROP_FRAME_HEIGHT, size->height);
    }
    return true;
  }
  if (isSequencePattern(location)) return capture.open(location, cv::CAP_IMAGES);
  return capture.open(location, cv::CAP_ANY);
}

// A single picture file is replayed as a still scene.
cv::Mat readStillPicture(const std::string& location) {
  // An empty matrix means "not a still": callers then try VideoCapture, which is how a video file
  // that imread cannot decode gets through.
  if (isDeviceNode(location) || isSequencePattern(location)) return {};
  std::error_code ec;
  if (!std::filesystem::is_regular_file(location, ec)) return {};
  return cv::imread(location, cv::IMREAD_COLOR);
}

// One stream, on its own thread; it touches only what it was given.
void stream(const OpenCvCameraSource& source, OpenCvCameraDevice::Seen& seen, const std::atomic<bool>& stop,
            SessionPreset preset, const CameraDevice::FrameHandler& onFrame,
            const CameraDevice::ErrorHandler& onError) {
  const bool v4l2 = isDeviceNode(source.location);
  using Clock = std::chrono::steady_clock;
  // Once the stop flag is seen, errors are dropped, so a cancelled stream does not report its own
  // ending.
  auto report = [&](const std::string& message) {
    if (!stop.load()) onError(message);
  };
  try {
    const cv::Mat still = readStillPicture(source.location);
    cv::VideoCapture capture;
    if (still.empty() && !openCapture(capture, source.location, preset)) {
      report("cannot open " + source.location);
      return;
    }
    double rate = source.framesPerSecond;
    // A device without a set rate keeps 0 and is paced by its blocking reads. A file stating 25
    // plays at 25; one stating 0 or 1000 plays at 30.
    if (rate <= 0 && !v4l2) {
      const double own = still.empty() ? capture.get(cv::CAP_PROP_FPS) : 0;
      rate = own > 0 && own < 240 ? own : kDefaultFileRate;
    }
    const auto period = rate > 0 ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate))
                                 : Clock::duration::zero();
    const auto start = Clock::now();
    auto next = start;
    cv::Mat frame;
    while (!stop.load()) {
      if (!still.empty()) {
        frame = still;
      } else if (!capture.read(frame) || frame.empty()) {
        // A device's failed read ends its stream even with loop set; only files and sequences are
        // replayed.
        if (!source.loop || v4l2) {
          report("end of stream: " + source.location);
          return;
        }
        // Replaying reopens the source instead of seeking. The frame read here is the one
        // delivered in this pass, and a source that yields none ends the stream rather than
        // spinning.
        capture.release();
        if (!openCapture(capture, source.location, preset) || !capture.read(frame) || frame.empty()) {
          report("cannot replay " + source.location);
          return;
        }
      }
      // The frame's buffer becomes the image's (the next read allocates
      // afresh); a still picture is shared with every frame, so it is copied.
      ImagePtr image = imageFromMat(std::move(frame));
      frame = cv::Mat();
      {
        // The lock covers just these assignments, so onFrame runs without it and may call
        // captureStill() or frameSize() without deadlock.
        std::lock_guard lock(seen.mutex);
        seen.latest = image;
        seen.measured = {static_cast<double>(image->width()), static_cast<double>(image->height())};
      }
      if (stop.load()) return;
      onFrame(image, std::chrono::duration<double>(Clock::now() - start).count());
      if (period == Clock::duration::zero()) continue;
      // Deadlines advance from the previous deadline, not from now, so delays do not add up. At 25
      // frames a second they fall at 40, 80 and 120 ms; a handler that ends at 50 is followed by a
      // wait of 30.
      next += period;
      // Sleep in short steps so a stop is honoured promptly.
      while (!stop.load() && Clock::now() < next) {
        std::this_thread::sleep_until(std::min(next, Clock::now() + std::chrono::milliseconds(20)));
      }
    }
  } catch (const cv::Exception& e) {
    // An exception leaving a thread's function would terminate the process, so OpenCV's failures
    // become an error report.
    report(e.what());
  }
}

}  // namespace

// Splits at the first '?', then at each '&' and '='. "clip.mp4?fps=10&loop=1" gives the location
// clip.mp4, 10 frames a second and looping; unknown keys are ignored.
OpenCvCameraSource OpenCvCameraSource::parse(const std::string& text) {
  OpenCvCameraSource source;
  const auto query = text.find('?');
  source.location = text.substr(0, query);
  // authorizationStatus() uses this ID as a path, so for devices it must stay the node's location.
  source.description.uniqueID = source.location;
  source.description.localizedName = std::filesystem::path(source.location).filename().string();
  if (query == std::string::npos) return source;
  std::istringstream options(text.substr(query + 1));
  std::string option;
  while (std::getline(options, option, '&')) {
    const auto eq = option.find('=');
    const std::string key = option.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : option.substr(eq + 1);
    // Text that is not a number becomes 0, which means the file's own rate.
    if (key == "fps") source.framesPerSecond = std::atof(value.c_str());
    if (key == "loop") source.loop = value != "0";
    if (key == "sensor") source.description.sensorOrientation = orientationNamed(value).value_or(VideoOrientation::landscapeRight);
    if (key == "position") source.description.position = value == "front" ? CameraPosition::front : CameraPosition::back;
  }
  return source;
}

OpenCvCameraDevice::OpenCvCameraDevice(OpenCvCameraSource source)
    : CameraDevice(source.description), source_(std::move(source)) {}

bool OpenCvCameraDevice::isV4L2() const { return isDeviceNode(source_.location); }

// Proves that the source yields a frame and records its size, so frameSize() can answer before any
// stream. The capture is local and released on return, leaving the device free for the stream to
// open.
Result<void, std::string> OpenCvCameraDevice::open() {
  std::error_code ec;
  // Patterns are exempt because the pattern itself names no file; a missing device shows up when
  // the capture is opened.
  if (!isDeviceNode(source_.location) && !isSequencePattern(source_.location) &&
      !std::filesystem::exists(source_.location, ec)) {
    return "no such camera source: " + source_.location;
  }
  try {
    cv::Mat first = readStillPicture(source_.location);
    if (first.empty()) {
      cv::VideoCapture capture;
      if (!openCapture(capture, source_.location, SessionPreset::high) || !capture.read(first) || first.empty()) {
        return "cannot read frames from " + source_.location;
      }
    }
    std::lock_guard lock(seen_->mutex);
    seen_->measured = {static_cast<double>(first.cols), static_cast<double>(first.rows)};
    return {};
  } catch (const cv::Exception& e) {
    return std::string(e.what());
  }
}

bool OpenCvCameraDevice::supportsPreset(SessionPreset) const { return true; }

// A measured size wins over the preset, which is only a guess until open() or a stream has seen a
// frame.
Size OpenCvCameraDevice::frameSize(SessionPreset preset) const {
  std::lock_guard lock(seen_->mutex);
  if (seen_->measured.width > 0) return seen_->measured;
  return presetDimensions(preset).value_or(Size{1920, 1080});
}

// The thread holds its own copy of the source and shares ownership of Seen and the flag, so it may
// outlive the device. Each call makes a new flag, so streams stop independently.
CancelablePtr OpenCvCameraDevice::startStreaming(SessionPreset preset, FrameHandler onFrame, ErrorHandler onError) {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  std::thread([source = source_, seen = seen_, stop, preset, onFrame = std::move(onFrame),
               onError = std::move(onError)] { stream(source, *seen, *stop, preset, onFrame, onError); })
      .detach();
  return makeCancelable([stop] { stop->store(true); });
}

// Hands back the last streamed frame rather than taking a new one. There is none until a stream
// has delivered, since open() records only the size; the last one remains after the stream ends.
std::optional<ImagePtr> OpenCvCameraDevice::captureStill() {
  std::lock_guard lock(seen_->mutex);
  if (!seen_->latest) return std::nullopt;
  return seen_->latest;
}

OpenCvCameraSystem::OpenCvCameraSystem(std::shared_ptr<Dispatcher> dispatcher,
                                       const std::vector<OpenCvCameraSource>& sources)
    : CameraSystem(std::move(dispatcher)) {
  for (const auto& source : sources) devices_.push_back(std::make_shared<OpenCvCameraDevice>(source));
}

std::vector<OpenCvCameraSource> OpenCvCameraSystem::discoverSources() {
  std::vector<OpenCvCameraSource> sources;
  // A configured list replaces the scan entirely: a value of just ";" yields no sources, not the
  // machine's devices.
  if (const char* configured = std::getenv("ARDENLUME_CAMERA_SOURCE"); configured != nullptr && *configured != '\0') {
    std::istringstream list(configured);
    std::string item;
    while (std::getline(list, item, ';')) {
      if (!item.empty()) sources.push_back(OpenCvCameraSource::parse(item));
    }
    return sources;
  }
  for (int index = 0; index < 64; ++index) {
    const std::string node = "/dev/video" + std::to_string(index);
    const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK);
    // Node numbers can have gaps, so a node that does not open is skipped and the scan goes on.
    if (fd < 0) continue;
    v4l2_capability caps{};
    // One camera may own several nodes, some without video capture. capabilities describes the
    // whole device and device_caps this node alone, so the latter decides when the driver fills it
    // in.
    const bool capture = ::ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0 &&
                         ((caps.capabilities & V4L2_CAP_DEVICE_CAPS ? caps.device_caps : caps.capabilities) &
                          V4L2_CAP_VIDEO_CAPTURE) != 0;
    ::close(fd);
    if (!capture) continue;
    OpenCvCameraSource source = OpenCvCameraSource::parse(node);
    source.description.localizedName = reinterpret_cast<const char*>(caps.card);
    if (!sources.empty()) source.description.deviceType = CameraDeviceType::external;
    sources.push_back(std::move(source));
  }
  return sources;
}

// One device refused for lack of permission denies the whole system. Other failures, such as a
// node that has gone, do not count and are left for open() to report.
CameraAuthorizationStatus OpenCvCameraSystem::authorizationStatus() const {
  for (const auto& device : devices_) {
    const auto& id = device->uniqueID();
    if (isDeviceNode(id) && ::access(id.c_str(), R_OK | W_OK) != 0 && errno == EACCES) {
      return CameraAuthorizationStatus::denied;
    }
  }
  return CameraAuthorizationStatus::authorized;
}

void OpenCvCameraSystem::requestAccess(std::function<void(bool)> answer) {
  const bool granted = authorizationStatus() == CameraAuthorizationStatus::authorized;
  // The status is settled before posting, and the answer goes through the dispatcher instead of
  // being called from here.
  dispatcher()->post([granted, answer = std::move(answer)] {
    if (answer) answer(granted);
  });
}

}  // namespace ardenlume::platform
