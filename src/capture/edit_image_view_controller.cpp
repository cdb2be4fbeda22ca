/*
 * Shows a picture with a draggable outline and cuts the picture along the edited outline. The
 * outline is stored in the picture's points: viewDidLayoutSubviews scales it to the overlay, which
 * has the size of the fitted picture, and cropImage scales the edited one back. Presses go to the
 * loupe controller, which exists once viewDidLoad has run. The cut image goes to a weakly held
 * delegate, after the dismissal if that delegate is a view controller.
 */
#include "capture/edit_image_view_controller.hpp"

#include <cmath>

#include "extensions/image_helpers.hpp"
#include "extensions/image_size.hpp"
#include "platform/opencv_image.hpp"

namespace ardenlume {
namespace {

constexpr double kDefaultInset = 75;

platform::ImagePtr redrawnUpright(const platform::ImagePtr& image) {
  if (!image || image->empty()) return image;
  using platform::ImageOrientation;
  const auto o = image->orientation();
  // Only these two are turned; an upright photo stays as it looks.
  if (o != ImageOrientation::down && o != ImageOrientation::right) return image;
  auto upright = platform::imageFromMat(platform::uprightMat(*image));
  // If the conversion yields nothing, the picture is used as given, so the editor still has
  // something to show.
  return upright ? upright : image;
}

// Twice the signed area (shoelace), whatever the corner order.
double outlineArea(const Quadrilateral& q) {
  const Point p[4] = {q.topLeft, q.topRight, q.bottomRight, q.bottomLeft};
  double sum = 0;
  // The modulo joins the last corner to the first. A 4 by 3 rectangle at the origin adds up to
  // 0+12+12+0 = 24, halved to 12; the opposite direction gives -24, which is why the absolute
  // value is taken.
  for (int i = 0; i < 4; ++i) sum += p[i].x * p[(i + 1) % 4].y - p[(i + 1) % 4].x * p[i].y;
  return std::abs(sum) / 2;
}

// The outline is passed by value and cornerOf refers into that copy, so the caller's outline stays
// unchanged.
Quadrilateral scaledQuad(Quadrilateral q, double sx, double sy) {
  for (auto corner : {QuadCorner::topLeft, QuadCorner::topRight, QuadCorner::bottomRight, QuadCorner::bottomLeft}) {
    Point& p = cornerOf(q, corner);
    p = {p.x * sx, p.y * sy};
  }
  return q;
}

}  // namespace

EditImageViewController::EditImageViewController(std::shared_ptr<platform::Environment> environment,
                                                 platform::ImagePtr picture, std::optional<Quadrilateral> outline,
                                                 bool rotateImage, std::optional<platform::Color> stroke)
    : platform::ViewController(std::move(environment)), strokeColor(stroke) {
  // The size is that of the picture as passed in, before any redrawing; a null picture counts as 0
  // by 0 and is not dereferenced.
  const Size given = picture ? pointSize(*picture) : Size{};
  image = rotateImage ? redrawnUpright(picture) : picture;
  // For a picture of 400 by 300 the default runs from (75, 75) to (325, 225).
  quad = outline.value_or(Quadrilateral{{kDefaultInset, kDefaultInset},
                                        {given.width - kDefaultInset, kDefaultInset},
                                        {given.width - kDefaultInset, given.height - kDefaultInset},
                                        {kDefaultInset, given.height - kDefaultInset}});
}

const std::shared_ptr<platform::ImageView>& EditImageViewController::imageView() {
  if (!imageView_) {
    imageView_ = std::make_shared<platform::ImageView>();
    imageView_->clipsToBounds = true;
    imageView_->isOpaque = true;
    imageView_->backgroundColor = platform::Color::black();
    imageView_->contentMode = platform::ContentMode::scaleAspectFit;
    imageView_->translatesAutoresizingMaskIntoConstraints = false;
    // The picture is taken over at the first call; assigning the image field afterwards does not
    // change this view.
    imageView_->image = image;
  }
  return imageView_;
}

const std::shared_ptr<QuadrilateralView>& EditImageViewController::quadView() {
  if (!quadView_) {
    quadView_ = std::make_shared<QuadrilateralView>();
    quadView_->editable = true;
    quadView_->setStrokeColor(strokeColor);
    quadView_->translatesAutoresizingMaskIntoConstraints = false;
  }
  return quadView_;
}

void EditImageViewController::viewDidLoad() {
  platform::ViewController::viewDidLoad();
  const auto& root = view();
  const auto& picture = imageView();
  const auto& overlay = quadView();
  root->addSubview(picture);
  root->addSubview(overlay);
  platform::activateConstraints({picture->topAnchor().constraint(root->topAnchor()),
                                 picture->trailingAnchor().constraint(root->trailingAnchor()),
                                 picture->bottomAnchor().constraint(root->bottomAnchor()),
                                 picture->leadingAnchor().constraint(root->leadingAnchor())});
  // The size is not known before layout, so both constraints start at zero and are kept in fields
  // for viewDidLayoutSubviews to adjust. The overlay is centred because an aspect-fit picture is
  // centred too.
  quadViewWidthConstraint = overlay->widthAnchor().constraint(0.0);
  quadViewHeightConstraint = overlay->heightAnchor().constraint(0.0);
  platform::activateConstraints({quadViewWidthConstraint, quadViewHeightConstraint,
                                 overlay->centerXAnchor().constraint(root->centerXAnchor()),
                                 overlay->centerYAnchor().constraint(root->centerYAnchor())});
  loupeController = std::make_unique<ZoomLoupeController>(image, overlay);
}

void EditImageViewController::viewDidLayoutSubviews() {
  platform::ViewController::viewDidLayoutSubviews();
  const auto& root = view();
  const auto& picture = imageView();
  const auto& overlay = quadView();
  // Where the constraints above put the views.
  picture->setFrame(root->bounds());
  const Size imageSize = image ? pointSize(*image) : Size{};
  const Rect fitted = platform::aspectFitRect(imageSize, picture->bounds());
  quadViewWidthConstraint->constant = fitted.width;
  quadViewHeightConstraint->constant = fitted.height;
  // Setting the frame as well as the constants gives the overlay its size for the drawing below,
  // without waiting for another layout pass.
  overlay->setFrame(fitted);
  if (imageSize.width <= 0 || imageSize.height <= 0) return;
  // Both ratios are equal for an aspect fit, apart from rounding. A 400 by 300 picture in a 200 by
  // 200 view is fitted to 200 by 150, so s is 0.5 and a corner at (75, 75) is drawn at (37.5,
  // 37.5).
  const double s = std::max(fitted.width / imageSize.width, fitted.height / imageSize.height);
  overlay->drawQuadrilateral(scaledQuad(quad, s, s), false);
}

void EditImageViewController::handlePress(PressPhase phase, Point location) {
  if (!loupeController) return;
  const Rect frame = quadView()->frame();
  // The overlay starts where the fitted picture does: with its origin at (0, 25), a press at (100,
  // 60) becomes (100, 35).
  const Point inOverlay{location.x - frame.x, location.y - frame.y};
  switch (phase) {
    case PressPhase::began: loupeController->touchDown(inOverlay); break;
    case PressPhase::changed: loupeController->touchMoved(inOverlay); break;
    case PressPhase::ended: loupeController->touchUp(); break;
  }
}

void EditImageViewController::cropImage() {
  const auto& overlay = quadView();
  const auto& edited = overlay->viewQuad();
  if (!edited || !image || image->empty()) return;
  const Size overlaySize = overlay->bounds().size();
  const Size imageSize = pointSize(*image);
  // Nothing to cut from an overlay that was never laid out.
  if (overlaySize.width <= 0 || overlaySize.height <= 0) return;
  // This reverses the scaling done at layout: from a 200 by 150 overlay to a 400 by 300 picture
  // both factors are 2, and (37.5, 37.5) becomes (75, 75) again. The field keeps the edited
  // outline even if one of the checks below ends the crop.
  quad = scaledQuad(*edited, imageSize.width / overlaySize.width, imageSize.height / overlaySize.height);
  if (outlineArea(quad) < 1.0) return;  // corners on one line enclose nothing
  auto cropped = perspectiveCorrected(image, quad);
  // Getting the same image back counts as no crop, just like null: the delegate hears nothing and
  // the editor stays open.
  if (!cropped || cropped == image) return;
  auto target = delegate.lock();
  if (!target) return;
  auto presenter = std::dynamic_pointer_cast<platform::ViewController>(target);
  std::weak_ptr<EditImageViewDelegate> weakDelegate = target;
  // The closure owns the cropped image but neither the editor nor the delegate, so it can run
  // after the editor is gone and does nothing if the delegate has gone as well.
  auto hand = [weakDelegate, cropped] {
    if (auto d = weakDelegate.lock()) d->didCropImage(cropped);
  };
  if (presenter) {
    presenter->dismiss(false, hand);
  } else {
    hand();
  }
}

}  // namespace ardenlume
