/*
 * Paints a passport page or either side of an identity card from a DocumentHolder, then sets such
 * an image into a camera-like frame. Layout is given in millimetres and multiplied by `ppm`, the
 * pixels per millimetre, where it is drawn. Printed fields and machine-readable lines come from
 * the same holder, and all text goes through one shared painter. placeInFrame projects the
 * document's corners, warps its colour and alpha alike and returns the frame with the corner
 * outline. A missing font or photo gives plainer drawing, not a failure, and the random parts
 * depend on the placement's seed alone.
 */
#include "devkit/synthetic_document.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <opencv2/freetype.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "passport/mrz_key.hpp"
#include "platform/opencv_image.hpp"

namespace ardenlume::devkit {
namespace fs = std::filesystem;
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMrzPitchMm = 2.54;  // 10 characters per inch

// Colours are in OpenCV's blue, green, red order.
const cv::Scalar kInk(40, 30, 25);
const cv::Scalar kLabelInk(120, 90, 70);

// ---- text ----

class TextPainter {
 public:
  TextPainter() {
    ocrb_ = load(ocrbFontPath());
    const fs::path sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    labels_ = load(sans);
    // Labels fall back to the OCR font; if that is missing too, both stay null and `text` uses
    // OpenCV's built-in font.
    if (!labels_) labels_ = ocrb_;
  }

  // Text with its baseline at `baseline`, glyphs about `height` pixels tall.
  void text(cv::Mat& bgr, const std::string& s, cv::Point2d baseline, double height, const cv::Scalar& colour,
            bool ocr) const {
    const auto& font = ocr ? ocrb_ : labels_;
    const cv::Point org(static_cast<int>(std::lround(baseline.x)), static_cast<int>(std::lround(baseline.y)));
    if (font) {
      // The font size is larger than the glyphs it yields, hence the division: glyphs of 30 pixels
      // ask for size 40. The final `true` makes `org` the baseline instead of the top of the text.
      font->putText(bgr, s, org, static_cast<int>(std::lround(height / 0.75)), colour, -1, cv::LINE_AA, true);
    } else {
      // The built-in font takes a scale, not a size in pixels: a height of 44 gives 2.0.
      cv::putText(bgr, s, org, cv::FONT_HERSHEY_SIMPLEX, height / 22.0, colour, 2, cv::LINE_AA);
    }
  }

  // Machine-readable-zone characters on the fixed pitch.
  void mrzLine(cv::Mat& bgr, const std::string& line, cv::Point2d start, double pitch) const {
    // Characters are placed one by one, so the font's own advance widths play no part. Each
    // position is computed from `start` and rounded separately, so errors do not add up: a pitch
    // of 25.4 puts them at offsets 0, 25, 51 and 76 from a whole-pixel start.
    for (std::size_t i = 0; i < line.size(); ++i) {
      text(bgr, std::string(1, line[i]), {start.x + static_cast<double>(i) * pitch, start.y}, pitch * 1.06,
           cv::Scalar(20, 20, 20), true);
    }
  }

 private:
  // Null means the font is absent or unreadable, which callers treat as a cue to fall back.
  static std::shared_ptr<cv::freetype::FreeType2> load(const fs::path& path) {
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec)) return nullptr;
    try {
      auto font = cv::freetype::createFreeType2();
      font->loadFontData(path.string(), 0);
      // The deleter frees nothing itself; it holds a copy of OpenCV's pointer, which keeps the
      // font alive until the last shared_ptr is gone.
      return std::shared_ptr<cv::freetype::FreeType2>(font.get(), [keep = font](auto*) {});
    } catch (const cv::Exception&) {
      return nullptr;
    }
  }

  std::shared_ptr<cv::freetype::FreeType2> ocrb_;
  std::shared_ptr<cv::freetype::FreeType2> labels_;
};

// Built on first use and then shared, so the font files are loaded once per process.
const TextPainter& painter() {
  static const TextPainter instance;
  return instance;
}

// ---- fields ----

char checkDigit(const std::string& field) { return static_cast<char>('0' + ardenlume::mrzCheckDigit(field)); }

// Makes a field of exactly `length` characters: separators become fillers, short text is filled up
// and long text is cut. "AB-12 3" at length 9 gives "AB<12<3<<". Other characters, lower case
// included, pass unchanged.
std::string padded(std::string text, std::size_t length) {
  for (char& c : text) {
    if (c == ' ' || c == '-' || c == ',') c = '<';
  }
  text.resize(length, '<');
  return text.substr(0, length);
}

// The double filler parts surname from given names, while single ones part words within them:
// "SMITH-JONES" and "ANN" start the field as "SMITH<JONES<<ANN". An overlong name loses its end,
// so given names go first.
std::string nameField(const DocumentHolder& holder, std::size_t length) {
  return padded(holder.surname + "<<" + holder.givenNames, length);
}

// "740812" becomes "12 AUG 1974". The century turns at 40, for expiry dates too: 40 reads as 2040
// and 41 as 1941. Text that is not six characters long is returned as it stands.
std::string printedDate(const std::string& yymmdd) {
  static const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  if (yymmdd.size() != 6) return yymmdd;
  const int yy = std::atoi(yymmdd.substr(0, 2).c_str());
  // The clamp keeps the table index within 0 to 11; month "00" or letters print as JAN.
  const int mm = std::clamp(std::atoi(yymmdd.substr(2, 2).c_str()), 1, 12);
  return yymmdd.substr(4, 2) + " " + months[mm - 1] + " " + std::to_string(yy > 40 ? 1900 + yy : 2000 + yy);
}

// ---- drawing ----

cv::Mat holderPhoto(cv::Size size) {
  cv::Mat photo;
  const fs::path path = facePhotoPath();
  if (!path.empty()) {
    try {
      photo = cv::imread(path.string(), cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
    }
  }
  // Covers no path, an unreadable file and a decoder error alike: a flat grey panel takes the
  // photo's place.
  if (photo.empty()) return cv::Mat(size, CV_8UC3, cv::Scalar(175, 175, 175));
  // Centre crop to the photo's proportions.
  const double aspect = static_cast<double>(size.width) / size.height;
  cv::Rect crop(0, 0, photo.cols, photo.rows);
  // A photo wider than the target loses its sides, otherwise its top and bottom. For a 320 x 400
  // target (aspect 0.8), a 512 x 512 photo is cropped to 409 columns starting at column 51.
  if (static_cast<double>(photo.cols) / photo.rows > aspect) {
    crop.width = static_cast<int>(photo.rows * aspect);
    crop.x = (photo.cols - crop.width) / 2;
  } else {
    crop.height = static_cast<int>(photo.cols / aspect);
    crop.y = (photo.rows - crop.height) / 2;
  }
  cv::Mat out;
  cv::resize(photo(crop), out, size, 0, 0, cv::INTER_AREA);
  return out;
}

// Fine security-print waves over a pale background.
void guilloche(cv::Mat& bgr, cv::Rect area, const cv::Scalar& base, const cv::Scalar& line, double ppm) {
  bgr(area).setTo(base);
  for (int k = 0; k < 28; ++k) {
    std::vector<cv::Point> wave;
    for (int x = area.x; x < area.x + area.width; x += 3) {
      const double t = (x - area.x) / (12.0 * ppm);
      // Two sines of different period, with a phase that shifts from wave to wave, vary the
      // spacing without letting lines cross: on a 54 mm high card they lie 1.93 mm apart and
      // neighbours drift by at most about 1.1 mm. The outermost waves can swing past `area` by a
      // fraction of a millimetre.
      const double y = area.y + (k + 0.5) * area.height / 28.0 + 0.9 * ppm * std::sin(t + k * 0.7) +
                       0.5 * ppm * std::sin(2.3 * t - k);
      wave.emplace_back(x, static_cast<int>(std::lround(y)));
    }
    cv::polylines(bgr, wave, false, line, 1, cv::LINE_AA);
  }
}

// `yMm` is the label's baseline, and the value's lies 3.6 mm below. With rows 6 mm apart, the next
// label's baseline is 2.4 mm under the value's, which leaves room for its 1.5 mm letters.
void field(cv::Mat& bgr, double ppm, double xMm, double yMm, const std::string& label, const std::string& value) {
  const TextPainter& p = painter();
  p.text(bgr, label, {xMm * ppm, yMm * ppm}, 1.5 * ppm, kLabelInk, false);
  p.text(bgr, value, {xMm * ppm, (yMm + 3.6) * ppm}, 2.5 * ppm, kInk, true);
}

// Returns a BGRA copy whose alpha is zero outside the rounded outline. The mask is a cross of two
// rectangles with a disc filling each corner; the colours beneath stay as painted.
cv::Mat withRoundedCorners(const cv::Mat& bgr, double radius) {
  cv::Mat mask(bgr.size(), CV_8UC1, cv::Scalar(0));
  const int r = static_cast<int>(std::lround(radius));
  const int w = bgr.cols, h = bgr.rows;
  cv::rectangle(mask, cv::Rect(r, 0, w - 2 * r, h), cv::Scalar(255), cv::FILLED);
  cv::rectangle(mask, cv::Rect(0, r, w, h - 2 * r), cv::Scalar(255), cv::FILLED);
  for (const cv::Point c : {cv::Point(r, r), cv::Point(w - 1 - r, r), cv::Point(w - 1 - r, h - 1 - r), cv::Point(r, h - 1 - r)}) {
    cv::circle(mask, c, r, cv::Scalar(255), cv::FILLED, cv::LINE_AA);
  }
  cv::Mat bgra;
  cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
  cv::Mat channels[4];
  cv::split(bgra, channels);
  channels[3] = mask;
  cv::merge(channels, 4, bgra);
  return bgra;
}

cv::Mat cardBase(double ppm, const cv::Scalar& base, const cv::Scalar& line, const std::string& title) {
  const cv::Size size(static_cast<int>(std::lround(85.6 * ppm)), static_cast<int>(std::lround(54.0 * ppm)));
  cv::Mat card(size, CV_8UC3);
  // Must come first, since it fills the whole card before the title band and text go on top.
  guilloche(card, cv::Rect(0, 0, size.width, size.height), base, line, ppm);
  cv::rectangle(card, cv::Rect(0, 0, size.width, static_cast<int>(8 * ppm)), cv::Scalar(140, 90, 40), cv::FILLED);
  painter().text(card, title, {4 * ppm, 5.6 * ppm}, 3.0 * ppm, cv::Scalar(250, 250, 250), false);
  return card;
}

// ---- frame ----

cv::Mat background(cv::Size full, unsigned seed) {
  // Drawn at a quarter of the size: the texture is soft anyway.
  const cv::Size size((full.width + 3) / 4, (full.height + 3) / 4);
  // One generator supplies the texture, tint and grain in turn, so changing the order or number of
  // draws changes the background for every seed.
  cv::RNG rng(seed);
  cv::Mat coarse(9, 16, CV_32FC1);
  rng.fill(coarse, cv::RNG::UNIFORM, 0.0, 1.0);
  cv::Mat smooth;
  // Cubic enlargement of the 16 x 9 grid gives broad, soft patches of light and dark.
  cv::resize(coarse, smooth, size, 0, 0, cv::INTER_CUBIC);
  const cv::Vec3f tint(static_cast<float>(rng.uniform(35, 70)), static_cast<float>(rng.uniform(50, 80)),
                       static_cast<float>(rng.uniform(60, 100)));
  const double grain = rng.uniform(0.01, 0.03);
  cv::Mat out(size, CV_8UC3);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      // Brightness runs from roughly 0.67 to 1.18 of the tint. The factor 4 turns a column of the
      // reduced image into full-size pixels, so `grain` is in radians per full-size pixel; the
      // inner sine bends the stripes.
      const double g = 0.75 + 0.35 * smooth.at<float>(y, x) + 0.08 * std::sin(4 * x * grain + 3 * std::sin(y * 0.016));
      const cv::Vec3f c = tint * static_cast<float>(g);
      out.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uchar>(c[0]), cv::saturate_cast<uchar>(c[1]),
                                          cv::saturate_cast<uchar>(c[2]));
    }
  }
  cv::resize(out, out, full, 0, 0, cv::INTER_LINEAR);
  return out;
}

cv::Matx33d translation(double dx, double dy) { return {1, 0, dx, 0, 1, dy, 0, 0, 1}; }

}  // namespace

// Both lines come to 44 characters: 2 + 3 + 39 for the first, 10 + 3 + 7 + 1 + 7 + 15 + 1 for the
// second. This holds only if the dates have six characters, as they are not padded. Document
// numbers beyond nine characters are cut.
std::array<std::string, 2> td3Lines(const DocumentHolder& holder) {
  const std::string number = padded(holder.documentNumber, 9);
  const std::string optional = padded(holder.optionalData, 14);
  const std::string line1 = padded(holder.documentCode, 2) + padded(holder.issuingState, 3) + nameField(holder, 39);
  const std::string numberPart = number + checkDigit(number);
  const std::string birthPart = holder.birthDate + checkDigit(holder.birthDate);
  const std::string expiryPart = holder.expiryDate + checkDigit(holder.expiryDate);
  const std::string optionalPart = optional + checkDigit(optional);
  const std::string composite = numberPart + birthPart + expiryPart + optionalPart;
  const std::string line2 = numberPart + padded(holder.nationality, 3) + birthPart + holder.sex + expiryPart +
                            optionalPart + checkDigit(composite);
  return {line1, line2};
}

// Three lines of 30 characters; here the name comes last and the document number moves to the
// first line. As in td3Lines, the dates must have six characters.
std::array<std::string, 3> td1Lines(const DocumentHolder& holder) {
  const std::string number = padded(holder.documentNumber, 9);
  const std::string upper = number + checkDigit(number) + padded(holder.optionalData, 15);
  const std::string line1 = padded(holder.documentCode, 2) + padded(holder.issuingState, 3) + upper;
  const std::string middle = holder.birthDate + checkDigit(holder.birthDate) + holder.sex + holder.expiryDate +
                             checkDigit(holder.expiryDate) + padded(holder.nationality, 3) + padded("", 11);
  // The overall digit spans two lines: 25 characters of the first, then both dates with their
  // digits and the 11 trailing ones of the second, 50 in all. Sex and nationality are left out.
  const std::string composite = upper + holder.birthDate + checkDigit(holder.birthDate) + holder.expiryDate +
                                checkDigit(holder.expiryDate) + padded("", 11);
  return {line1, middle + checkDigit(composite), nameField(holder, 30)};
}

fs::path facePhotoPath() {
  // An override is not checked for existence, so a wrong path ends in the grey panel of
  // holderPhoto, not in the shipped picture. An empty variable counts as unset.
  if (const char* env = std::getenv("ARDENLUME_FACE_PHOTO"); env != nullptr && *env != '\0') return env;
  const fs::path shipped = "/usr/share/doc/opencv-doc/opencv4/html/227943776_1.jpg";
  std::error_code ec;
  return fs::exists(shipped, ec) ? shipped : fs::path();
}

fs::path ocrbFontPath() {
  const fs::path path = "/usr/share/fonts/opentype/ocr-b/OCRB.otf";
  std::error_code ec;
  return fs::exists(path, ec) ? path : fs::path();
}

platform::ImagePtr renderPassportPage(const DocumentHolder& holder, double ppm) {
  const cv::Size size(static_cast<int>(std::lround(125 * ppm)), static_cast<int>(std::lround(88 * ppm)));
  cv::Mat page(size, CV_8UC3);
  // The machine-readable strip is the bottom 23.2 mm; at 10 pixels per millimetre it starts at row
  // 648 of 880.
  const int zoneTop = static_cast<int>(std::lround((88 - 23.2) * ppm));
  guilloche(page, cv::Rect(0, 0, size.width, zoneTop), cv::Scalar(226, 236, 228), cv::Scalar(205, 222, 200), ppm);
  // Painted after the waves, so it covers those that swing below `zoneTop`.
  page(cv::Rect(0, zoneTop, size.width, size.height - zoneTop)).setTo(cv::Scalar(238, 243, 240));

  const TextPainter& p = painter();
  p.text(page, "UTOPIA", {42 * ppm, 8 * ppm}, 3.4 * ppm, cv::Scalar(110, 60, 30), false);
  p.text(page, "PASSPORT / PASSEPORT", {42 * ppm, 13 * ppm}, 2.2 * ppm, cv::Scalar(110, 60, 30), false);

  const cv::Rect photo(static_cast<int>(5 * ppm), static_cast<int>(17 * ppm), static_cast<int>(32 * ppm),
                       static_cast<int>(40 * ppm));
  holderPhoto(photo.size()).copyTo(page(photo));

  field(page, ppm, 42, 18.5, "Type", holder.documentCode);
  field(page, ppm, 56, 18.5, "Code", holder.issuingState);
  field(page, ppm, 78, 18.5, "Passport No.", holder.documentNumber);
  field(page, ppm, 42, 24.5, "Surname", holder.surname);
  field(page, ppm, 42, 30.5, "Given names", holder.givenNames);
  field(page, ppm, 42, 36.5, "Nationality", holder.nationality);
  field(page, ppm, 42, 42.5, "Date of birth", printedDate(holder.birthDate));
  field(page, ppm, 92, 42.5, "Sex", std::string(1, holder.sex));
  field(page, ppm, 42, 48.5, "Place of birth", holder.placeOfBirth);
  field(page, ppm, 42, 54.5, "Date of issue", printedDate(holder.issueDate));
  field(page, ppm, 82, 54.5, "Date of expiry", printedDate(holder.expiryDate));
  // Fits between the photo, which ends at 57 mm, and the strip at 64.8 mm: the value's baseline is
  // at 64.1 mm.
  field(page, ppm, 5, 60.5, "Authority", holder.authority);

  const auto lines = td3Lines(holder);
  // 44 characters of 2.54 mm take 111.76 mm, so a line starting at 6 mm ends before 118 mm on the
  // 125 mm page.
  p.mrzLine(page, lines[0], {6 * ppm, 76.0 * ppm}, kMrzPitchMm * ppm);
  p.mrzLine(page, lines[1], {6 * ppm, 82.6 * ppm}, kMrzPitchMm * ppm);
  return platform::imageFromMat(page);
}

platform::ImagePtr renderIdCardFront(const DocumentHolder& holder, double ppm) {
  cv::Mat card = cardBase(ppm, cv::Scalar(232, 226, 240), cv::Scalar(215, 205, 228), "UTOPIA  IDENTITY CARD");
  const cv::Rect photo(static_cast<int>(4 * ppm), static_cast<int>(11 * ppm), static_cast<int>(25 * ppm),
                       static_cast<int>(32 * ppm));
  holderPhoto(photo.size()).copyTo(card(photo));
  field(card, ppm, 33, 12, "Surname", holder.surname);
  field(card, ppm, 33, 19, "Given names", holder.givenNames);
  field(card, ppm, 33, 26, "Sex", std::string(1, holder.sex));
  field(card, ppm, 48, 26, "Nationality", holder.nationality);
  field(card, ppm, 33, 33, "Date of birth", printedDate(holder.birthDate));
  field(card, ppm, 33, 40, "Card No.", holder.documentNumber);
  field(card, ppm, 33, 47, "Expiry", printedDate(holder.expiryDate));
  // Corners are cut last, because the result is a new four-channel image while the drawing above
  // works on BGR.
  return platform::imageFromMat(withRoundedCorners(card, 3.18 * ppm));
}

platform::ImagePtr renderIdCardBack(const DocumentHolder& holder, double ppm) {
  cv::Mat card = cardBase(ppm, cv::Scalar(236, 232, 226), cv::Scalar(222, 214, 205), "UTOPIA");
  field(card, ppm, 4, 12, "Place of birth", holder.placeOfBirth);
  field(card, ppm, 4, 19, "Date of issue", printedDate(holder.issueDate));
  field(card, ppm, 40, 19, "Authority", holder.authority);
  // The height is taken from the truncated top row, so the strip ends exactly at the card's lower
  // edge and stays inside the image.
  card(cv::Rect(0, static_cast<int>(34 * ppm), card.cols, card.rows - static_cast<int>(34 * ppm)))
      .setTo(cv::Scalar(242, 242, 240));
  const auto lines = td1Lines(holder);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Baselines at 40, 44.4 and 48.8 mm; 30 characters reach from 4.7 to 80.9 mm of the 85.6 mm
    // width.
    painter().mrzLine(card, lines[i], {4.7 * ppm, (40.0 + 4.4 * static_cast<double>(i)) * ppm}, kMrzPitchMm * ppm);
  }
  return platform::imageFromMat(withRoundedCorners(card, 3.18 * ppm));
}

SyntheticFrame placeInFrame(const platform::ImagePtr& document, const FramePlacement& placement) {
  const cv::Size frameSize(placement.frameWidth, placement.frameHeight);
  cv::Mat frame = background(frameSize, placement.seed);
  SyntheticFrame out;
  // Without a document the plain background is returned, with no outline, lighting, blur or noise
  // applied.
  if (!document || document->empty()) {
    out.image = platform::imageFromMat(frame);
    return out;
  }
  const cv::Mat doc = platform::matView(*document);
  const double docW = doc.cols, docH = doc.rows;
  // A width of zero or less keeps the document's own pixel size; the height follows its
  // proportions, so 1369 x 864 at width 1100 becomes about 694 high.
  const double w = placement.documentWidth > 0 ? placement.documentWidth : docW;
  const double h = w * docH / docW;

  // A flat document tilted about its horizontal axis, seen by a pinhole camera
  // whose focal length is the frame width, then turned in the picture plane.
  const double focal = placement.frameWidth;
  const double tilt = placement.tiltDegrees * kPi / 180.0;
  const double turn = placement.rotationDegrees * kPi / 180.0;
  const cv::Point2d centre(placement.centreX * frameSize.width, placement.centreY * frameSize.height);
  const auto project = [&](double x, double y) {
    // With y pointing down, a positive tilt brings the lower half nearer. For 1100 x 694 tilted by
    // 15 degrees in a 1920 wide frame, the bottom edge grows to about 1154 pixels and the top
    // shrinks to about 1051. `focal + depth` must stay positive.
    const double depth = -y * std::sin(tilt);
    const double s = focal / (focal + depth);
    const double px = x * s, py = y * std::cos(tilt) * s;
    // As y points down, a positive turn is clockwise in the picture.
    return cv::Point2d(centre.x + px * std::cos(turn) - py * std::sin(turn),
                       centre.y + px * std::sin(turn) + py * std::cos(turn));
  };
  const cv::Point2d corners[4] = {project(-w / 2, -h / 2), project(w / 2, -h / 2), project(w / 2, h / 2),
                                  project(-w / 2, h / 2)};
  // Corners run from the document's own top left through top right and bottom right to bottom
  // left, whatever the turn, and may lie outside the frame.
  out.outline = {{corners[0].x, corners[0].y}, {corners[1].x, corners[1].y}, {corners[2].x, corners[2].y},
                 {corners[3].x, corners[3].y}};

  const cv::Point2f from[4] = {{0, 0}, {static_cast<float>(docW), 0}, {static_cast<float>(docW), static_cast<float>(docH)},
                               {0, static_cast<float>(docH)}};
  cv::Point2f to[4];
  for (int i = 0; i < 4; ++i) to[i] = cv::Point2f(static_cast<float>(corners[i].x), static_cast<float>(corners[i].y));
  // Corners are in continuous coordinates; pixel centres sit half a pixel in.
  const cv::Matx33d continuous(cv::getPerspectiveTransform(from, to));
  // Read from right to left: pixel index to continuous, project, and back. At a plain doubling,
  // pixel 0 goes to 0.5, then 1.0, then 0.5; without the shifts it would land on 0.
  const cv::Matx33d transform = translation(-0.5, -0.5) * continuous * translation(0.5, 0.5);

  cv::Mat colour, alpha;
  if (doc.channels() == 4) {
    cv::Mat channels[4];
    cv::split(doc, channels);
    cv::merge(channels, 3, colour);
    alpha = channels[3];
  } else {
    colour = doc.channels() == 1 ? cv::Mat() : doc;
    if (doc.channels() == 1) cv::cvtColor(doc, colour, cv::COLOR_GRAY2BGR);
    // An image without alpha is fully opaque, so one blend serves all formats.
    alpha = cv::Mat(doc.size(), CV_8UC1, cv::Scalar(255));
  }
  cv::Mat warped, warpedAlpha;
  cv::warpPerspective(colour, warped, cv::Mat(transform), frameSize, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
  // Same transform as the colour, with zero beyond the document; that zero is what lets the
  // background show, and interpolated values soften the edge.
  cv::warpPerspective(alpha, warpedAlpha, cv::Mat(transform), frameSize, cv::INTER_LINEAR, cv::BORDER_CONSTANT);

  // Blend, with light falling off away from the upper left as under a desk lamp.
  const double diagonal = frameSize.width + frameSize.height;
  for (int y = 0; y < frameSize.height; ++y) {
    auto* row = frame.ptr<cv::Vec3b>(y);
    const auto* docRow = warped.ptr<cv::Vec3b>(y);
    const auto* alphaRow = warpedAlpha.ptr<uchar>(y);
    for (int x = 0; x < frameSize.width; ++x) {
      const double a = alphaRow[x] / 255.0;
      // Falls from 1.02 at the upper left to about 0.90 at the lower right, for document and
      // background alike.
      const double light = 1.02 - 0.12 * (x + y) / diagonal;
      for (int c = 0; c < 3; ++c) {
        row[x][c] = cv::saturate_cast<uchar>((row[x][c] * (1 - a) + docRow[x][c] * a) * light);
      }
    }
  }
  // Blur precedes noise, as the lens acts before the sensor; the other way round it would smooth
  // the noise away. The zero size lets OpenCV choose the kernel from sigma.
  if (placement.blurSigma > 0) cv::GaussianBlur(frame, frame, cv::Size(0, 0), placement.blurSigma);
  if (placement.noise > 0) {
    // Sensor noise from a small generator: the sum of two uniforms is close
    // enough to Gaussian and far cheaper to draw.
    std::uint32_t state = placement.seed * 7919u + 17u;
    const auto uniform = [&] {
      // Unsigned arithmetic wraps at 32 bits, which the generator relies on. Its upper 24 bits
      // give a value from -0.5 up to, but not including, 0.5.
      state = state * 1664525u + 1013904223u;
      return static_cast<double>(state >> 8) / 16777216.0 - 0.5;
    };
    // For a noise of 3 the scale is 7.35, which is also the largest change a channel can get.
    const double scale = placement.noise * 2.45;  // standard deviation of the sum is 0.408
    for (auto it = frame.begin<cv::Vec3b>(); it != frame.end<cv::Vec3b>(); ++it) {
      for (int c = 0; c < 3; ++c) (*it)[c] = cv::saturate_cast<uchar>((*it)[c] + scale * (uniform() + uniform()));
    }
  }
  out.image = platform::imageFromMat(frame);
  return out;
}

// The path's extension selects the file format; an unknown one raises an OpenCV exception,
// reported as false like an empty image.
bool writeImage(const platform::ImagePtr& image, const fs::path& path) {
  if (!image || image->empty()) return false;
  try {
    return cv::imwrite(path.string(), platform::matView(*image));
  } catch (const cv::Exception&) {
    return false;
  }
}

}  // namespace ardenlume::devkit
