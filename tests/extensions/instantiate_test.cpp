/*
 * Creates screens by type from the document picker storyboard. `instantiate` looks a screen up by
 * its class's `sceneIdentifier`, makes a new one per call and gives it the storyboard's
 * environment. An identifier the storyboard lacks ends the process with a message.
 */
#include <gtest/gtest.h>

#include "capture/document_gallery_picker.hpp"
#include "capture/document_picker_storyboard.hpp"
#include "capture/document_preview_view_controller.hpp"
#include "extensions/instantiate.hpp"
#include "support/test_environment.hpp"

namespace ardenlume {
namespace {

// Compiles as a screen, but its identifier has no scene in the storyboard.
class Unlisted : public platform::ViewController {
 public:
  static constexpr const char* sceneIdentifier = "Unlisted";
  using platform::ViewController::ViewController;
};

TEST(InstantiateTest, ScreensComeFromTheirSceneAndAMissingSceneStopsNamingIt) {
  testing::TestEnvironment t;
  const auto storyboard = documentPickerStoryboard(t.env);
  auto picker = instantiate<DocumentGalleryPicker>(storyboard);
  auto preview = instantiate<DocumentPreviewViewController>(storyboard);
  ASSERT_TRUE(picker && preview);
  EXPECT_NE(picker, instantiate<DocumentGalleryPicker>(storyboard)) << "a new screen each time";
  EXPECT_EQ(picker->environment(), t.env);
  // The death test runs the call in a child process and matches its error output; the pattern
  // leaves the line number open so that edits to the header do not break it.
  EXPECT_DEATH((void)instantiate<Unlisted>(storyboard),
               "ViewController with identifier Unlisted, not found in DocumentPicker Storyboard\\.\nFile : "
               ".*instantiate\\.hpp \nLine Number : [0-9]+ \nFunction : instantiate\\(fromStoryboard:\\)");
}

}  // namespace
}  // namespace ardenlume
