/*
 * Decodes a GIF held in memory into BGRA frames with one display time per frame. fromGif checks
 * the signature and the declared screen size before any FFmpeg object exists. A GifDecoder then
 * reads the data through the readBytes and seekBytes callbacks; run feeds packets to the codec and
 * takeFrames collects the pictures. Packet durations wait in a queue and are given to frames in
 * order. A decoder error or an exceeded memory limit gives nullopt, not a partial animation, and
 * the destructor frees what was allocated.
 */
#include "ardenlume/platform/animated_image.hpp"

#include <cstring>
#include <deque>
#include <numeric>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace ardenlume::platform {

// The start value 0.0 makes the sum a double; with an integer 0, two frames of 0.1 seconds would
// add up to 0. No frames give 0.
double AnimatedImage::duration() const { return std::accumulate(frameDurations.begin(), frameDurations.end(), 0.0); }

namespace {

// GIF frames without a delay of their own are shown this long.
constexpr double kDefaultFrameSeconds = 0.1;

// Every frame is kept whole in BGRA, and a GIF of a few bytes can declare a
// screen of 16000 x 16000 pixels and any number of frames: one whose frames
// would take more than this is not read. The kit's hints (96 x 96, six
// frames) take a fifth of a megabyte.
constexpr std::size_t kMostDecodedBytes = std::size_t{64} << 20;

std::size_t frameBytes(std::size_t width, std::size_t height) { return width * height * 4; }

// The logical screen the header declares, in decoded bytes; the decoder
// draws every frame onto a canvas of that size.
std::size_t declaredScreenBytes(const std::vector<std::uint8_t>& bytes) {
  // Too short to hold a screen size: 0 passes the limit in fromGif, and the data is left to FFmpeg
  // to judge.
  if (bytes.size() < 10) return 0;
  // Width and height follow the six signature bytes, low byte first. Bytes 0x60 0x00 mean 96, and
  // 96 x 96 pixels take 36864 bytes.
  return frameBytes(static_cast<std::size_t>(bytes[6] | bytes[7] << 8), static_cast<std::size_t>(bytes[8] | bytes[9] << 8));
}

// Points at the caller's vector without copying it, so the vector must outlive the decoder.
struct MemoryReader {
  const std::vector<std::uint8_t>* bytes;
  std::size_t pos = 0;
};

int readBytes(void* opaque, std::uint8_t* buffer, int size) {
  auto* r = static_cast<MemoryReader*>(opaque);
  const std::size_t left = r->bytes->size() - r->pos;
  const std::size_t n = std::min(left, static_cast<std::size_t>(size));
  // FFmpeg expects this code at the end of the data, not a count of 0.
  if (n == 0) return AVERROR_EOF;
  std::memcpy(buffer, r->bytes->data() + r->pos, n);
  r->pos += n;
  return static_cast<int>(n);
}

std::int64_t seekBytes(void* opaque, std::int64_t offset, int whence) {
  auto* r = static_cast<MemoryReader*>(opaque);
  const auto size = static_cast<std::int64_t>(r->bytes->size());
  // This is a question about the size, not a move, so pos stays unchanged.
  if (whence == AVSEEK_SIZE) return size;
  whence &= ~AVSEEK_FORCE;
  std::int64_t target = offset;
  if (whence == SEEK_CUR) target += static_cast<std::int64_t>(r->pos);
  if (whence == SEEK_END) target += size;
  // A target equal to the size is allowed; the next read then reports the end.
  if (target < 0 || target > size) return -1;
  r->pos = static_cast<std::size_t>(target);
  return target;
}

// Owns the FFmpeg objects of one decoding.
struct GifDecoder {
  MemoryReader reader;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwsContext* scaler = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  int stream = -1;
  double timeBase = 0.01;
  std::size_t decodedBytes = 0;
  std::deque<double> packetSeconds;
  AnimatedImage result;

  explicit GifDecoder(const std::vector<std::uint8_t>& bytes) : reader{&bytes} {}
  ~GifDecoder() {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    // The format context goes before io, which it still uses. With custom input, closing it leaves
    // io to this destructor.
    avformat_close_input(&format);
    // The buffer is freed through io because FFmpeg may have replaced the one allocated in open.
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
  }

  bool open() {
    if (!packet || !frame) return false;
    constexpr int kBufferSize = 4096;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer) return false;
    // FFmpeg keeps the address of reader, so the decoder must not be moved or copied after this
    // call.
    io = avio_alloc_context(buffer, kBufferSize, 0, &reader, readBytes, nullptr, seekBytes);
    if (!io) {
      av_free(buffer);
      return false;
    }
    format = avformat_alloc_context();
    if (!format) return false;
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    const AVInputFormat* gif = av_find_input_format("gif");
    if (!gif || avformat_open_input(&format, nullptr, gif, nullptr) < 0) return false;  // frees format on failure
    if (avformat_find_stream_info(format, nullptr) < 0) return false;
    const AVCodec* decoder = nullptr;
    stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) return false;
    const AVStream* s = format->streams[stream];
    timeBase = av_q2d(s->time_base);
    codec = avcodec_alloc_context3(decoder);
    if (!codec || avcodec_parameters_to_context(codec, s->codecpar) < 0) return false;
    return avcodec_open2(codec, decoder, nullptr) >= 0;
  }

  bool takeFrames() {
    while (true) {
      const int rc = avcodec_receive_frame(codec, frame);
      // Both codes mean that no frame is ready: the codec wants another packet, or it is fully
      // drained. Neither is a failure.
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
      if (rc < 0) return false;
      const int w = frame->width, h = frame->height;
      if (w <= 0 || h <= 0) return false;
      // The total grows before the pixels are allocated, so the frame that would exceed the limit
      // is never stored. One frame of 4096 x 4096 takes exactly 64 MiB and still passes.
      decodedBytes += frameBytes(static_cast<std::size_t>(w), static_cast<std::size_t>(h));
      if (decodedBytes > kMostDecodedBytes) return false;
      // The scaler is reused while size and pixel format stay the same, and rebuilt when a frame
      // changes them.
      scaler = sws_getCachedContext(scaler, w, h, static_cast<AVPixelFormat>(frame->format), w, h, AV_PIX_FMT_BGRA,
                                    SWS_POINT, nullptr, nullptr, nullptr);
      if (!scaler) return false;
      std::vector<std::uint8_t> pixels(frameBytes(static_cast<std::size_t>(w), static_cast<std::size_t>(h)));
      std::uint8_t* dst[4] = {pixels.data(), nullptr, nullptr, nullptr};
      int dstStride[4] = {w * 4, 0, 0, 0};
      sws_scale(scaler, frame->data, frame->linesize, 0, h, dst, dstStride);
      result.frames.push_back(std::make_shared<const Image>(w, h, 4, std::move(pixels)));
      double seconds = kDefaultFrameSeconds;
      if (!packetSeconds.empty()) {
        // A duration of 0 keeps the default of 0.1 seconds, yet its entry is still removed so that
        // later frames get their own times.
        if (packetSeconds.front() > 0) seconds = packetSeconds.front();
        packetSeconds.pop_front();
      }
      result.frameDurations.push_back(seconds);
      av_frame_unref(frame);
    }
  }

  bool run() {
    if (!open()) return false;
    // A read error ends the loop just like the end of the data, so frames decoded before it are
    // kept.
    while (av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == stream) {
        // Durations count in units of the stream's time base: 7 units of 0.01 give 0.07 seconds.
        packetSeconds.push_back(static_cast<double>(packet->duration) * timeBase);
        const int rc = avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
        if (rc < 0 && rc != AVERROR(EAGAIN)) return false;
        if (!takeFrames()) return false;
      } else {
        av_packet_unref(packet);
      }
    }
    // The null packet tells the codec that no more input follows, so the last takeFrames can fetch
    // frames it still holds.
    avcodec_send_packet(codec, nullptr);
    return takeFrames() && !result.frames.empty();
  }
};

}  // namespace

std::optional<AnimatedImage> AnimatedImage::fromGif(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 6 || std::memcmp(bytes.data(), "GIF8", 4) != 0) return std::nullopt;
  if (declaredScreenBytes(bytes) > kMostDecodedBytes) return std::nullopt;
  GifDecoder decoder(bytes);
  if (!decoder.run()) return std::nullopt;
  // result is a member and not a local variable, so without std::move the frame lists would be
  // copied.
  return std::move(decoder.result);
}

}  // namespace ardenlume::platform
