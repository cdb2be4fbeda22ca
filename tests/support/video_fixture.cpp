/*
 * Makes small test clips and reads back what a movie file contains, using the FFmpeg libraries.
 * writeTestClip encodes generated frames through the platform's own encoder; for a rotated clip it
 * writes a plain file first and copies its packets, without encoding again, into one with a
 * display matrix. probeMovie gathers container and stream facts, then decodes the video to count
 * the frames that really come out. Both readers open files through openInput, whose result closes
 * itself.
 */
#include "support/video_fixture.hpp"

#include <cmath>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include "ardenlume/platform/image.hpp"
#include "ardenlume/platform/movie_file_output.hpp"

namespace ardenlume::testing {
namespace {

struct InputCloser {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

Input openInput(const std::filesystem::path& file) {
  AVFormatContext* raw = nullptr;
  // A failed open frees the context and leaves raw null, so ownership starts only after this line.
  if (avformat_open_input(&raw, file.c_str(), nullptr, nullptr) < 0) return nullptr;
  Input input(raw);
  if (avformat_find_stream_info(input.get(), nullptr) < 0) return nullptr;
  return input;
}

// The index shifts the pattern, so neighbouring frames differ. Values wrap at 256: x = 250, y = 0,
// index = 1 gives 1, 3 and 5.
platform::Image patternFrame(int width, int height, int index) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      auto* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
      p[0] = static_cast<std::uint8_t>((x + index * 7) & 0xFF);
      p[1] = static_cast<std::uint8_t>((y * 2 + index * 3) & 0xFF);
      p[2] = static_cast<std::uint8_t>(((x ^ y) + index * 11) & 0xFF);
    }
  }
  return {width, height, 3, std::move(pixels)};
}

// Copies the packets of `source` into a QuickTime file whose video stream
// carries a display matrix turning it by `rotation` degrees.
bool remuxTurned(const std::filesystem::path& source, const std::filesystem::path& file, int rotation) {
  auto input = openInput(source);
  if (!input) return false;
  AVFormatContext* raw = nullptr;
  if (avformat_alloc_output_context2(&raw, nullptr, "mov", file.c_str()) < 0) return false;
  // The output file must be closed before its context is freed, because freeing the context does
  // not close it.
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> output(raw, [](AVFormatContext* f) {
    if (f->pb != nullptr) avio_closep(&f->pb);
    avformat_free_context(f);
  });
  // The source must hold a single stream: its first one is described in the output, and every
  // packet read is written to stream 0.
  AVStream* in = input->streams[0];
  AVStream* out = avformat_new_stream(output.get(), nullptr);
  if (out == nullptr || avcodec_parameters_copy(out->codecpar, in->codecpar) < 0) return false;
  // A codec tag belongs to its container; zero lets the QuickTime muxer choose its own.
  out->codecpar->codec_tag = 0;
  out->time_base = in->time_base;
  // The matrix is nine 32-bit integers, 36 bytes, and belongs to the stream.
  auto* matrix = reinterpret_cast<std::int32_t*>(av_stream_new_side_data(out, AV_PKT_DATA_DISPLAYMATRIX, 9 * 4));
  if (matrix == nullptr) return false;
  av_display_rotation_set(matrix, rotation);
  if (avio_open(&output->pb, file.c_str(), AVIO_FLAG_WRITE) < 0) return false;
  if (avformat_write_header(output.get(), nullptr) < 0) return false;
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(input.get(), packet) >= 0) {
    // Writing the header may change the output's time base, so times are converted after it: time
    // 1 in units of 1/30 s becomes 512 in units of 1/15360 s.
    av_packet_rescale_ts(packet, in->time_base, out->time_base);
    packet->stream_index = 0;
    // This call takes over the packet's data and leaves the packet blank, so the loop needs no
    // unref.
    if (av_interleaved_write_frame(output.get(), packet) < 0) break;
  }
  av_packet_free(&packet);
  return av_write_trailer(output.get()) >= 0;
}

}  // namespace

bool writeTestClip(const std::filesystem::path& file, int width, int height, int frames, int fps, int rotation) {
  // For a turned clip "a.mov" the encoder writes "a.mov.plain.mp4" beside it, which is removed
  // once the copy has been tried.
  const auto plain = rotation == 0 ? file : std::filesystem::path(file.string() + ".plain.mp4");
  auto encoder = platform::makeFfmpegMovieEncoder();
  std::string error;
  auto writer = encoder->makeWriter(plain, {static_cast<double>(width), static_cast<double>(height)}, error);
  if (!writer) return false;
  for (int i = 0; i < frames; ++i) {
    // The cast keeps the division from being done in integers: frame 3 at 30 fps is at 0.1 s, not
    // 0. fps must not be zero.
    if (!writer->append(patternFrame(width, height, i), static_cast<double>(i) / fps, error)) return false;
  }
  if (!writer->finish(error)) return false;
  if (rotation == 0) return true;
  const bool turned = remuxTurned(plain, file, rotation);
  std::filesystem::remove(plain);
  return turned;
}

// Gives nullopt only when the file cannot be opened or its streams cannot be read. A file without
// video still yields its container facts and audio count.
std::optional<MovieInfo> probeMovie(const std::filesystem::path& file) {
  auto input = openInput(file);
  if (!input) return std::nullopt;
  MovieInfo info;
  info.formatName = input->iformat->name;
  if (const auto* brand = av_dict_get(input->metadata, "major_brand", nullptr, 0)) info.majorBrand = brand->value;
  int videoIndex = -1;
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVStream* s = input->streams[i];
    // With several video streams the last one supplies the details and is the one decoded.
    if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      ++info.videoStreams;
      videoIndex = static_cast<int>(i);
      info.videoCodec = avcodec_get_name(s->codecpar->codec_id);
      info.width = s->codecpar->width;
      info.height = s->codecpar->height;
      info.bitRate = s->codecpar->bit_rate;
      const std::uint8_t* matrix = av_stream_get_side_data(s, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
      if (matrix != nullptr) info.rotation = av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix));
    } else if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      ++info.audioStreams;
    }
  }
  if (videoIndex < 0) return info;
  const AVStream* stream = input->streams[videoIndex];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  if (codec != nullptr && avcodec_parameters_to_context(decoder, stream->codecpar) >= 0 &&
      avcodec_open2(decoder, codec, nullptr) >= 0) {
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&] {
      while (avcodec_receive_frame(decoder, frame) >= 0) ++info.decodedFrames;
    };
    while (av_read_frame(input.get(), packet) >= 0) {
      // A decoder whose output is full refuses input with EAGAIN; its frames are then drained and
      // the same packet is offered again, so none is lost.
      if (packet->stream_index == videoIndex) {
        while (avcodec_send_packet(decoder, packet) == AVERROR(EAGAIN)) drain();
        drain();
      }
      av_packet_unref(packet);
    }
    // A null packet marks the end of input and makes the decoder release the frames it held back
    // for reordering. Without it the count could fall short.
    avcodec_send_packet(decoder, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
  }
  avcodec_free_context(&decoder);
  return info;
}

}  // namespace ardenlume::testing
