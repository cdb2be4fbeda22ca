// Camera frames as the MRZ screen takes them: any small picture (the selector
// picks grey, BGR or BGRA and the orientation; then width and height; the
// rest are the pixels, repeated to fill it) through the holder-photo check,
// the text band found by the zone finder and the zone reader on that band.

#include <algorithm>

#include "capture/text_region.hpp"
#include "fuzz_input.hpp"
#include "platform/lbp_face_detector.hpp"
#include "platform/mrz_line_reader.hpp"
#include "quiet_log.hpp"

using namespace ardenlume;

namespace {

// Small enough that every frame is read in well under a second.
constexpr int kLargestSide = 640;
constexpr long kLargestArea = 160'000;

int side(fuzz::FuzzInput& input) {
  const int high = input.take(), low = input.take();
  return (high << 8 | low) % (kLargestSide + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quietLog();
  static platform::LbpFaceDetector faces(platform::LbpFaceDetector::findCascade({}));
  static platform::MrzLineReader reader(platform::MrzGlyphClassifier::findFont());
  if (!reader.ready()) __builtin_trap();  // the OCR-B font must be installed

  fuzz::FuzzInput input(data, size);
  const std::uint8_t selector = input.take();
  static constexpr int kChannels[] = {1, 3, 4, 1};
  const int channels = kChannels[selector & 0x03];
  const auto orientation = static_cast<platform::ImageOrientation>((selector >> 2) & 0x07);
  const int width = side(input);
  int height = side(input);
  if (width > 0 && static_cast<long>(width) * height > kLargestArea) height = static_cast<int>(kLargestArea / width);
  const auto pattern = input.rest();
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                   static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < pixels.size() && !pattern.empty(); ++i) pixels[i] = pattern[i % pattern.size()];
  const auto frame = std::make_shared<const platform::Image>(width, height, channels, std::move(pixels), orientation);

  (void)faces.containsFace(*frame);
  if ((selector & 0x20) != 0) (void)faces.detectFaces(*frame);

  platform::ImagePtr band;
  detectTextRegion(frame, reader, [&](platform::ImagePtr found) { band = std::move(found); });
  // A frame without a band is still read whole, as a picker's photo is.
  const platform::ImagePtr read = band ? band : frame;
  bool completed = false;
  auto handle = reader.recognizeText(read, {}, [&](const platform::TextRecognitionOutcome& outcome) {
    completed = true;
    if (outcome.error) return;
    if (!outcome.observations) __builtin_trap();
    for (const auto& line : *outcome.observations) {
      if (line.candidates.empty()) __builtin_trap();
      const auto& box = line.boundingBox;
      if (!(box.x >= 0 && box.y >= 0 && box.x + box.width <= 1.000001 && box.y + box.height <= 1.000001)) __builtin_trap();
    }
  });
  if (!completed) __builtin_trap();  // the zone reader answers before returning
  (void)handle;
  return 0;
}
