#pragma once
// The ID-card flow's manual crop screen: the crop editor over the current
// side's picture, a crop button that continues to the preview and a rescan
// button that leaves the screen and scans again.

#include <memory>
#include <optional>

#include "ardenlume/scanner_configuration.hpp"
#include "capture/ardenlume_view_controller.hpp"
#include "capture/button_style.hpp"
#include "capture/edit_image_view_controller.hpp"
#include "idcard/id_card_scan.hpp"
#include "idcard/id_card_scanner_controller.hpp"

namespace ardenlume {

class IDEditViewController : public ArdenlumeViewController {
 public:
  static constexpr const char* sceneIdentifier = "IDEditViewController";

  explicit IDEditViewController(std::shared_ptr<platform::Environment> environment)
      : ArdenlumeViewController(std::move(environment)) {}

  std::weak_ptr<platform::View> imageEditViewContainer;
  std::weak_ptr<platform::Button> rescanButton;
  std::weak_ptr<platform::Button> cropButton;
  std::weak_ptr<platform::View> buttonContainerView;
  std::optional<IDCardScan> scanResult;
  std::optional<IDCardScannerConfiguration> configuration;
  std::weak_ptr<IDEditViewDelegate> delegate;
  std::shared_ptr<EditImageViewController> controller;

  // The looks of the two buttons for a configuration and the kit's images.
  [[nodiscard]] static ButtonStyle cropButtonStyle(const IDCardScannerConfiguration& configuration,
                                                   const platform::ImagePtr& approveImage);
  [[nodiscard]] static ButtonStyle rescanButtonStyle(const IDCardScannerConfiguration& configuration,
                                                     const platform::ImagePtr& rescanImage,
                                                     const platform::ImagePtr& uploadImage);

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void configureView() override;
  void ardenlumeLogo() override;

  void setupEditor();
  void styleCropButton();
  void styleRescanButton();
  void cropAction();
  void cancelAction();
};

}  // namespace ardenlume
