/*
 * Builds the storyboard named "PassportScanner" around the given environment; both view
 * controllers are registered as scenes before it is returned to the caller.
 */
#include "passport/passport_scanner_storyboard.hpp"

#include "capture/passport_scanner_view_controller.hpp"
#include "passport/nfc_scanner_view_controller.hpp"

namespace ardenlume {

platform::Storyboard passportScannerStoryboard(std::shared_ptr<platform::Environment> environment) {
  platform::Storyboard storyboard("PassportScanner", std::move(environment));
  storyboard.registerScene<PassportScannerViewController>();
  storyboard.registerScene<NFCScannerViewController>();
  return storyboard;
}

}  // namespace ardenlume
