/*
 * Sets up an H.264 encoder with its container, feeds it frames and completes the file. The calls
 * run in a fixed order on one H264Output: openH264Output, writeHeader, encode for each frame, then
 * finishOutput. Destroying the output closes the file but writes no trailer.
 */
#include "platform/ffmpeg_h264.hpp"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace ardenlume::platform::ffmpeg {

void OutputFree::operator()(AVFormatContext* f) const {
  // The I/O handle hangs on the context, so it is closed before the context is freed. It is null
  // when opening failed early, and formats flagged NOFILE do not use it.
  if (f->pb != nullptr && (f->oformat->flags & AVFMT_NOFILE) == 0) avio_closep(&f->pb);
  avformat_free_context(f);
}

std::string errorText(const std::string& what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof(text));
  return what + ": " + text;
}

bool openH264Output(H264Output& out, const std::string& path, const char* formatName,
                    const EncoderSettings& settings, std::string& error) {
  // This level is global to FFmpeg and stays in force for the whole process.
  av_log_set_level(AV_LOG_ERROR);  // the encoder's statistics are not the kit's log
  AVFormatContext* format = nullptr;
  int rc = avformat_alloc_output_context2(&format, nullptr, formatName, path.c_str());
  if (rc < 0 || format == nullptr) {
    error = errorText("no container for " + path, rc);
    return false;
  }
  // Owned from here on, so the early returns below need no clean-up; what was built stays in out
  // until the caller drops it.
  out.format.reset(format);
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (codec == nullptr) codec = avcodec_find_encoder(AV_CODEC_ID_H264);
  if (codec == nullptr) {
    error = "no H.264 encoder is available";
    return false;
  }
  out.encoder.reset(avcodec_alloc_context3(codec));
  out.packet.reset(av_packet_alloc());
  if (!out.encoder || !out.packet) {
    error = "out of memory";
    return false;
  }
  AVCodecContext* enc = out.encoder.get();
  // 4:2:0 needs even sizes.
  enc->width = settings.width & ~1;
  // Clearing the low bit turns 1081 into 1080, so callers must size their frames from the encoder,
  // not from their settings.
  enc->height = settings.height & ~1;
  enc->pix_fmt = AV_PIX_FMT_YUV420P;
  enc->time_base = settings.timeBase;
  enc->framerate = settings.frameRate;
  enc->gop_size = 30;
  // Without B-frames, packets leave the encoder in presentation order.
  enc->max_b_frames = 0;
  if (settings.bitRate > 0) {
    enc->bit_rate = settings.bitRate;
    av_opt_set(enc->priv_data, "preset", "fast", 0);
  } else {
    av_opt_set(enc->priv_data, "preset", "veryfast", 0);
    av_opt_set(enc->priv_data, "crf", "20", 0);
  }
  // Such containers keep the codec's parameter sets in their header, and the encoder must know
  // this before it is opened.
  if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((rc = avcodec_open2(enc, codec, nullptr)) < 0) {
    error = errorText("the H.264 encoder could not be opened", rc);
    return false;
  }
  out.stream = avformat_new_stream(format, nullptr);
  if (out.stream == nullptr) {
    error = "out of memory";
    return false;
  }
  out.stream->time_base = enc->time_base;
  // Copied only after the encoder is open, since its extra data exists only from then on.
  if ((rc = avcodec_parameters_from_context(out.stream->codecpar, enc)) < 0) {
    error = errorText("the stream could not be described", rc);
    return false;
  }
  if ((format->oformat->flags & AVFMT_NOFILE) == 0 && (rc = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) {
    error = errorText("could not open " + path, rc);
    return false;
  }
  return true;
}

bool writeHeader(H264Output& out, std::string& error) {
  const int rc = avformat_write_header(out.format.get(), nullptr);
  if (rc < 0) {
    error = errorText("could not write the movie header", rc);
    return false;
  }
  out.headerWritten = true;
  return true;
}

bool encode(H264Output& out, const AVFrame* frame, std::string& error) {
  int rc = avcodec_send_frame(out.encoder.get(), frame);
  // Flushing an encoder that was flushed before returns end of file, which is no failure.
  if (rc < 0 && !(frame == nullptr && rc == AVERROR_EOF)) {
    error = errorText("could not encode a frame", rc);
    return false;
  }
  while ((rc = avcodec_receive_packet(out.encoder.get(), out.packet.get())) >= 0) {
    // Without a duration the container's edit list would leave the last frame out.
    if (out.packet->duration <= 0 && out.encoder->framerate.num > 0) {
      // At 30 frames a second and a time base of 1/1000 this gives 33.
      out.packet->duration = av_rescale_q(1, av_inv_q(out.encoder->framerate), out.encoder->time_base);
    }
    // Writing the header may have changed the stream's time base, so the encoder's times cannot be
    // passed on as they are.
    av_packet_rescale_ts(out.packet.get(), out.encoder->time_base, out.stream->time_base);
    out.packet->stream_index = out.stream->index;
    rc = av_interleaved_write_frame(out.format.get(), out.packet.get());
    if (rc < 0) {
      error = errorText("could not write a frame", rc);
      return false;
    }
  }
  // The loop ends normally when the encoder wants more input or is fully flushed; other codes are
  // errors.
  if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) {
    error = errorText("could not encode a frame", rc);
    return false;
  }
  return true;
}

bool finishOutput(H264Output& out, std::string& error) {
  // The encoder may still hold frames, and their packets must be in the file before the trailer.
  if (!encode(out, nullptr, error)) return false;
  const int rc = av_write_trailer(out.format.get());
  if (rc < 0) {
    error = errorText("could not complete the movie", rc);
    return false;
  }
  return true;
}

}  // namespace ardenlume::platform::ffmpeg
