// The MRZ screen's whole frame path (crop to the cut-out, face check, text
// band, recognition, zone lines) over sets of varied synthetic frames, on one
// core with one thread: time per frame as a share of the 33.3 ms frame
// interval, and how well the zone was read. The zone reader with the LBP face
// check, and the Tesseract path with the Haar face check, on the same frames.
//
//   mrz_frame_bench [--count N] [--seed S] [--only-reader] [--stages] [--cpu C] [--dump DIR]
//
// Pins itself to one core (the first it may run on, or --cpu) and exits
// non-zero when the data it needs is missing.

#include <dlfcn.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <string>
#include <vector>

#include "capture/mrz_lines.hpp"
#include "capture/ocr_helper.hpp"
#include "capture/text_region.hpp"
#include "devkit/synthetic_document.hpp"
#include "devkit/synthetic_mrz_frames.hpp"
#include "extensions/image_helpers.hpp"
#include "logging/log.hpp"
#include "platform/haar_face_detector.hpp"
#include "platform/lbp_face_detector.hpp"
#include "platform/mrz_format_decoder.hpp"
#include "platform/mrz_line_reader.hpp"
#include "platform/mrz_zone_finder.hpp"
#include "platform/opencv_image.hpp"
#include "platform/tesseract_text_recognizer.hpp"

namespace {

using namespace ardenlume;
// Runs the same synthetic frames through each recognition path, keeps one outcome per frame, and
// compares the lines read with the known truth. For each frame set, main collects the outcomes,
// replaces them with faster ones from further passes, and only then adds them to a Tally, which
// prints the report. With --stages the timing is skipped, and printStages counts instead at which
// step of the zone reader frames and characters are lost. The data check, the pinning and the
// thread limits come before the recognisers are built and the first frame is run.
constexpr double kFrameIntervalMs = 1000.0 / 30.0;

// The two engines are built once and shared by the frames of all sets, so their set-up cost stays
// out of the times after the warm-up.
struct Path {
  const char* name;
  std::shared_ptr<platform::TextRecognizer> text;
  std::shared_ptr<platform::FaceDetector> faces;
};

// The defaults describe a frame that stopped early: without a face, bandMs and readMs stay 0 and
// lines stays empty. Those zeros do enter the medians that Tally prints for each step.
struct Outcome {
  double milliseconds = 0;
  // Face check, text band, recognition (with its filters).
  double faceMs = 0, bandMs = 0, readMs = 0;
  bool face = false, band = false;
  std::vector<std::string> lines;
};

// One frame through the screen's checks, as the MRZ screen runs them.
Outcome runFrame(const Path& path, const devkit::MrzTestFrame& frame) {
  Outcome out;
  using Clock = std::chrono::steady_clock;
  const auto since = [](Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); };
  const auto start = Clock::now();
  const auto crop = devkit::mrzCutOut(frame);
  const bool face = path.faces->containsFace(*crop);
  // The clock started before the cut-out was made, so this figure holds the crop as well as the
  // face check.
  out.faceMs = since(start);
  if (face) {
    out.face = true;
    const auto bandStart = Clock::now();
    // Both callbacks write into locals of this function by reference, so they have to run before
    // it returns.
    detectTextRegion(crop, *path.text, [&](platform::ImagePtr band) {
      // Taken before the null check, so a search that finds no band still reports its time.
      out.bandMs = since(bandStart);
      if (!band) return;
      out.band = true;
      const auto readStart = Clock::now();
      auto helper = OcrHelper::make(path.text, false);
      helper->recognize(band, [&](ArdenlumeNetworkResult<RecognitionCandidates> result) {
        // The lines are kept whether or not they pass the check below, so that Tally can judge
        // wrong reads too. The verdict of checkMRZText is dropped; it is called so that its cost
        // counts towards the frame.
        if (result.isSuccess()) out.lines = mrzLines(result.value());
        checkMRZText(result, [](bool) {});
      });
      out.readMs = since(readStart);
    });
  }
  out.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return out;
}

// Picks an actual sample by rounding to the nearest rank, without interpolation. For 60 values, p
// = 0.5 gives 29.5 + 0.5 = 30, so v[30] after sorting, and p = 0.9 gives 53.1 + 0.5, cut to v[53].
// The vector is taken by value because sorting would disturb the caller's frame order.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(std::min<double>(static_cast<double>(v.size()) - 1, p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

// Sums up one path over one frame set. The rates for lines and characters are taken over all truth
// lines, including those of frames that were not read, so a path cannot improve them by giving up
// on hard frames.
struct Tally {
  std::vector<double> times, faceTimes, bandTimes, readTimes;
  int frames = 0, faces = 0, bands = 0, linesTotal = 0, linesExact = 0, wrongButValid = 0, unread = 0;
  // Each frame's time is the fastest of this many passes over the set.
  int passes = 1;
  long charsTotal = 0, charsRight = 0;

  void add(const Outcome& o, const devkit::MrzTestFrame& frame) {
    times.push_back(o.milliseconds);
    faceTimes.push_back(o.faceMs);
    bandTimes.push_back(o.bandMs);
    readTimes.push_back(o.readMs);
    ++frames;
    faces += o.face;
    bands += o.band;
    // Only the number of lines is compared here; a line of the wrong length still counts as read
    // and loses its points below.
    const bool sameShape = o.lines.size() == frame.truth.size();
    if (!sameShape) ++unread;
    // Counts reads whose check digits agree although the text differs from the truth. The digits
    // alone would let these through, so they are kept apart from ordinary misreads.
    if (sameShape && o.lines != frame.truth && platform::mrzChecksHold(o.lines)) ++wrongButValid;
    for (std::size_t l = 0; l < frame.truth.size(); ++l) {
      const auto& truth = frame.truth[l];
      ++linesTotal;
      charsTotal += static_cast<long>(truth.size());
      // The totals have already grown at this point, so an unread frame counts as zero right out
      // of all its characters.
      if (!sameShape) continue;
      linesExact += o.lines[l] == truth;
      // Characters are compared by position, without realigning. If ABCD is read as ACD, only the
      // A matches and the line scores 1 of 4, so one dropped character costs the rest of the line.
      for (std::size_t c = 0; c < truth.size() && c < o.lines[l].size(); ++c) charsRight += o.lines[l][c] == truth[c];
    }
  }

  void print(const char* set, const char* path) const {
    // Times are also shown as a share of the frame interval: a median of 16.7 ms prints as 0.50x.
    // The lower bound of 1 on the divisors keeps an empty tally from dividing by zero.
    const double median = percentile(times, 0.5), p90 = percentile(times, 0.9);
    std::printf("%-9s %-22s frames %3d | median %6.1f ms = %.2fx  p90 %6.1f ms = %.2fx | face %3d band %3d | "
                "lines exact %5.1f %% | chars %6.2f %% | unread %3d | valid but wrong %d\n",
                set, path, frames, median, median / kFrameIntervalMs, p90, p90 / kFrameIntervalMs, faces, bands,
                100.0 * linesExact / std::max(1, linesTotal), 100.0 * static_cast<double>(charsRight) / static_cast<double>(std::max(1L, charsTotal)),
                unread, wrongButValid);
    std::printf("%-9s %-22s median ms: face %.1f, band %.1f, recognition %.1f", set, path, percentile(faceTimes, 0.5),
                percentile(bandTimes, 0.5), percentile(readTimes, 0.5));
    if (passes > 1) std::printf(" | times the fastest of %d passes", passes);
    std::printf("\n");
  }
};

bool pinToOneCore(int requested) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // Reads the cores this thread may use, so a mask set from outside, for example by taskset, is
  // respected: with cores 4 to 7 allowed, the default choice is 4. A negative request means to
  // choose.
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  int cpu = requested;
  if (cpu < 0) {
    for (int c = 0; c < CPU_SETSIZE; ++c) {
      if (CPU_ISSET(c, &allowed)) {
        cpu = c;
        break;
      }
    }
  }
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  // Threads started later inherit this mask, which is why main pins before it builds any
  // recogniser.
  if (sched_setaffinity(0, sizeof one, &one) != 0) return false;
  std::printf("pinned to cpu %d, one thread\n", cpu);
  return true;
}

void oneThread() {
  cv::setNumThreads(1);
  // Tesseract's OpenMP runtime, when it is loaded.
  using SetThreads = void (*)(int);
  // Looking the function up at run time avoids linking against OpenMP. When no such runtime is
  // loaded, dlsym returns null and the call is skipped.
  if (auto* set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"))) set(1);
}

// Where characters are lost on the way through the reader: finding the zone,
// fitting each line's grid, classifying its cells, decoding.
void printStages(devkit::MrzFrameSet set, const std::vector<devkit::MrzTestFrame>& frames,
                 const platform::MrzGlyphClassifier& classifier, const std::string& dump) {
  int index = -1;
  int noZone = 0, wrongLineCount = 0, undecoded = 0, decodedRight = 0, decodedWrong = 0;
  int linesSeen = 0, gridWrong = 0, gridRight = 0;
  long cellsRight = 0, cellsTotal = 0;
  for (const auto& frame : frames) {
    const cv::Mat grey = platform::greyMat(platform::matView(*devkit::mrzCutOut(frame)));
    // Raised before any continue, so the number in messages and file names is the frame's position
    // in the set, starting at 0.
    ++index;
    const auto zone = platform::findMrzZone(grey, classifier);
    if (!zone || zone->lines.size() != frame.truth.size()) {
      ++(zone ? wrongLineCount : noZone);
      // The cut-out with the candidate lines drawn in, for a look.
      if (!dump.empty()) {
        cv::Mat marked;
        cv::cvtColor(grey, marked, cv::COLOR_GRAY2BGR);
        // Candidates are searched for again, since the zone holds only the lines that were chosen.
        // In BGR order the candidate boxes are red, and the green dots mark the chosen lines.
        for (const auto& line : platform::findMrzLineCandidates(grey)) {
          cv::Point2f corners[4];
          line.box().points(corners);
          // The remainder joins corner 3 back to corner 0 and closes the box.
          for (int k = 0; k < 4; ++k) cv::line(marked, corners[k], corners[(k + 1) % 4], cv::Scalar(0, 0, 255), 1);
        }
        if (zone) {
          for (const auto& line : zone->lines) cv::circle(marked, line.centre, 4, cv::Scalar(0, 200, 0), cv::FILLED);
        }
        const std::string name = dump + "/stages-" + devkit::mrzFrameSetName(set) + "-" + std::to_string(index) + "-" +
                                 frame.format + (zone ? "-lines" : "-nozone") + ".png";
        (void)devkit::writeImage(platform::imageFromMat(marked), name);
      }
      continue;
    }
    // The three results exclude one another, and a single differing character in any line makes
    // the frame decoded wrong.
    if (!zone->text) ++undecoded;
    else if (zone->text->lines == frame.truth) ++decodedRight;
    else {
      ++decodedWrong;
      for (std::size_t l = 0; l < frame.truth.size(); ++l) {
        if (zone->text->lines[l] != frame.truth[l]) {
          std::fprintf(stderr, "wrong %s\n  truth %s\n  read  %s\n", frame.format.c_str(), frame.truth[l].c_str(),
                       zone->text->lines[l].c_str());
        }
      }
    }
    for (std::size_t l = 0; l < zone->lines.size(); ++l) {
      ++linesSeen;
      const auto read = platform::readMrzLine(grey, zone->lines[l], classifier);
      const auto& truth = frame.truth[l];
      // Cells are compared with the truth by position, so a grid with one cell too many or too few
      // is counted as wrong and its cells are not scored.
      if (!read || read->cells.size() != truth.size()) {
        std::fprintf(stderr, "grid %s %d line %zu: %d cells for %zu\n", frame.format.c_str(), index, l,
                     read ? read->cellCount : 0, truth.size());
        ++gridWrong;
        continue;
      }
      ++gridRight;
      if (!zone->text) {
        std::string best;
        // Takes the highest score in each cell, with no help from the decoder. The position of a
        // score is also the glyph's index in kMrzGlyphs, so both must keep the same order.
        for (const auto& cell : read->cells) best += platform::kMrzGlyphs[std::max_element(cell.begin(), cell.end()) - cell.begin()];
        std::fprintf(stderr, "unread %s %d\n  truth %s\n  read  %s\n", frame.format.c_str(), index, truth.c_str(), best.c_str());
      }
      for (std::size_t c = 0; c < truth.size(); ++c) {
        const auto& cell = read->cells[c];
        const auto best = std::max_element(cell.begin(), cell.end()) - cell.begin();
        cellsRight += platform::kMrzGlyphs[best] == truth[c];
        if (platform::kMrzGlyphs[best] != truth[c]) {
          const auto t = static_cast<std::size_t>(platform::mrzGlyphIndex(truth[c]));
          // Prints the winning score beside the score of the true glyph: close values mean a near
          // miss, distant ones a confident mistake.
          std::fprintf(stderr, "confuse %c->%c %.2f vs %.2f\n", truth[c], platform::kMrzGlyphs[best], cell[static_cast<std::size_t>(best)], cell[t]);
        }
        ++cellsTotal;
      }
    }
  }
  std::printf("%-9s stages: frames %zu | no zone %d, wrong line count %d | lines %d: grid wrong %d, right %d "
              "(cells classified right %.2f %%) | decoded right %d, wrong %d, not decoded %d\n",
              devkit::mrzFrameSetName(set), frames.size(), noZone, wrongLineCount, linesSeen, gridWrong, gridRight,
              100.0 * static_cast<double>(cellsRight) / static_cast<double>(std::max(1L, cellsTotal)), decodedRight,
              decodedWrong, undecoded);
}

}  // namespace

int main(int argc, char** argv) {
  int count = 60, cpu = -1, passes = 1;
  unsigned seed = 1;
  bool tesseract = true, stages = false;
  std::string dump;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that lacks its value fails the i + 1 test and falls through to the usage message
    // and exit code 2. The increment inside the branch steps over the value, so it is not parsed
    // as an option.
    if (arg == "--count" && i + 1 < argc) count = std::atoi(argv[++i]);
    else if (arg == "--seed" && i + 1 < argc) seed = static_cast<unsigned>(std::atoi(argv[++i]));
    else if (arg == "--cpu" && i + 1 < argc) cpu = std::atoi(argv[++i]);
    else if (arg == "--passes" && i + 1 < argc) passes = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--only-reader") tesseract = false;
    else if (arg == "--stages") stages = true;
    else if (arg == "--dump" && i + 1 < argc) dump = argv[++i];
    else {
      std::fprintf(stderr, "usage: %s [--count N] [--seed S] [--cpu C] [--passes P] [--only-reader] [--stages] [--dump DIR]\n", argv[0]);
      return 2;
    }
  }
  Log::setThreshold(LogLevel::release);
  // Nothing is measured without what the frames and recognisers are made of.
  const char* installDeps = "run tools/install-deps.sh";
  const struct {
    const char* what;
    std::filesystem::path path;
    const char* remedy;
  } needs[] = {{"OCR-B font (fonts-ocr-b)", platform::MrzGlyphClassifier::findFont(), installDeps},
               {"MRZ glyph network (share/ardenlume/mrz-glyph-net.yml.gz)", platform::MrzGlyphNet::find(),
                "build the target ardenlume-glyph-net"},
               {"LBP face cascade (opencv-data)", platform::LbpFaceDetector::findCascade({}), installDeps},
               {"Haar face cascade (opencv-data)", platform::HaarFaceDetector::findCascade({}), installDeps},
               {"holder portrait (opencv-doc)", devkit::facePhotoPath(), installDeps}};
  // An empty path means the lookup found nothing. The first missing item ends the run with its
  // remedy, before any time is spent on frames.
  for (const auto& need : needs) {
    if (need.path.empty()) {
      std::fprintf(stderr, "mrz_frame_bench: missing %s; %s\n", need.what, need.remedy);
      return 1;
    }
  }
  if (!pinToOneCore(cpu)) {
    std::fprintf(stderr, "mrz_frame_bench: could not pin to one core\n");
    return 1;
  }
  oneThread();

  // The zone reader has to stay first: the dump below writes images only for the path at the
  // front.
  std::vector<Path> paths = {{"zone reader + LBP", std::make_shared<platform::MrzLineReader>(platform::MrzGlyphClassifier::findFont()),
                              std::make_shared<platform::LbpFaceDetector>(platform::LbpFaceDetector::findCascade({}))}};
  if (tesseract) {
    paths.push_back({"Tesseract + Haar", std::make_shared<platform::TesseractTextRecognizer>(),
                     std::make_shared<platform::HaarFaceDetector>(platform::HaarFaceDetector::findCascade({}))});
  }
  bool anyRead = false;
  for (auto set : {devkit::MrzFrameSet::clean, devkit::MrzFrameSet::degraded, devkit::MrzFrameSet::hostile}) {
    // Generated once per set and shared by all paths, so their figures refer to identical images.
    const auto frames = devkit::mrzTestFrames(set, count, seed);
    if (stages) {
      printStages(set, frames, *platform::MrzGlyphClassifier::create(platform::MrzGlyphClassifier::findFont()), dump);
      continue;
    }
    for (const Path& path : paths) {
      // One warm-up frame: engines and references are built on first use.
      (void)runFrame(path, frames.front());
      std::vector<Outcome> outcomes;
      for (const auto& frame : frames) outcomes.push_back(runFrame(path, frame));
      // On a shared machine another process may take the core for a while:
      // further passes over the whole set keep each frame's fastest run.
      // Reads do not change from pass to pass.
      for (int pass = 1; pass < passes; ++pass) {
        for (std::size_t k = 0; k < frames.size(); ++k) {
          Outcome again = runFrame(path, frames[k]);
          // The whole outcome is replaced, so the step times still belong to the same run as the
          // total. For passes of 21, 18 and 19 ms, the 18 ms run is kept with its own face, band
          // and recognition times.
          if (again.milliseconds < outcomes[k].milliseconds) {
            again.lines = outcomes[k].lines;
            outcomes[k] = std::move(again);
          }
        }
      }
      Tally tally;
      tally.passes = passes;
      int index = 0;
      for (const auto& frame : frames) {
        const Outcome& outcome = outcomes[static_cast<std::size_t>(index)];
        tally.add(outcome, frame);
        // The cut-outs of frames not read exactly, for a look.
        if (!dump.empty() && outcome.lines != frame.truth && path.text == paths.front().text) {
          const std::string name = dump + "/" + devkit::mrzFrameSetName(set) + "-" + std::to_string(index) + "-" +
                                   frame.format + (outcome.face ? "" : "-noface") + (outcome.band ? "" : "-noband") + ".png";
          (void)devkit::writeImage(devkit::mrzCutOut(frame), name);
          std::fprintf(stderr, "%s\n", name.c_str());
          for (std::size_t l = 0; l < frame.truth.size(); ++l) {
            std::fprintf(stderr, "  truth %s\n  read  %s\n", frame.truth[l].c_str(),
                         l < outcome.lines.size() ? outcome.lines[l].c_str() : "-");
          }
        }
        ++index;
      }
      tally.print(devkit::mrzFrameSetName(set), path.name);
      // One exact line in any set by any path is enough. A run without any ends with an error
      // code, so a broken set-up is not mistaken for a slow one; with --stages no tally exists and
      // the test is skipped.
      anyRead = anyRead || tally.linesExact > 0;
    }
  }
  if (!anyRead && !stages) {
    std::fprintf(stderr, "mrz_frame_bench: no zone was read at all\n");
    return 1;
  }
  return 0;
}
