/*
 * Draws random but repeatable test pictures of documents with a machine-readable zone, each paired
 * with the text that was printed. For one frame, a single generator seeded from set, index and
 * seed first composes the zone lines, then feeds the page drawing, the placement in a portrait
 * frame and the final damage to the picture. All steps share that generator in a fixed order, so
 * adding, removing or moving one draw changes what follows it in the frame. The severity of each
 * step comes from one table of ranges per set, and the cut-out rectangle ties placement, damage
 * and the later crop together.
 */
#include "devkit/synthetic_mrz_frames.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <opencv2/freetype.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "devkit/synthetic_document.hpp"
#include "platform/image_crop.hpp"
#include "passport/mrz_key.hpp"
#include "platform/opencv_image.hpp"

namespace ardenlume::devkit {
namespace {

// Character pitch at nominal size. 44 characters take 111.76 mm, which leaves 6.62 mm on each side
// of a 125 mm page.
constexpr double kPitchMm = 2.54;
// The MRZ screen's cut-out in a portrait 1080 x 1920 frame.
const cv::Rect kCutOut(140, 678, 800, 563);

// One document format: page size, then the number of zone lines and the characters in each.
// zoneLines must return exactly this many lines of this length, since drawDocument indexes and
// centres them by these fields.
struct Shape {
  const char* format;
  double widthMm, heightMm;
  int lines, length;
};
// The position here decides which frame index gets which format, so reordering changes existing
// frames. zoneLines also branches on the values: the text "TD1", a leading 'M', and length 44
// against 36.
const std::array<Shape, 5> kShapes = {{{"TD3", 125, 88, 2, 44},
                                       {"TD1", 85.6, 54, 3, 30},
                                       {"TD2", 105, 74, 2, 36},
                                       {"MRV-A", 120, 80, 2, 44},
                                       {"MRV-B", 105, 74, 2, 36}}};

std::string check(const std::string& s) { return std::to_string(mrzCheckDigit(s)); }

// Makes a zone field of exactly n characters: blanks become '<', short text is padded and long
// text cut. A double blank thus becomes the separator between surname and given names: fill("NG
// WEI", 10) gives "NG<<WEI<<<".
std::string fill(std::string s, std::size_t n) {
  for (char& c : s) {
    if (c == ' ') c = '<';
  }
  s.resize(n, '<');
  return s.substr(0, n);
}

// The upper bound of uniform is exclusive, so the index stays in range; the list must not be
// empty.
std::string pick(cv::RNG& rng, const std::vector<std::string>& from) {
  return from[static_cast<std::size_t>(rng.uniform(0, static_cast<int>(from.size())))];
}

std::string randomText(cv::RNG& rng, const char* alphabet, int n) {
  const std::string a(alphabet);
  std::string out;
  for (int i = 0; i < n; ++i) out += a[static_cast<std::size_t>(rng.uniform(0, static_cast<int>(a.size())))];
  return out;
}

// Six digits and the terminator fill the buffer exactly. Days stop at 28 so that the date exists
// in every month.
std::string date(cv::RNG& rng) {
  char buffer[7];
  std::snprintf(buffer, sizeof buffer, "%02d%02d%02d", rng.uniform(0, 100), rng.uniform(1, 13), rng.uniform(1, 29));
  return buffer;
}

// A random holder's zone in the given format, check digits computed.
std::vector<std::string> zoneLines(const Shape& shape, cv::RNG& rng) {
  // The longest pairing, SCHWARZENEGGER with ELIZABETH ANNE, is 14 + 2 + 14 = 30 characters and
  // just fits the shortest name field. A longer entry would be cut in the TD1 format.
  const std::vector<std::string> surnames = {"ERIKSSON", "OKONKWO", "VAN DER BERG", "MUELLER", "AL MANSOURI",
                                             "GARCIA LOPEZ", "NG", "KOWALSKA", "O BRIEN", "SCHWARZENEGGER"};
  const std::vector<std::string> given = {"ANNA MARIA", "JOHN", "WEI", "FATIMA", "JEAN PIERRE", "Q", "ELIZABETH ANNE"};
  // States go into the lines without passing through fill, so each entry must already be three
  // characters, as "D<<" is.
  const std::vector<std::string> states = {"UTO", "D<<", "GBR", "QAT", "NLD", "FRA", "ARE", "USA", "IND", "ZAF"};
  const std::string state = pick(rng, states), nation = pick(rng, states);
  // Gives 7 to 9 characters, so fill below pads the number but never cuts it.
  const std::string number = randomText(rng, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", rng.uniform(7, 10));
  const std::string num9 = fill(number, 9);
  const std::string birth = date(rng), expiry = date(rng);
  const std::string sex(1, "MFX<"[rng.uniform(0, 4)]);
  const std::string name = pick(rng, surnames) + "  " + pick(rng, given);
  const std::string format = shape.format;
  if (format == "TD1") {
    const std::string optional = fill(rng.uniform(0, 2) ? randomText(rng, "0123456789", 6) : "", 15);
    // 9 + 1 + 15 = 25 characters; the two-character code and the state bring the first line to 30.
    const std::string upper = num9 + check(num9) + optional;
    const std::string optional2 = fill("", 11);
    const std::string middle = birth + check(birth) + sex + expiry + check(expiry) + nation + optional2;
    // The composite digit covers the number, dates and optional fields with their own check
    // digits, but leaves out sex and nationality. It therefore can't be computed from the middle
    // line as it stands.
    const std::string composite = upper + birth + check(birth) + expiry + check(expiry) + optional2;
    return {"I" + std::string(rng.uniform(0, 2) ? "D" : "<") + state + upper, middle + check(composite), fill(name, 30)};
  }
  const bool visa = format.front() == 'M';
  const std::size_t length = static_cast<std::size_t>(shape.length);
  const std::string code = visa ? "V<" : (length == 44 ? "P<" : "I<");
  // Code and state take five characters, and the name field gets the rest: 39 of 44 or 31 of 36.
  const std::string upper = code + state + fill(name, length - 5);
  // These fields come to 28 characters in each two-line format; the branches below differ only in
  // what follows them.
  std::string lower = num9 + check(num9) + nation + birth + check(birth) + sex + expiry + check(expiry);
  // Visas carry no composite digit. Six random characters follow the common part, and fill pads
  // the line from 34 to 36 or 44.
  if (visa) return {upper, fill(lower + randomText(rng, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789<", 6), length)};
  if (length == 44) {
    const std::string optional = fill(rng.uniform(0, 2) ? randomText(rng, "0123456789ABCDEF", 9) : "", 14);
    // An empty optional field may show either a filler or a zero as its check digit, so both forms
    // occur in the test data.
    const std::string digit = optional == fill("", 14) ? (rng.uniform(0, 2) ? "<" : "0") : check(optional);
    lower += optional + digit;
    // The three slices are number, birth date and expiry onwards, each with its check digits. They
    // skip nationality at 10 to 12 and sex at 20. The line has 43 characters here and the
    // composite digit completes 44.
    return {upper, lower + check(lower.substr(0, 10) + lower.substr(13, 7) + lower.substr(21, 22))};
  }
  lower += fill("", 7);
  // The same slices as above, but the last one ends after the seven fillers: 28 + 7 = 35
  // characters, and the digit makes 36.
  return {upper, lower + check(lower.substr(0, 10) + lower.substr(13, 7) + lower.substr(21, 14))};
}

// Loads the font once, on first use, and shares it between all pages. The pointer is null when
// neither file can be loaded, which drawDocument has to test.
const cv::Ptr<cv::freetype::FreeType2>& zoneFont() {
  // The "sharp" cut of OCR-B: not the outlines the reader draws its references from.
  static const cv::Ptr<cv::freetype::FreeType2> font = [] {
    cv::Ptr<cv::freetype::FreeType2> f;
    for (const char* path : {"/usr/share/fonts/opentype/ocr-b/OCRBS.otf", "/usr/share/fonts/opentype/ocr-b/OCRB.otf"}) {
      try {
        f = cv::freetype::createFreeType2();
        f->loadFontData(path, 0);
        return f;
      } catch (const cv::Exception&) {
        // Drops the object whose load failed; otherwise the function could return a non-null font
        // with no outlines in it.
        f.release();
      }
    }
    return f;
  }();
  return font;
}

// Security print: fine coloured waves over the area.
void waves(cv::Mat& page, cv::Rect area, const cv::Scalar& colour, double ppm, cv::RNG& rng) {
  const double phase = rng.uniform(0.0, 6.0);
  // Thirty sine curves spread evenly over the height of the area, each shifted by 0.6 radians
  // against the one before. Amplitude is 1.1 mm and one period is 2 * pi * 9, about 57 mm, so the
  // pattern scales with the resolution.
  for (int k = 0; k < 30; ++k) {
    std::vector<cv::Point> wave;
    for (int x = area.x; x < area.x + area.width; x += 2) {
      const double t = (x - area.x) / (9.0 * ppm);
      const double y = area.y + (k + 0.5) * area.height / 30.0 + 1.1 * ppm * std::sin(t + k * 0.6 + phase);
      wave.emplace_back(x, static_cast<int>(std::lround(y)));
    }
    cv::polylines(page, wave, false, colour, 1, cv::LINE_AA);
  }
}

// The ranges from which one frame's damage is drawn. Where only an upper limit is given, the lower
// one sits at the point of use: mrzTestFrame starts blur at 0.3 and noise at 0.5, so those limits
// should stay above these values. Turn and tilt apply in both directions.
struct Spoil {
  double ppmLow, ppmHigh;        // resolution the page is drawn at
  double fillLow, fillHigh;      // page width over cut-out width
  double turn, tilt;             // largest rotation and tilt, degrees
  double blurHigh, motionHigh;   // largest blur sigma and motion-blur length (px)
  double noiseHigh;              // largest sensor noise
  int jpegLow;                   // lowest JPEG quality (100: none)
  double weightLow, weightHigh;  // stroke weight change, in pixels at the drawn size
  bool glare, busyPrint, edges;
};

// The initialisers are positional and must follow the field order of Spoil. A value outside the
// enumeration gets the clean ranges.
Spoil spoilOf(MrzFrameSet set) {
  switch (set) {
    case MrzFrameSet::clean: return {9, 11, 0.9, 0.97, 2, 4, 0.7, 0, 2, 100, 0, 0.5, false, false, false};
    case MrzFrameSet::degraded: return {6, 9, 0.85, 0.97, 5, 15, 1.3, 5, 5, 55, -1, 1.5, false, true, false};
    case MrzFrameSet::hostile: return {3.5, 6, 0.7, 0.97, 6, 18, 1.6, 6, 6, 40, -1, 2, true, true, true};
  }
  return spoilOf(MrzFrameSet::clean);
}

cv::Mat drawDocument(const Shape& shape, const std::vector<std::string>& lines, double ppm, const Spoil& spoil,
                     cv::RNG& rng) {
  const cv::Size size(static_cast<int>(std::lround(shape.widthMm * ppm)), static_cast<int>(std::lround(shape.heightMm * ppm)));
  const cv::Scalar paper(rng.uniform(215, 245), rng.uniform(220, 248), rng.uniform(215, 245));
  cv::Mat page(size, CV_8UC3, paper);
  // Height reserved for the zone: 12.7 mm for two lines and 17.3 mm for three. With the widest
  // line gap, the first baseline of three lines lies 2 + 2 * 5.2 = 12.4 mm above the bottom edge,
  // which leaves room for the glyphs.
  const double zoneHeight = (static_cast<double>(shape.lines) * 4.6 + 3.5) * ppm;
  const int zoneTop = size.height - static_cast<int>(zoneHeight);
  const cv::Scalar printColour(rng.uniform(150, 210), rng.uniform(160, 215), rng.uniform(150, 210));
  // Busy print runs on beneath the zone; otherwise the waves stop above it and the zone lies on
  // plain paper.
  waves(page, cv::Rect(0, 0, size.width, spoil.busyPrint ? size.height : zoneTop), printColour, ppm, rng);
  // Holder photo and some printed fields.
  const cv::Rect photoArea(static_cast<int>(4 * ppm), static_cast<int>(0.18 * size.height),
                           static_cast<int>(0.26 * size.width), static_cast<int>(0.33 * size.width));
  // Cuts the photo box off 2 mm above the zone. On the 54 mm card the box would otherwise reach
  // down into the zone; the portrait is then squeezed to fit, as the resize doesn't keep its
  // proportions.
  const cv::Rect photo = photoArea & cv::Rect(0, 0, size.width, std::max(1, zoneTop - static_cast<int>(2 * ppm)));
  if (photo.area() > 0) {
    DocumentHolder holder;
    const auto portrait = renderPassportPage(holder, ppm);
    // The portrait from the passport page generator: its photo box.
    const cv::Mat source = platform::matView(*portrait)(cv::Rect(static_cast<int>(5 * ppm), static_cast<int>(17 * ppm),
                                                                 static_cast<int>(32 * ppm), static_cast<int>(40 * ppm)));
    cv::Mat scaled;
    cv::resize(source, scaled, photo.size(), 0, 0, cv::INTER_AREA);
    scaled.copyTo(page(photo));
  }
  const auto& font = zoneFont();
  // With no font the page is returned without printed fields or zone, although the frame's truth
  // still lists the lines.
  if (!font) return page;
  for (int row = 0; row < 5; ++row) {
    const int y = static_cast<int>((0.22 + 0.1 * row) * size.height);
    // Short pages get fewer rows if need be, so that no printed field comes within 3 mm of the
    // zone area.
    if (y > zoneTop - 3 * ppm) break;
    font->putText(page, randomText(rng, "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789", rng.uniform(6, 16)),
                  cv::Point(static_cast<int>(0.36 * size.width), y), static_cast<int>(3.2 * ppm), cv::Scalar(60, 40, 30),
                  -1, cv::LINE_AA, true);
  }
  // Drawn before the zone so that its ink ends up on top. The band is 0.8 mm high and the last
  // baseline lies 2 mm above the bottom edge, so they come close without touching.
  if (spoil.edges) {
    // A laminate edge and a coloured band close above and below the zone.
    cv::line(page, {0, zoneTop - static_cast<int>(1.2 * ppm)}, {size.width, zoneTop - static_cast<int>(1.2 * ppm)},
             cv::Scalar(90, 90, 90), std::max(1, static_cast<int>(0.3 * ppm)), cv::LINE_AA);
    cv::rectangle(page, cv::Rect(0, size.height - static_cast<int>(0.8 * ppm), size.width, static_cast<int>(0.8 * ppm)),
                  cv::Scalar(120, 70, 40), cv::FILLED);
  }

  // The zone: ink drawn into a mask first, so that stroke weight and dot gain
  // can be changed before it is laid on the paper.
  cv::Mat colourMask(size, CV_8UC3, cv::Scalar::all(0));  // the font renderer draws in colour only
  // Pitch, line gap and glyph size vary once per page, not per character, so the zone stays
  // regular. Even at 1.03 times the pitch, 44 characters take about 115 mm and fit the 120 mm
  // page.
  const double pitch = kPitchMm * ppm * rng.uniform(0.97, 1.03);
  const double lineGap = rng.uniform(4.0, 5.2) * ppm;
  const double glyphSize = pitch * rng.uniform(0.95, 1.08) / 0.75;
  const double left = (shape.widthMm * ppm - pitch * shape.length) / 2;
  const double firstBaseline = size.height - 2.0 * ppm - lineGap * (shape.lines - 1);
  for (int l = 0; l < shape.lines; ++l) {
    const auto& line = lines[static_cast<std::size_t>(l)];
    // Characters are placed one by one because the pitch is fixed here, not by the font's advance
    // widths. Each position is rounded from i * pitch, so rounding errors don't add up along the
    // line.
    for (std::size_t i = 0; i < line.size(); ++i) {
      const cv::Point at(static_cast<int>(std::lround(left + static_cast<double>(i) * pitch)),
                         static_cast<int>(std::lround(firstBaseline + l * lineGap)));
      font->putText(colourMask, std::string(1, line[i]), at, static_cast<int>(std::lround(glyphSize)),
                    cv::Scalar::all(255), -1, cv::LINE_AA, true);
    }
  }
  cv::Mat mask;
  cv::cvtColor(colourMask, mask, cv::COLOR_BGR2GRAY);
  // Scales the change with the resolution. At 10 pixels per millimetre a draw of 0.5 gives 1.0,
  // hence a radius of 1 and a 3 x 3 kernel; a draw of 0.2 gives 0.4, which is under the threshold
  // and leaves the strokes alone.
  const double weight = rng.uniform(spoil.weightLow, spoil.weightHigh) * ppm / 10.0 * 2;
  if (std::abs(weight) >= 0.5) {
    const int r = static_cast<int>(std::lround(std::abs(weight)));
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * r + 1, 2 * r + 1));
    if (weight > 0) cv::dilate(mask, mask, kernel);
    else cv::erode(mask, mask, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2, 2)));
  }
  const cv::Vec3d ink(rng.uniform(10, 50), rng.uniform(10, 45), rng.uniform(10, 45));
  for (int y = 0; y < size.height; ++y) {
    const uchar* m = mask.ptr<uchar>(y);
    auto* p = page.ptr<cv::Vec3b>(y);
    for (int x = 0; x < size.width; ++x) {
      if (m[x] == 0) continue;
      // The mask serves as opacity, so smoothed glyph edges blend into the paper and its print. A
      // mask value of 128 over paper 230 with ink 30 gives about 130.
      const double a = m[x] / 255.0;
      for (int c = 0; c < 3; ++c) p[x][c] = cv::saturate_cast<uchar>(p[x][c] * (1 - a) + ink[c] * a);
    }
  }
  return page;
}

// Damages the placed frame in capture order: motion blur, then light, then compression. The first
// two touch only the cut-out and write through a view into the frame; JPEG is applied to the whole
// frame.
void spoilFrame(cv::Mat& frame, const Spoil& spoil, cv::RNG& rng) {
  // The tiny addition keeps the range from being empty when motionHigh is 0. The result then stays
  // far below 1.5, so such a set gets no motion blur.
  const double motion = rng.uniform(0.0, spoil.motionHigh + 1e-9);
  if (motion >= 1.5) {
    // Forces an odd size so that the kernel has a middle pixel: 4 becomes 5, and t below runs from
    // -2 to 2 around it.
    const int n = static_cast<int>(std::lround(motion)) | 1;
    cv::Mat kernel = cv::Mat::zeros(n, n, CV_32F);
    const double a = rng.uniform(0.0, 3.14159);
    for (int k = 0; k < n; ++k) {
      const double t = k - n / 2.0 + 0.5;
      kernel.at<float>(std::clamp(static_cast<int>(std::lround(n / 2.0 - 0.5 + t * std::sin(a))), 0, n - 1),
                       std::clamp(static_cast<int>(std::lround(n / 2.0 - 0.5 + t * std::cos(a))), 0, n - 1)) = 1;
    }
    // Neighbouring steps may round to the same cell, so the kernel is divided by its actual sum,
    // not by n, to keep the brightness unchanged.
    kernel /= cv::sum(kernel)[0];
    cv::Mat roi = frame(kCutOut);
    cv::filter2D(roi, roi, -1, kernel);
  }
  // Sets without glare get uneven light in about one frame of three, and with spot at 0 only the
  // shading applies.
  if (spoil.glare || rng.uniform(0, 3) == 0) {
    // Uneven light: a darker side, and for glare a bright soft spot.
    cv::Mat roi = frame(kCutOut);
    const double dark = rng.uniform(0.6, 0.95);
    const double spot = spoil.glare ? rng.uniform(60.0, 140.0) : 0.0;
    const cv::Point2d centre(rng.uniform(0, roi.cols), rng.uniform(0, roi.rows));
    const double radius = rng.uniform(60.0, 160.0);
    for (int y = 0; y < roi.rows; ++y) {
      auto* p = roi.ptr<cv::Vec3b>(y);
      for (int x = 0; x < roi.cols; ++x) {
        // Brightness rises from dark at the left edge to almost full at the right: with 0.6 it is
        // 0.8 in the middle. The spot adds its full value at its centre and about 37 % of it one
        // radius away.
        const double shade = dark + (1 - dark) * x / roi.cols;
        const double d2 = ((x - centre.x) * (x - centre.x) + (y - centre.y) * (y - centre.y)) / (radius * radius);
        const double add = spot * std::exp(-d2);
        for (int c = 0; c < 3; ++c) p[x][c] = cv::saturate_cast<uchar>(p[x][c] * shade + add);
      }
    }
  }
  // The upper bound is exclusive, so quality reaches 100 at most, and 100 skips compression. A
  // jpegLow of 100 therefore turns it off.
  const int quality = rng.uniform(spoil.jpegLow, 101);
  if (quality < 100) {
    std::vector<uchar> bytes;
    cv::imencode(".jpg", frame, bytes, {cv::IMWRITE_JPEG_QUALITY, quality});
    frame = cv::imdecode(bytes, cv::IMREAD_COLOR);
  }
}

}  // namespace

const char* mrzFrameSetName(MrzFrameSet set) {
  switch (set) {
    case MrzFrameSet::clean: return "clean";
    case MrzFrameSet::degraded: return "degraded";
    case MrzFrameSet::hostile: return "hostile";
  }
  return "";
}

MrzTestFrame mrzTestFrame(MrzFrameSet set, int index, unsigned seed) {
  const Spoil spoil = spoilOf(set);
  // The same set, index and seed give the same generator state, so a single frame can be redrawn
  // without its predecessors. Unsigned arithmetic wraps around without error for large seeds.
  cv::RNG rng(seed * 1000003u + static_cast<unsigned>(index) * 7919u + static_cast<unsigned>(set) * 101u);
  const Shape& shape = kShapes[static_cast<std::size_t>(index) % kShapes.size()];
  MrzTestFrame frame;
  frame.format = shape.format;
  frame.truth = zoneLines(shape, rng);
  const double ppm = rng.uniform(spoil.ppmLow, spoil.ppmHigh);
  const cv::Mat page = drawDocument(shape, frame.truth, ppm, spoil, rng);
  frame.pageFill = rng.uniform(spoil.fillLow, spoil.fillHigh);
  FramePlacement placement;
  placement.frameWidth = 1080;
  placement.frameHeight = 1920;
  // The page is scaled to the cut-out, whatever resolution it was drawn at: a fill of 0.9 gives
  // 720 of 800 pixels. The drawing resolution thus decides how much detail survives, not how large
  // the page appears.
  placement.documentWidth = frame.pageFill * kCutOut.width;
  // Aims at the middle of the cut-out, up to 10 pixels off, as a fraction of the frame: (140 +
  // 400) / 1080 = 0.5.
  placement.centreX = (kCutOut.x + kCutOut.width / 2.0 + rng.uniform(-10.0, 10.0)) / placement.frameWidth;
  placement.centreY = (kCutOut.y + kCutOut.height / 2.0 + rng.uniform(-10.0, 10.0)) / placement.frameHeight;
  placement.rotationDegrees = rng.uniform(-spoil.turn, spoil.turn);
  placement.tiltDegrees = rng.uniform(-spoil.tilt, spoil.tilt);
  placement.seed = static_cast<unsigned>(rng.uniform(1, 1 << 20));
  placement.blurSigma = rng.uniform(0.3, spoil.blurHigh);
  placement.noise = rng.uniform(0.5, spoil.noiseHigh);
  const auto placed = placeInFrame(platform::imageFromMat(page), placement);
  // Works on a copy, so that the damage isn't written into the image held by placed.
  cv::Mat pixels = platform::matView(*placed.image).clone();
  spoilFrame(pixels, spoil, rng);
  frame.frame = platform::imageFromMat(pixels);
  frame.cutOutX = kCutOut.x;
  frame.cutOutY = kCutOut.y;
  frame.cutOutWidth = kCutOut.width;
  frame.cutOutHeight = kCutOut.height;
  return frame;
}

platform::ImagePtr mrzCutOut(const MrzTestFrame& frame) {
  return platform::cropped(frame.frame, {static_cast<double>(frame.cutOutX), static_cast<double>(frame.cutOutY),
                                         static_cast<double>(frame.cutOutWidth), static_cast<double>(frame.cutOutHeight)});
}

// A frame depends on its index and not on the count, so a longer run begins with the same frames
// as a shorter one. A count of zero or less gives an empty list.
std::vector<MrzTestFrame> mrzTestFrames(MrzFrameSet set, int count, unsigned seed) {
  std::vector<MrzTestFrame> out;
  for (int i = 0; i < count; ++i) out.push_back(mrzTestFrame(set, i, seed));
  return out;
}

}  // namespace ardenlume::devkit
