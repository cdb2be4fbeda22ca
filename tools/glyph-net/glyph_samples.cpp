/*
 * Turns a clean glyph drawing into one randomly degraded training row for the MRZ glyph
 * classifier. Stroke weight, geometry, blur, camera resolution and noise are varied in that order,
 * and the result is brought to the classifier's input size and normalised. All randomness comes
 * from the caller's generator, so the same generator state repeats the same sample.
 */
#include "glyph_samples.hpp"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "platform/cell_dots.hpp"
#include "platform/mrz_glyph_classifier.hpp"

namespace ardenlume::tools {

using platform::MrzGlyphClassifier;

cv::Mat drawGlyphSample(const platform::MrzGlyphDrawing& drawing, int glyph, cv::RNG& rng) {
  // Only the cell and a border for the shifts and the widest stroke are drawn on.
  const cv::Mat& full = drawing.canvas(glyph);
  const int border = std::max(drawing.cell().width, drawing.cell().height) / 2;
  // Grows the cell by the border on each side and clips it to the canvas. A 40x60 cell at
  // (100,100) has a border of 30 and gives 100x120 at (70,70).
  const cv::Rect around = (drawing.cell() + cv::Size(2 * border, 2 * border) - cv::Point(border, border)) &
                          cv::Rect(0, 0, full.cols, full.rows);
  cv::Mat canvas;
  // The conversion writes to a new matrix, so the in-place changes below leave the shared drawing
  // untouched.
  full(around).convertTo(canvas, CV_32F);
  // Stroke weight: ink is dark, so a dilation thins it.
  const int weight = rng.uniform(-3, 7);
  // The upper bound of uniform is exclusive, so weight runs from -3 to 6 and leans towards bolder
  // strokes. A weight of 4 gives a 9x9 kernel.
  if (weight != 0) {
    const int r = std::abs(weight);
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * r + 1, 2 * r + 1));
    if (weight < 0) cv::dilate(canvas, canvas, kernel);
    else cv::erode(canvas, canvas, kernel);
  }
  // The cell cut a little off: scale, aspect, shear and shift about its middle.
  const cv::Rect cell = drawing.cell() - around.tl();
  const double sx = 1 + rng.gaussian(0.05), sy = sx * (1 + rng.gaussian(0.05)), shear = rng.gaussian(0.03);
  const double dx = rng.gaussian(0.06) * cell.width, dy = rng.gaussian(0.05) * cell.height;
  const double cx = cell.x + cell.width / 2.0, cy = cell.y + cell.height / 2.0;
  cv::Mat m = (cv::Mat_<double>(2, 3) << sx, shear, 0, 0, sy, 0);
  // The translation sends the point (cx + dx, cy + dy) to the cell's middle, so scale and shear
  // act about that point and the glyph moves by roughly the opposite of the shift.
  m.at<double>(0, 2) = cx - (sx * (cx + dx) + shear * (cy + dy));
  m.at<double>(1, 2) = cy - sy * (cy + dy);
  cv::Mat moved;
  // Replicated borders continue the background; a constant black border would look like ink.
  cv::warpAffine(canvas, moved, m, canvas.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  cv::Mat out = moved(cell).clone();
  const double blur = rng.uniform(0.0, platform::MrzGlyphDrawing::kCapitalHeight / 6.0);
  if (blur > 0.3) cv::GaussianBlur(out, out, cv::Size(0, 0), blur);
  // A capital height the camera sees, with sensor noise.
  const double f = rng.uniform(7.0, 30.0) / drawing.capitalHeight();
  cv::Mat small;
  // Shrinks by area averaging to the drawn capital height, but to no less than 3 pixels a side.
  cv::resize(out, small,
             cv::Size(std::max(3, static_cast<int>(std::lround(cell.width * f))),
                      std::max(3, static_cast<int>(std::lround(cell.height * f)))),
             0, 0, cv::INTER_AREA);
  cv::Mat noise(small.size(), CV_32F);
  // The noise strength is itself drawn once per sample, from none to a deviation of 12.
  rng.fill(noise, cv::RNG::NORMAL, 0.0, rng.uniform(0.0, 12.0));
  small += noise;
  const int interpolation = small.cols > MrzGlyphClassifier::kWidth ? cv::INTER_AREA : cv::INTER_LINEAR;
  cv::resize(small, out, cv::Size(MrzGlyphClassifier::kWidth, MrzGlyphClassifier::kHeight), 0, 0, interpolation);
  std::vector<float> values(out.begin<float>(), out.end<float>());
  // An empty matrix tells the caller that the cell could not be normalised; it must be checked for
  // before use.
  if (!platform::normaliseCell(values)) return {};
  // The inner matrix only borrows the vector's memory, which ends with this function, so the clone
  // is required.
  return cv::Mat(1, static_cast<int>(values.size()), CV_32F, values.data()).clone();
}

}  // namespace ardenlume::tools
