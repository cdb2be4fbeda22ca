#pragma once
// The crop editor: the picture with the card's outline over it; the user
// drags the corners (with a loupe) and the crop cuts the card out along the
// outline and straightens it.

#include <memory>
#include <optional>

#include "ardenlume/platform/view_controller.hpp"
#include "capture/quadrilateral_view.hpp"
#include "extensions/quadrilateral.hpp"

namespace ardenlume {

class EditImageViewDelegate {
 public:
  virtual ~EditImageViewDelegate() = default;
  virtual void didCropImage(platform::ImagePtr image) = 0;
};

enum class PressPhase { began, changed, ended };

class EditImageViewController : public platform::ViewController {
 public:
  // Without an outline the default one is inset 75 points from each edge of
  // the picture. With `rotateImage` a photo turned down or to the right is
  // redrawn upright first.
  EditImageViewController(std::shared_ptr<platform::Environment> environment, platform::ImagePtr image,
                          std::optional<Quadrilateral> quad, bool rotateImage,
                          std::optional<platform::Color> strokeColor);

  platform::ImagePtr image;
  // The outline in the picture's points, origin top left.
  Quadrilateral quad;
  std::unique_ptr<ZoomLoupeController> loupeController;
  platform::ConstraintPtr quadViewWidthConstraint;
  platform::ConstraintPtr quadViewHeightConstraint;
  // Also the screen that presented the editor, which it dismisses on a crop.
  std::weak_ptr<EditImageViewDelegate> delegate;
  std::optional<platform::Color> strokeColor;

  [[nodiscard]] const std::shared_ptr<platform::ImageView>& imageView();
  [[nodiscard]] const std::shared_ptr<QuadrilateralView>& quadView();

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  // The press that drives the loupe (no minimum duration), in the view's coordinates.
  void handlePress(PressPhase phase, Point location);
  // Cuts the picture along the edited outline and hands it to the delegate
  // once the editor is dismissed. Nothing is delivered for an outline without
  // area or an overlay without size.
  void cropImage();

 private:
  std::shared_ptr<platform::ImageView> imageView_;
  std::shared_ptr<QuadrilateralView> quadView_;
};

}  // namespace ardenlume
