/*
 * Builds the "IDScanner" storyboard for the given environment and registers the manual crop screen
 * as its scene.
 */
#include "idcard/id_scanner_storyboard.hpp"

#include "idcard/id_edit_view_controller.hpp"

namespace ardenlume {

platform::Storyboard idScannerStoryboard(std::shared_ptr<platform::Environment> environment) {
  platform::Storyboard storyboard("IDScanner", std::move(environment));
  storyboard.registerScene<IDEditViewController>();
  return storyboard;
}

}  // namespace ardenlume
