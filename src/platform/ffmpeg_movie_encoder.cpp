// Movie files of camera frames: H.264 on libavcodec, muxed by libavformat.

#include <cmath>

#include "ardenlume/platform/movie_file_output.hpp"
#include "platform/ffmpeg_h264.hpp"

namespace ardenlume::platform {
namespace {

// Writes one movie. Each image is converted into the single reused frame_, which then goes to the
// encoder, so open must have succeeded before append, and finish comes last.
class FfmpegMovieWriter final : public MovieWriter {
 public:
  // With no bit rate set the encoder works at constant quality, and the path's extension picks the
  // container.
  bool open(const std::filesystem::path& path, Size frameSize, std::string& error) {
    ffmpeg::EncoderSettings settings;
    settings.width = static_cast<int>(frameSize.width);
    settings.height = static_cast<int>(frameSize.height);
    settings.timeBase = {1, 1000};  // presentation times in milliseconds
    if (!ffmpeg::openH264Output(out_, path.string(), nullptr, settings, error)) return false;
    frame_.reset(av_frame_alloc());
    if (!frame_) {
      error = "out of memory";
      return false;
    }
    frame_->format = AV_PIX_FMT_YUV420P;
    // Taken from the encoder, which may have rounded the requested size down to even numbers.
    frame_->width = out_.encoder->width;
    frame_->height = out_.encoder->height;
    if (const int rc = av_frame_get_buffer(frame_.get(), 0); rc < 0) {
      error = ffmpeg::errorText("out of memory", rc);
      return false;
    }
    return ffmpeg::writeHeader(out_, error);
  }

  bool append(const Image& image, double time, std::string& error) override {
    if (image.channels() != 3 && image.channels() != 4 && image.channels() != 1) {
      error = "unsupported frame format";
      return false;
    }
    const AVPixelFormat source = image.channels() == 3   ? AV_PIX_FMT_BGR24
                                 : image.channels() == 4 ? AV_PIX_FMT_BGRA
                                                         : AV_PIX_FMT_GRAY8;
    // The old context is released first because sws_getCachedContext either returns it or frees it
    // and makes another; keeping ownership would free it twice. An image of another size is
    // stretched to the movie's.
    scale_.reset(sws_getCachedContext(scale_.release(), image.width(), image.height(), source, frame_->width,
                                      frame_->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scale_) {
      error = "the frame could not be converted";
      return false;
    }
    // The encoder may still refer to the last frame's buffer; this then gives the frame a new one,
    // so earlier pictures are not overwritten.
    if (const int rc = av_frame_make_writable(frame_.get()); rc < 0) {
      error = ffmpeg::errorText("out of memory", rc);
      return false;
    }
    // The scaler reads rows `stride` apart, so a view needs no packing.
    const std::uint8_t* planes[1] = {image.data()};
    const int strides[1] = {static_cast<int>(image.stride())};
    sws_scale(scale_.get(), planes, strides, 0, image.height(), frame_->data, frame_->linesize);
    // Strictly increasing times, whatever the camera reported.
    auto pts = static_cast<std::int64_t>(std::llround(time * 1000.0));
    // Times of 0.0100 and 0.0104 seconds both round to 10, so the second becomes 11. As lastPts_
    // starts at -1, a negative first time becomes 0.
    if (pts <= lastPts_) pts = lastPts_ + 1;
    lastPts_ = pts;
    frame_->pts = pts;
    return ffmpeg::encode(out_, frame_.get(), error);
  }

  bool finish(std::string& error) override { return ffmpeg::finishOutput(out_, error); }

 private:
  ffmpeg::H264Output out_;
  ffmpeg::Frame frame_;
  ffmpeg::Scale scale_;
  std::int64_t lastPts_ = -1;
};

class FfmpegMovieEncoder final : public MovieEncoder {
 public:
  std::unique_ptr<MovieWriter> makeWriter(const std::filesystem::path& path, Size frameSize,
                                          std::string& error) override {
    // A side below 2 would be rounded down to 0 for the encoder.
    if (frameSize.width < 2 || frameSize.height < 2) {
      error = "the frames are too small to record";
      return nullptr;
    }
    auto writer = std::make_unique<FfmpegMovieWriter>();
    if (!writer->open(path, frameSize, error)) {
      std::error_code ec;
      // The failed open may already have created the file. The separate error code keeps remove
      // from throwing, and error still tells why opening failed.
      std::filesystem::remove(path, ec);
      return nullptr;
    }
    return writer;
  }
};

}  // namespace

std::shared_ptr<MovieEncoder> makeFfmpegMovieEncoder() { return std::make_shared<FfmpegMovieEncoder>(); }

}  // namespace ardenlume::platform
