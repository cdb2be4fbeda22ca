/*
 * Builds the preview's views in code, shows the captured image with corner marks for it, and
 * passes appearance and taps on to a weakly held delegate. loadView creates the views and keeps
 * weak references, since the view tree owns them; viewDidLoad then sets their first state through
 * setupView. configureView styles the buttons from the configuration, or hides their toolbar when
 * there is none. setupView copies scannedImage into the image view, so an image set later is not
 * shown until setupView runs again.
 */
#include "capture/document_preview_view_controller.hpp"

#include "ardenlume/platform/environment.hpp"
#include "ardenlume/platform/ui.hpp"
#include "ardenlume/view_extensions.hpp"
#include "capture/button_style.hpp"
#include "extensions/image_size.hpp"

namespace ardenlume {

// The strong member keeps the view alive while it is outside the view tree, and callers never get
// null.
const std::shared_ptr<CameraCornerView>& DocumentPreviewViewController::cornerView() {
  if (!cornerView_) {
    cornerView_ = std::make_shared<CameraCornerView>();
    cornerView_->backgroundColor = platform::Color::clear();
    cornerView_->translatesAutoresizingMaskIntoConstraints = false;
    cornerView_->setLineColor(platform::Color::black());  // the label colour of the light appearance
  }
  return cornerView_;
}

void DocumentPreviewViewController::loadView() {
  DismissableViewController::loadView();
  const auto& root = view();
  auto image = std::make_shared<platform::ImageView>();
  image->identifier = "scannedImageView";
  image->contentMode = platform::ContentMode::scaleAspectFit;
  auto hint = std::make_shared<platform::ImageView>();
  hint->identifier = "gifImageView";
  auto toolbar = std::make_shared<platform::View>();
  toolbar->identifier = "buttonContainerView";
  auto logo = std::make_shared<platform::View>();
  logo->identifier = "logoContainer";
  root->addSubview(image);
  root->addSubview(hint);
  root->addSubview(toolbar);
  root->addSubview(logo);
  for (const auto& v : {image, hint}) addConstraintsWithFormat(*root, "H:|-8-[v0]-8-|", {v});
  addConstraintsWithFormat(*root, "H:|[v0]|", {toolbar});
  addConstraintsWithFormat(*root, "H:|[v0]|", {logo});
  // The hint, toolbar and logo have fixed heights and the image takes what is left: in a root 844
  // points high, the gaps and fixed parts use 8+8+96+8+64+32 = 216, which leaves 628 for the
  // image.
  addConstraintsWithFormat(*root, "V:|-8-[v0]-8-[v1(==96)]-8-[v2(==64)][v3(==32)]|", {image, hint, toolbar, logo});

  auto makeButton = [&](const char* name, void (DocumentPreviewViewController::*action)()) {
    auto button = std::make_shared<platform::Button>();
    button->identifier = name;
    toolbar->addSubview(button);
    // The controller holds its view, the view holds the button and the button holds this closure,
    // so a strong capture would keep the controller alive forever. The static cast is sound
    // because the pointer comes from this very object.
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    button->addTarget(platform::ControlEvent::touchUpInside, [weakSelf, action] {
      if (auto self = std::static_pointer_cast<DocumentPreviewViewController>(weakSelf.lock())) ((*self).*action)();
    });
    return button;
  };
  auto rescan = makeButton("rescanButton", &DocumentPreviewViewController::rescanAction);
  auto edit = makeButton("editButton", &DocumentPreviewViewController::editAction);
  auto proceed = makeButton("proceedButton", &DocumentPreviewViewController::proceedAction);
  edit->setHidden(true);
  // A hidden view keeps its constraints, so proceed starts at 16+64+16+64+16 = 176 points whether
  // edit shows or not. The row has no trailing pin, and spare width stays on the right.
  addConstraintsWithFormat(*toolbar, "H:|-16-[v0(==64)]-16-[v1(==64)]-16-[v2(==64)]", {rescan, edit, proceed});

  scannedImageView = image;
  gifImageView = hint;
  buttonContainerView = toolbar;
  logoContainer = logo;
  rescanButton = rescan;
  editButton = edit;
  proceedButton = proceed;
}

void DocumentPreviewViewController::viewDidLoad() {
  DismissableViewController::viewDidLoad();
  setupView();
}

void DocumentPreviewViewController::viewDidAppear(bool animated) {
  DismissableViewController::viewDidAppear(animated);
  // The image is handed over as it stands, so the delegate gets a null pointer when none was set.
  if (auto d = delegate.lock()) d->previewDidAppear(*this, scannedImage);
}

void DocumentPreviewViewController::playHint(const Gif& gif) {
  // Loading must come first: until loadView has run, gifImageView is empty and there is no view to
  // play the hint in.
  loadViewIfNeeded();
  setGif(gifImageView.lock(), gif, environment());
}

void DocumentPreviewViewController::configureView() {
  DismissableViewController::configureView();
  if (configuration) {
    styleRescanButton(*configuration);
    styleProceedButton(*configuration);
  } else if (auto toolbar = buttonContainerView.lock()) {
    toolbar->setHidden(true);
  }
  // The flag is read just here, so a change to isClassificationDone shows once configureView runs
  // again.
  playHint(isClassificationDone ? Gif::done() : Gif::front());
}

void DocumentPreviewViewController::setupView() {
  isHiddenRescanButton = false;
  if (configuration) {
    if (auto b = rescanButton.lock()) b->setHidden(false);
  }
  playHint(Gif::front());
  isHiddenProceedButton = true;
  if (configuration) {
    if (auto b = proceedButton.lock()) b->setHidden(true);
  }
  if (auto v = scannedImageView.lock()) v->image = scannedImage;
  if (auto toolbar = buttonContainerView.lock()) toolbar->clipsToBounds = true;
  addCornerView();
}

void DocumentPreviewViewController::addCornerView() {
  const auto& root = view();
  const auto& corners = cornerView();
  root->addSubview(corners);
  addConstraintsWithFormat(*root, "H:|-8-[v0]-8-|", {corners});
  // The width comes from the margins above and the centre from the image view; the height follows
  // below, and only for an image with content.
  if (auto image = scannedImageView.lock()) alignCenter(*corners, *image);
  // An empty image would make the aspect a division by zero.
  if (scannedImage && !scannedImage->empty()) {
    const Size size = pointSize(*scannedImage);
    const double aspect = size.height / size.width;
    auto height = corners->heightAnchor().constraint(corners->widthAnchor());
    // The multiplier is set before activation, so the constraint never takes effect as a square.
    height->multiplier = aspect;
    height->activate();
    // The 16 is the two 8-point margins of the constraint above. With a root 390 wide and an image
    // of 400 by 200 the aspect is 0.5, and the frame becomes 374 by 187. Its origin is zero
    // because it is relative to the corner view, not to the root.
    const double width = root->frame().width - 16;
    cornerViewFrame = {0, 0, width, aspect * width};
  }
  corners->setLength(30);
  corners->setLineColor(platform::Color::white());
  corners->setThickness(8);
  corners->setRadius(8);
  corners->setHidden(true);
}

void DocumentPreviewViewController::ardenlumeLogo() {
  auto container = logoContainer.lock();
  // The container is used only together with a configuration; in the other cases the base class
  // places the logo.
  if (!configuration || !container) {
    DismissableViewController::ardenlumeLogo();
    return;
  }
  const auto& logo = logoView();
  container->addSubview(logo);
  addConstraintsWithFormat(*container, "H:|[v0]|", {logo});
  addConstraintsWithFormat(*container, "V:|[v0]|", {logo});
  container->bringSubviewToFront(logo);
}

void DocumentPreviewViewController::styleRescanButton(const DocumentScannerConfiguration& c) {
  auto button = rescanButton.lock();
  if (!button) return;
  // The bundled icon follows the image source: a camera scan is taken again, while with another
  // source a picture is uploaded again.
  const bool fromCamera = c.scannerSource == ScannerSource::camera;
  applyButtonStyle(*button, buttonStyle(c, c.retakeButtonImage, c.retakeButtonTitle,
                                        bundle().image(fromCamera ? "rescanDoc" : "uploadDoc"),
                                        platform::ImageRenderingMode::alwaysOriginal));
}

void DocumentPreviewViewController::styleProceedButton(const DocumentScannerConfiguration& c) {
  auto button = proceedButton.lock();
  if (!button) return;
  // The pointer form of dynamic_cast yields null for another type instead of throwing, so a
  // configuration that neither is nor derives from the ID card one ends in the hidden branch.
  if (!dynamic_cast<const IDCardScannerConfiguration*>(&c)) {
    button->setHidden(true);  // the passport flow proceeds by itself
    return;
  }
  applyButtonStyle(*button, buttonStyle(c, c.doneButtonImage, c.doneButtonTitle, bundle().image("approveDoc"),
                                        platform::ImageRenderingMode::alwaysOriginal));
}

void DocumentPreviewViewController::stopScanAnimation() {
  const auto& corners = cornerView();
  // There is no bar when no scan animation was started. The animations are removed before the
  // layer that carries them leaves the tree.
  if (corners->animatingBar) {
    corners->animatingBar->removeAllAnimations();
    corners->animatingBar->removeFromSuperlayer();
  }
  corners->setHidden(true);
  if (auto b = rescanButton.lock()) b->setHidden(false);
}

void DocumentPreviewViewController::rescanAction() {
  if (auto d = delegate.lock()) d->didTapRescan();
}
void DocumentPreviewViewController::editAction() {
  if (auto d = delegate.lock()) d->didTapEdit();
}
void DocumentPreviewViewController::proceedAction() {
  if (auto d = delegate.lock()) d->didTapProceed();
}

}  // namespace ardenlume
