#pragma once
// What the movie writer and the video compressor share on FFmpeg: owning
// handles, error texts, the H.264 encoder set-up and the encode-and-mux step.

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace ardenlume::platform::ffmpeg {

struct CodecContextFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct InputFree {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
// Closes the file (when one was opened) and frees the context.
struct OutputFree {
  void operator()(AVFormatContext* f) const;
};
struct ScaleFree {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;
using Input = std::unique_ptr<AVFormatContext, InputFree>;
using Output = std::unique_ptr<AVFormatContext, OutputFree>;
using Scale = std::unique_ptr<SwsContext, ScaleFree>;

// "<what>: <FFmpeg's text for code>".
[[nodiscard]] std::string errorText(const std::string& what, int code);

struct EncoderSettings {
  int width = 0;
  int height = 0;
  AVRational timeBase{1, 1000};
  AVRational frameRate{30, 1};
  // Average bit rate; 0 encodes at constant quality instead.
  std::int64_t bitRate = 0;
};

// An output file at `path` in `formatName` (null: by extension) with one
// H.264 video stream whose encoder is opened with `settings`. Fills `error`
// and returns false on failure.
struct H264Output {
  Output format;
  CodecContext encoder;
  AVStream* stream = nullptr;
  Packet packet;
  bool headerWritten = false;
};
[[nodiscard]] bool openH264Output(H264Output& out, const std::string& path, const char* formatName,
                                  const EncoderSettings& settings, std::string& error);
// Writes the header; `stream` side data and metadata must be set before.
[[nodiscard]] bool writeHeader(H264Output& out, std::string& error);
// Encodes `frame` (null flushes) and writes the packets that come out.
[[nodiscard]] bool encode(H264Output& out, const AVFrame* frame, std::string& error);
// Flushes the encoder and writes the trailer.
[[nodiscard]] bool finishOutput(H264Output& out, std::string& error);

}  // namespace ardenlume::platform::ffmpeg
