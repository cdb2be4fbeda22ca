// Clip compression on libavformat/libavcodec: the source's video stream is
// decoded and re-encoded with H.264 into a QuickTime movie; audio is dropped.

#include <cmath>
#include <optional>

#include "ardenlume/platform/video_compressor.hpp"
#include "platform/ffmpeg_h264.hpp"

namespace ardenlume::platform {

// The share of the source's bit rate to aim for: a 4,000,000 bit/s source at medium quality is
// encoded at 1,200,000. A value outside the enumeration is treated as medium.
double bitRateFactor(VideoQuality quality) {
  switch (quality) {
    case VideoQuality::veryLow: return 0.1;
    case VideoQuality::low: return 0.2;
    case VideoQuality::medium: return 0.3;
    case VideoQuality::high: return 0.4;
    case VideoQuality::veryHigh: return 0.8;
  }
  return 0.3;
}

namespace {

using State = CompressionHandle::State;

// Reports go to the main run loop and are dropped once the handle is released.
struct Reporter {
  std::shared_ptr<Dispatcher> dispatcher;
  // Shared with the caller's handle, which is how its cancel and release flags reach the job.
  std::shared_ptr<State> state;
  VideoCompressor::ProgressHandler progress;
  VideoCompressor::Completion completion;

  void report(CompressionOutcome outcome) const {
    // The task captures its own copies, so it can run after the job is gone. The released flag is
    // read when the task runs, not when it is posted, so a release in between still silences it.
    dispatcher->post([state = state, completion = completion, outcome = std::move(outcome)] {
      if (!state->released.load() && completion) completion(outcome);
    });
  }
  void reportProgress(CompressionProgress value) const {
    if (!progress) return;
    dispatcher->post([state = state, progress = progress, value] {
      if (!state->released.load()) progress(value);
    });
  }
};

// The source video's bit rate: the stream's own figure, else its share of the
// file estimated from the container's rate or size and duration.
std::int64_t sourceBitRate(const AVFormatContext& format, const AVStream& stream) {
  if (stream.codecpar->bit_rate > 0) return stream.codecpar->bit_rate;
  if (format.bit_rate > 0) return format.bit_rate;
  // The container's duration is in units of AV_TIME_BASE, a millionth of a second. A file of
  // 5,000,000 bytes lasting 10 seconds gives 4,000,000 bit/s, with any audio counted in.
  const double seconds = format.duration > 0 ? static_cast<double>(format.duration) / AV_TIME_BASE : 0;
  const std::int64_t bytes = format.pb != nullptr ? avio_size(format.pb) : -1;
  if (seconds > 0 && bytes > 0) return static_cast<std::int64_t>(static_cast<double>(bytes) * 8 / seconds);
  return 0;
}

// One compression from start to end, run once on the queue. The output is a member and not a local
// of compress, so that run decides when the file is closed.
class Job {
 public:
  Job(std::filesystem::path source, std::filesystem::path destination, VideoCompressionSettings settings,
      Reporter reporter)
      : source_(std::move(source)), destination_(std::move(destination)), settings_(settings),
        reporter_(std::move(reporter)) {}

  // The completion handler is posted twice: once for the start, then once for success,
  // cancellation or failure.
  void run() {
    reporter_.report({CompressionOutcome::Kind::started, {}, {}});
    std::string error;
    const bool done = compress(error);
    output_ = {};  // closes the file before it is kept or removed
    // The flag is read again because a cancel can arrive after the last frame; the finished file
    // is then removed as well.
    if (done && !cancelled()) {
      reporter_.report({CompressionOutcome::Kind::success, destination_, {}});
      return;
    }
    std::error_code ec;
    std::filesystem::remove(destination_, ec);  // nothing partial stays behind
    if (cancelled()) {
      reporter_.report({CompressionOutcome::Kind::cancelled, {}, {}});
    } else {
      reporter_.report({CompressionOutcome::Kind::failure, {}, error});
    }
  }

 private:
  [[nodiscard]] bool cancelled() const { return reporter_.state->cancelled.load(); }

  // Opens the source, sets up decoder and encoder, then pumps packets through both. After a cancel
  // it returns false with no error text, and run tells the two cases apart by the flag.
  bool compress(std::string& error) {
    AVFormatContext* rawInput = nullptr;
    int rc = avformat_open_input(&rawInput, source_.c_str(), nullptr, nullptr);
    if (rc < 0) {
      error = ffmpeg::errorText("could not open the source video", rc);
      return false;
    }
    // Ownership starts only after a successful open, since a failed avformat_open_input leaves
    // nothing to close.
    ffmpeg::Input input(rawInput);
    if ((rc = avformat_find_stream_info(input.get(), nullptr)) < 0) {
      error = ffmpeg::errorText("could not read the source video", rc);
      return false;
    }
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
      error = "the source has no video track";
      return false;
    }
    AVStream* in = input->streams[index];
    const std::int64_t bitRate = sourceBitRate(*input, *in);
    // A source whose rate cannot be determined counts as 0, so this check refuses it too unless
    // the minimum is negative.
    if (settings_.isMinBitRateCheckEnabled && bitRate <= settings_.minimumBitRate) {
      error = "the source's bit rate is already low";
      return false;
    }
    const AVCodec* codec = avcodec_find_decoder(in->codecpar->codec_id);
    if (codec == nullptr) {
      error = "no decoder for the source video";
      return false;
    }
    ffmpeg::CodecContext decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), in->codecpar) < 0 ||
        (rc = avcodec_open2(decoder.get(), codec, nullptr)) < 0) {
      error = ffmpeg::errorText("could not open the source decoder", rc);
      return false;
    }

    ffmpeg::EncoderSettings enc;
    enc.width = settings_.keepOriginalResolution ? in->codecpar->width : static_cast<int>(settings_.frameSize.width);
    enc.height = settings_.keepOriginalResolution ? in->codecpar->height : static_cast<int>(settings_.frameSize.height);
    // The encoder counts in the source's time base, so decoded timestamps can be handed over
    // without conversion.
    enc.timeBase = in->time_base;
    enc.frameRate = av_guess_frame_rate(input.get(), in, nullptr);
    if (enc.frameRate.num <= 0 || enc.frameRate.den <= 0) enc.frameRate = {30, 1};
    const auto target = static_cast<std::int64_t>(std::llround(static_cast<double>(bitRate) * bitRateFactor(settings_.quality)));
    // An unknown source rate gives a target of 0, which would switch the encoder to constant
    // quality, so a fixed rate is used instead.
    enc.bitRate = target > 0 ? target : 1'000'000;
    // QuickTime, whatever the destination's extension says.
    if (!ffmpeg::openH264Output(output_, destination_.string(), "mov", enc, error)) return false;
    copyOrientation(*in, *output_.stream);
    if (!ffmpeg::writeHeader(output_, error)) return false;

    ffmpeg::Frame decoded(av_frame_alloc());
    ffmpeg::Frame converted(av_frame_alloc());
    ffmpeg::Packet packet(av_packet_alloc());
    if (!decoded || !converted || !packet) {
      error = "out of memory";
      return false;
    }
    converted->format = AV_PIX_FMT_YUV420P;
    converted->width = output_.encoder->width;
    converted->height = output_.encoder->height;
    if ((rc = av_frame_get_buffer(converted.get(), 0)) < 0) {
      error = ffmpeg::errorText("out of memory", rc);
      return false;
    }
    CompressionProgress progress{0, in->nb_frames > 0 ? in->nb_frames : 0};
    if (progress.totalUnitCount == 0 && in->duration > 0) {
      // Estimates the frame count when the container gives none: 900,000 ticks of 1/90000 second
      // are 10 seconds, or 300 frames at 30 a second. Without a duration either, the total stays
      // 0.
      progress.totalUnitCount = av_rescale_q(in->duration, in->time_base, av_inv_q(enc.frameRate));
    }
    ffmpeg::Scale scale;
    // Takes out every frame the decoder has ready and encodes it. It reuses the outer rc, so
    // callers must have finished with their own result or set it again afterwards.
    auto encodeDecoded = [&]() -> bool {
      while ((rc = avcodec_receive_frame(decoder.get(), decoded.get())) >= 0) {
        if (cancelled()) return false;
        // Asked for on each frame because size or pixel format can change within a stream; the
        // context is rebuilt only when they do.
        scale.reset(sws_getCachedContext(scale.release(), decoded->width, decoded->height,
                                         static_cast<AVPixelFormat>(decoded->format), converted->width,
                                         converted->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr,
                                         nullptr));
        if (!scale || av_frame_make_writable(converted.get()) < 0) {
          error = "a frame could not be converted";
          return false;
        }
        sws_scale(scale.get(), decoded->data, decoded->linesize, 0, decoded->height, converted->data,
                  converted->linesize);
        converted->pts = decoded->best_effort_timestamp;
        // This also resets the frame's fields, so it has to follow the scaling and the timestamp
        // copy.
        av_frame_unref(decoded.get());
        if (!ffmpeg::encode(output_, converted.get(), error)) return false;
        // Counted only once the frame has gone through the encode step, so progress does not run
        // ahead of the work.
        ++progress.completedUnitCount;
        reporter_.reportProgress(progress);
      }
      if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) {
        error = ffmpeg::errorText("could not decode the source video", rc);
        return false;
      }
      return true;
    };
    while ((rc = av_read_frame(input.get(), packet.get())) >= 0) {
      // Checked for packets of other streams too, so a cancel also takes effect while no video
      // packet comes up.
      if (cancelled()) return false;
      if (packet->stream_index == index) {
        // A full decoder takes the packet once its frames have been taken out.
        while ((rc = avcodec_send_packet(decoder.get(), packet.get())) == AVERROR(EAGAIN)) {
          if (!encodeDecoded()) return false;
        }
        // Released before the result is examined, as the next read needs an empty packet and the
        // error path leaves here.
        av_packet_unref(packet.get());
        if (rc < 0) {
          error = ffmpeg::errorText("could not decode the source video", rc);
          return false;
        }
        if (!encodeDecoded()) return false;
      } else {
        // Packets of other streams, audio among them, are dropped, but their data must still be
        // released.
        av_packet_unref(packet.get());
      }
    }
    // The read loop ends on a negative code in either case; only end of file means the source was
    // read completely.
    if (rc != AVERROR_EOF) {
      error = ffmpeg::errorText("could not read the source video", rc);
      return false;
    }
    // A null packet starts draining. Decoders hold frames back to put them in display order, and
    // without this step the last ones would be missing from the movie.
    avcodec_send_packet(decoder.get(), nullptr);
    if (!encodeDecoded()) return false;
    // A source can open and read without error and still yield no picture; that counts as failure,
    // so run removes the empty movie.
    if (progress.completedUnitCount == 0) {
      error = "the source video has no frames";
      return false;
    }
    return ffmpeg::finishOutput(output_, error);
  }

  // The display matrix of the source (else its older rotation tag), so the
  // frames are shown as they were recorded.
  static void copyOrientation(const AVStream& in, AVStream& out) {
    size_t size = 0;
    // The matrix belongs to the input stream, so its bytes are copied into memory owned by the
    // output stream. If that cannot be allocated, the movie is made without the orientation.
    const std::uint8_t* matrix = av_stream_get_side_data(&in, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix != nullptr && size > 0) {
      if (std::uint8_t* copy = av_stream_new_side_data(&out, AV_PKT_DATA_DISPLAYMATRIX, size)) {
        std::copy(matrix, matrix + size, copy);
      }
    } else if (const AVDictionaryEntry* rotate = av_dict_get(in.metadata, "rotate", nullptr, 0)) {
      av_dict_set(&out.metadata, "rotate", rotate->value, 0);
    }
  }

  std::filesystem::path source_;
  std::filesystem::path destination_;
  VideoCompressionSettings settings_;
  Reporter reporter_;
  ffmpeg::H264Output output_;
};

class FfmpegVideoCompressor final : public VideoCompressor {
 public:
  // The dispatcher must not be null, as it is used at once to make the queue. dispatcher_ has to
  // stay declared before queue_, because members are initialised in declaration order.
  explicit FfmpegVideoCompressor(std::shared_ptr<Dispatcher> dispatcher)
      : dispatcher_(std::move(dispatcher)), queue_(dispatcher_->makeSerialQueue("compression")) {}

  // Queues the work and hands back the handle without waiting for the result. Jobs of one
  // compressor share its queue.
  std::unique_ptr<CompressionHandle> compress(const std::filesystem::path& source,
                                              const std::filesystem::path& destination,
                                              const VideoCompressionSettings& settings, ProgressHandler progress,
                                              Completion completion) override {
    auto state = std::make_shared<State>();
    auto job = std::make_shared<Job>(source, destination, settings,
                                     Reporter{dispatcher_, state, std::move(progress), std::move(completion)});
    // The task holds the job by shared pointer, which keeps it alive after this method returns.
    queue_->async([job] { job->run(); });
    return std::make_unique<CompressionHandle>(state);
  }

 private:
  std::shared_ptr<Dispatcher> dispatcher_;
  std::shared_ptr<SerialQueue> queue_;
};

}  // namespace

std::shared_ptr<VideoCompressor> makeFfmpegVideoCompressor(std::shared_ptr<Dispatcher> dispatcher) {
  return std::make_shared<FfmpegVideoCompressor>(std::move(dispatcher));
}

}  // namespace ardenlume::platform
