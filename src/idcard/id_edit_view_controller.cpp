/*
 * Builds the manual crop screen: an editor area above a bar with a rescan and a crop button.
 * loadView() creates the views, configureView() styles the buttons, and viewWillAppear() places a
 * crop editor over the current side's picture. The configuration, scan result and delegate must be
 * set before the screen appears, since the editor is built from them. The editor receives the same
 * delegate, so a finished crop does not pass back through this class.
 */
#include "idcard/id_edit_view_controller.hpp"

#include "ardenlume/platform/environment.hpp"
#include "ardenlume/view_extensions.hpp"

namespace ardenlume {

using platform::ImageRenderingMode;

ButtonStyle IDEditViewController::cropButtonStyle(const IDCardScannerConfiguration& c,
                                                  const platform::ImagePtr& approveImage) {
  // The crop button wears the "done" looks; the crop settings are not read here.
  return buttonStyle(c, c.doneButtonImage, c.doneButtonTitle, approveImage, ImageRenderingMode::alwaysTemplate);
}

ButtonStyle IDEditViewController::rescanButtonStyle(const IDCardScannerConfiguration& c,
                                                    const platform::ImagePtr& rescanImage,
                                                    const platform::ImagePtr& uploadImage) {
  // Only a camera scan shows the rescan image; any other source gets the upload image.
  const auto& kitImage = c.scannerSource == ScannerSource::camera ? rescanImage : uploadImage;
  return buttonStyle(c, c.retakeButtonImage, c.retakeButtonTitle, kitImage, ImageRenderingMode::alwaysTemplate);
}

void IDEditViewController::loadView() {
  ArdenlumeViewController::loadView();
  const auto& root = view();
  auto container = std::make_shared<platform::View>();
  container->identifier = "imageEditViewContainer";
  auto toolbar = std::make_shared<platform::View>();
  toolbar->identifier = "buttonContainerView";
  root->addSubview(container);
  root->addSubview(toolbar);
  addConstraintsWithFormat(*root, "H:|[v0]|", {container});
  addConstraintsWithFormat(*root, "H:|[v0]|", {toolbar});
  // The bar is 64 high with a gap of 44 above it. In a root 800 high the bar starts at 736 and the
  // editor area ends at 692, which leaves room for the logo between them.
  addConstraintsWithFormat(*root, "V:|[v0]-44-[v1(==64)]|", {container, toolbar});

  auto makeButton = [&](const char* name, void (IDEditViewController::*action)()) {
    auto button = std::make_shared<platform::Button>();
    button->identifier = name;
    toolbar->addSubview(button);
    // The screen owns the button through its view, so a strong capture would form a cycle and keep
    // the screen alive.
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    button->addTarget(platform::ControlEvent::touchUpInside, [weakSelf, action] {
      if (auto self = std::static_pointer_cast<IDEditViewController>(weakSelf.lock())) ((*self).*action)();
    });
    return button;
  };
  auto rescan = makeButton("rescanButton", &IDEditViewController::cancelAction);
  auto crop = makeButton("cropButton", &IDEditViewController::cropAction);
  // The middle gap stretches while both buttons stay 64 wide: at a width of 400, rescan spans 16
  // to 80 and crop 320 to 384.
  addConstraintsWithFormat(*toolbar, "H:|-16-[v0(==64)]-(>=16)-[v1(==64)]-16-|", {rescan, crop});

  // These members are weak; the view tree owns the views, so they are valid only while their
  // parents keep them.
  imageEditViewContainer = container;
  buttonContainerView = toolbar;
  rescanButton = rescan;
  cropButton = crop;
}

void IDEditViewController::configureView() {
  ArdenlumeViewController::configureView();
  if (!configuration) return;
  styleRescanButton();
  styleCropButton();
}

void IDEditViewController::styleCropButton() {
  auto button = cropButton.lock();
  if (!button || !configuration) return;
  applyButtonStyle(*button, cropButtonStyle(*configuration, bundle().image("approveDoc")));
}

void IDEditViewController::styleRescanButton() {
  auto button = rescanButton.lock();
  if (!button || !configuration) return;
  applyButtonStyle(*button, rescanButtonStyle(*configuration, bundle().image("rescanDoc"), bundle().image("uploadDoc")));
}

// Pins the logo's bottom 12 above the button bar. Without a configuration or a bar, the base class
// places it.
void IDEditViewController::ardenlumeLogo() {
  auto toolbar = buttonContainerView.lock();
  if (!configuration || !toolbar) return ArdenlumeViewController::ardenlumeLogo();
  const auto& root = view();
  const auto& logo = logoView();
  root->addSubview(logo);
  addConstraintsWithFormat(*root, "H:|[v0]|", {logo});
  logo->bottomAnchor().constraint(toolbar->topAnchor(), -12)->activate();
  root->bringSubviewToFront(logo);
}

void IDEditViewController::viewWillAppear(bool animated) {
  ArdenlumeViewController::viewWillAppear(animated);
  setupEditor();
}

// Starts from the uncropped picture and the quad stored with it. When the side has no picture,
// controller is not set here, and cropAction() does nothing while it is null.
void IDEditViewController::setupEditor() {
  if (!configuration || !scanResult) return;
  const auto& side = scanResult->side(configuration->scanSide);
  if (!side || !side->scannedImage) return;
  controller = std::make_shared<EditImageViewController>(environment(), side->scannedImage, side->ditectedQuad, true,
                                                         platform::Color::white());
  auto container = imageEditViewContainer.lock();
  if (container) {
    controller->view()->setFrame(container->bounds());
    container->addSubview(controller->view());
  }
  auto self = shared_from_this();
  controller->willMove(self);
  addChild(controller);
  controller->didMove(self);
  controller->delegate = delegate;
}

void IDEditViewController::cropAction() {
  if (controller) controller->cropImage();
}

// A delegate that is also a view controller is taken as the presenter: it dismisses this screen
// and is told only once that completes, so a new scan does not start under a screen still closing.
// Any other delegate is told at once. The weak capture covers a delegate that disappears during
// the dismissal.
void IDEditViewController::cancelAction() {
  auto target = delegate.lock();
  if (!target) return;
  std::weak_ptr<IDEditViewDelegate> weakDelegate = target;
  auto restart = [weakDelegate] {
    if (auto d = weakDelegate.lock()) d->editScreenDidCancel();
  };
  if (auto presenter = std::dynamic_pointer_cast<platform::ViewController>(target)) {
    presenter->dismiss(true, restart);
  } else {
    restart();
  }
}

}  // namespace ardenlume
