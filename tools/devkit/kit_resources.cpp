/*
 * Draws the kit's icons and animated hints in code and writes them to a directory. Painter
 * functions draw on a canvas they are handed: icon runs one once and encodes a PNG, while gif runs
 * one for each frame, with a phase that goes from 0 towards 1, and encodes through libav.
 * kitResources gathers the results by file name, and writeKitResources saves them. An encoding
 * failure in gif travels as an empty byte vector, which makes the write step report failure.
 */
#include "devkit/kit_resources.hpp"

#include <cmath>
#include <fstream>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace ardenlume::devkit {
namespace {

constexpr int kIconSize = 64;
constexpr int kHintSize = 96;
constexpr int kHintFrames = 6;

std::vector<std::uint8_t> png(const cv::Mat& bgra) {
  std::vector<std::uint8_t> out;
  cv::imencode(".png", bgra, out, {cv::IMWRITE_PNG_COMPRESSION, 9});
  return out;
}

// A transparent square on which a stroke icon is drawn.
using IconPainter = std::function<void(cv::Mat&, const cv::Scalar&)>;

// The canvas starts fully transparent and its fourth channel is alpha, so a painter's colour needs
// alpha 255 for its strokes to show.
std::vector<std::uint8_t> icon(const IconPainter& paint) {
  cv::Mat canvas(kIconSize, kIconSize, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  paint(canvas, cv::Scalar(0x4C, 0x17, 0x78, 255));  // the kit's tint, BGRA
  return png(canvas);
}

void arrowUp(cv::Mat& m, const cv::Scalar& c) {
  cv::line(m, {32, 48}, {32, 14}, c, 5, cv::LINE_AA);
  cv::line(m, {32, 12}, {18, 26}, c, 5, cv::LINE_AA);
  cv::line(m, {32, 12}, {46, 26}, c, 5, cv::LINE_AA);
  cv::line(m, {12, 54}, {52, 54}, c, 5, cv::LINE_AA);
}

void circularArrow(cv::Mat& m, const cv::Scalar& c) {
  // Angles run clockwise from the right, so 40 to 340 leaves a 60-degree gap there; the two lines
  // below meet near the 340 end as the arrowhead.
  cv::ellipse(m, {32, 32}, {20, 20}, 0, 40, 340, c, 5, cv::LINE_AA);
  cv::line(m, {48, 20}, {52, 8}, c, 5, cv::LINE_AA);
  cv::line(m, {48, 20}, {37, 18}, c, 5, cv::LINE_AA);
}

// --- animated hints ---------------------------------------------------------

struct Palette {
  cv::Scalar background, stroke, accent;
};

// Colours are in BGR order without alpha, to match the three-channel canvas of the hints.
Palette palette(bool dark) {
  if (dark) return {cv::Scalar(28, 28, 28), cv::Scalar(235, 235, 235), cv::Scalar(180, 120, 240)};
  return {cv::Scalar(250, 250, 250), cv::Scalar(40, 40, 40), cv::Scalar(0x4C, 0x17, 0x78)};
}

using HintPainter = std::function<void(cv::Mat&, const Palette&, double phase)>;

void card(cv::Mat& m, const Palette& p, int shrink) {
  // The shrink comes off both sides: 30 leaves x from 44 to 52, a card seen almost edge-on.
  cv::rectangle(m, {14 + shrink, 28}, {82 - shrink, 70}, p.stroke, 3, cv::LINE_AA);
}

void frontHint(cv::Mat& m, const Palette& p, double phase) {
  card(m, p, 0);
  cv::circle(m, {30, 44}, 7, p.stroke, 2, cv::LINE_AA);
  // With six frames the phase stops at 5/6, so the scan line moves from y 30 to 61 and stays
  // inside the card.
  const int y = 30 + static_cast<int>(phase * 38);
  cv::line(m, {16, y}, {80, y}, p.accent, 3, cv::LINE_AA);
}

void flipHint(cv::Mat& m, const Palette& p, double phase) {
  // The sine rises from 0 to 1 at phase 0.5 and falls back, so the card narrows, widens again and
  // loops without a jump.
  const int shrink = static_cast<int>(std::abs(std::sin(phase * M_PI)) * 30);
  card(m, p, shrink);
  cv::ellipse(m, {48, 20}, {26, 8}, 0, 200, 340, p.accent, 2, cv::LINE_AA);
}

void doneHint(cv::Mat& m, const Palette& p, double phase) {
  cv::circle(m, {48, 48}, 34, p.accent, 3, cv::LINE_AA);
  const cv::Point a{32, 50}, b{44, 62}, c{66, 36};
  // Time runs 1.5 times faster than the phase, so the tick is complete from phase 4/6 and the last
  // two frames hold it. The first half of t draws the short stroke and the second half the long
  // one; phase 1/6 gives t 0.25, half the short stroke.
  const double t = std::min(1.0, phase * 1.5);
  if (t < 0.5) {
    cv::line(m, a, a + (b - a) * (t * 2), p.stroke, 4, cv::LINE_AA);
  } else {
    cv::line(m, a, b, p.stroke, 4, cv::LINE_AA);
    cv::line(m, b, b + (c - b) * ((t - 0.5) * 2), p.stroke, 4, cv::LINE_AA);
  }
}

void waves(cv::Mat& m, const Palette& p, double phase, cv::Point at) {
  for (int i = 0; i < 3; ++i) {
    // Each arc is a third of a cycle ahead of the one inside it, and fmod wraps it back below 1.
    // At phase 0.5 the strengths are 0.5, 0.83 and 0.17, so the emphasis travels between the arcs.
    // The 0.4 floor keeps the accent from being scaled to black.
    const double strength = std::fmod(phase + i / 3.0, 1.0);
    cv::ellipse(m, at, {8 + i * 7, 8 + i * 7}, 0, -60, 60, p.accent * (0.4 + 0.6 * strength), 2, cv::LINE_AA);
  }
}

void phone(cv::Mat& m, const Palette& p) {
  cv::rectangle(m, {12, 18}, {40, 78}, p.stroke, 3, cv::LINE_AA);
  cv::circle(m, {26, 72}, 2, p.stroke, -1, cv::LINE_AA);
}

void nfcHint(cv::Mat& m, const Palette& p, double phase) {
  phone(m, p);
  cv::rectangle(m, {58, 24}, {86, 72}, p.stroke, 2, cv::LINE_AA);  // a booklet
  cv::line(m, {72, 24}, {72, 72}, p.stroke, 1, cv::LINE_AA);
  waves(m, p, phase, {42, 48});
}

void idNfcHint(cv::Mat& m, const Palette& p, double phase) {
  phone(m, p);
  cv::rectangle(m, {52, 34}, {90, 62}, p.stroke, 2, cv::LINE_AA);  // a card
  cv::rectangle(m, {58, 42}, {66, 50}, p.accent, -1, cv::LINE_AA);  // its chip
  waves(m, p, phase, {42, 48});
}

void faceHint(cv::Mat& m, const Palette& p, double phase) {
  cv::ellipse(m, {48, 46}, {22, 28}, 0, 0, 360, p.stroke, 3, cv::LINE_AA);
  cv::circle(m, {40, 40}, 3, p.stroke, -1, cv::LINE_AA);
  cv::circle(m, {56, 40}, 3, p.stroke, -1, cv::LINE_AA);
  cv::ellipse(m, {48, 56}, {8, 4}, 0, 0, 180, p.stroke, 2, cv::LINE_AA);
  // The quarter arc advances about 60 degrees a frame, so after six frames it is back where the
  // loop begins.
  const int sweep = static_cast<int>(phase * 360);
  cv::ellipse(m, {48, 46}, {38, 40}, 0, sweep, sweep + 90, p.accent, 3, cv::LINE_AA);
}

// 3-3-2 bits per pixel, the encoder's fixed palette.
std::uint8_t rgb332(const cv::Vec3b& bgr) {
  // Keeps the top 3 bits of red and green and the top 2 of blue, laid out as AV_PIX_FMT_RGB8
  // expects. Red 0x78, green 0x17, blue 0x4C gives 0x60, 0 and 1, so 0x61.
  return static_cast<std::uint8_t>((bgr[2] & 0xE0) | ((bgr[1] & 0xE0) >> 3) | (bgr[0] >> 6));
}

std::vector<std::uint8_t> gif(const HintPainter& paint, bool dark) {
  const Palette p = palette(dark);
  std::vector<std::uint8_t> out;
  AVCodecContext* codec = nullptr;
  AVFormatContext* format = nullptr;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  std::uint8_t* buffer = nullptr;
  // Shared cleanup for every exit, early or late. The pointers start null and the libav free calls
  // accept null, so it works however far the setup got. The memory stream is closed before its
  // format context is freed, because freeing the context does not close it; the buffer it hands
  // back belongs to the caller and is released after copying.
  auto finish = [&](bool ok) {
    if (format && format->pb) {
      int size = avio_close_dyn_buf(format->pb, &buffer);
      if (ok && size > 0) out.assign(buffer, buffer + size);
      av_free(buffer);
      format->pb = nullptr;
    }
    avformat_free_context(format);
    avcodec_free_context(&codec);
    av_frame_free(&frame);
    av_packet_free(&packet);
    return ok ? out : std::vector<std::uint8_t>{};
  };
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_GIF);
  if (!encoder || !frame || !packet) return finish(false);
  if (avformat_alloc_output_context2(&format, nullptr, "gif", nullptr) < 0) return finish(false);
  codec = avcodec_alloc_context3(encoder);
  codec->width = kHintSize;
  codec->height = kHintSize;
  codec->pix_fmt = AV_PIX_FMT_RGB8;
  // Timestamps count hundredths of a second, the unit GIF uses for frame delays.
  codec->time_base = {1, 100};
  if (avcodec_open2(codec, encoder, nullptr) < 0) return finish(false);
  AVStream* stream = avformat_new_stream(format, nullptr);
  if (!stream || avcodec_parameters_from_context(stream->codecpar, codec) < 0) return finish(false);
  stream->time_base = codec->time_base;
  if (avio_open_dyn_buf(&format->pb) < 0) return finish(false);
  if (avformat_write_header(format, nullptr) < 0) return finish(false);

  frame->format = AV_PIX_FMT_RGB8;
  frame->width = kHintSize;
  frame->height = kHintSize;
  if (av_frame_get_buffer(frame, 0) < 0) return finish(false);
  // One frame sent may yield no packet or several, so this takes whatever the encoder has ready.
  // The false result means that the muxer refused a packet.
  auto drain = [&]() {
    while (avcodec_receive_packet(codec, packet) == 0) {
      packet->duration = 12;
      // Writing the header may change the stream's time base, so times are converted after the
      // duration is set and before the packet is written.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // The muxer takes over the packet's data and leaves the packet blank, so the same one can be
      // reused.
      if (av_interleaved_write_frame(format, packet) < 0) return false;
    }
    return true;
  };
  for (int i = 0; i < kHintFrames; ++i) {
    cv::Mat canvas(kHintSize, kHintSize, CV_8UC3, p.background);
    paint(canvas, p, static_cast<double>(i) / kHintFrames);
    // The encoder may still hold the previous picture; this gives the frame a buffer of its own
    // before the pixels are overwritten. It can move the data, so the pointer is read afresh
    // below.
    if (av_frame_make_writable(frame) < 0) return finish(false);
    for (int y = 0; y < kHintSize; ++y) {
      // Rows are addressed by linesize because they may be padded beyond the picture width.
      for (int x = 0; x < kHintSize; ++x) frame->data[0][y * frame->linesize[0] + x] = rgb332(canvas.at<cv::Vec3b>(y, x));
    }
    frame->pts = i * 12;  // 0.12 s a frame
    if (avcodec_send_frame(codec, frame) < 0 || !drain()) return finish(false);
  }
  // A null frame tells the encoder that no more input follows; the packets it still holds must be
  // written before the trailer.
  if (avcodec_send_frame(codec, nullptr) < 0 || !drain()) return finish(false);
  if (av_write_trailer(format) < 0) return finish(false);
  return finish(true);
}

std::vector<std::uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace

std::map<std::string, std::vector<std::uint8_t>> kitResources() {
  std::map<std::string, std::vector<std::uint8_t>> out;
  out["close.png"] = icon([](cv::Mat& m, const cv::Scalar& c) {
    // The close cross is drawn in grey and ignores the tint passed to the painter.
    cv::Scalar grey(90, 90, 90, 255);
    (void)c;
    cv::line(m, {16, 16}, {48, 48}, grey, 6, cv::LINE_AA);
    cv::line(m, {48, 16}, {16, 48}, grey, 6, cv::LINE_AA);
  });
  out["approveDoc.png"] = icon([](cv::Mat& m, const cv::Scalar& c) {
    cv::line(m, {12, 34}, {26, 48}, c, 6, cv::LINE_AA);
    cv::line(m, {26, 48}, {52, 18}, c, 6, cv::LINE_AA);
  });
  out["uploadDoc.png"] = icon(arrowUp);
  out["rescanDoc.png"] = icon(circularArrow);
  out["videocam.png"] = icon([](cv::Mat& m, const cv::Scalar& c) {
    cv::rectangle(m, {8, 20}, {40, 46}, c, -1, cv::LINE_AA);
    const std::vector<cv::Point> lens{{42, 33}, {56, 22}, {56, 44}};
    cv::fillConvexPoly(m, lens, c, cv::LINE_AA);
  });
  const std::map<std::string, HintPainter> hints{{"front", frontHint}, {"flip", flipHint},   {"done", doneHint},
                                                 {"nfc", nfcHint},     {"id_nfc", idNfcHint}, {"face", faceHint}};
  // Each hint is rendered twice, for light and dark backgrounds, which gives twelve files from six
  // painters.
  for (const auto& [name, paint] : hints) {
    out[name + "_light.gif"] = gif(paint, false);
    out[name + "_dark.gif"] = gif(paint, true);
  }
  out["masterList.pem"] = text(
      "# CSCA master list of the chip verification, in PEM.\n"
      "# This placeholder holds no certificate: a deployment puts the\n"
      "# certificates of the countries it accepts here, one\n"
      "# -----BEGIN CERTIFICATE----- block after another.\n");
  return out;
}

bool writeKitResources(const std::filesystem::path& directory) {
  std::error_code ec;
  // An existing directory is not an error. One that cannot be made shows up below, when a file in
  // it fails to open.
  std::filesystem::create_directories(directory, ec);
  for (const auto& [name, bytes] : kitResources()) {
    // Stops at the first resource that could not be encoded; files already written stay in place.
    if (bytes.empty()) return false;
    std::ofstream file(directory / name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) return false;
  }
  return true;
}

}  // namespace ardenlume::devkit
