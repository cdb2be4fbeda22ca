/*
 * Builds a new storyboard on each call with both selfie screens registered, from which the
 * matching flow instantiates the one its media type selects.
 */
#include "matcher/orv_matcher_storyboard.hpp"

#include "matcher/face_photo_capture_controller.hpp"
#include "matcher/face_video_capture_controller.hpp"

namespace ardenlume {

platform::Storyboard orvMatcherStoryboard(std::shared_ptr<platform::Environment> environment) {
  platform::Storyboard storyboard("OrvMatcher", std::move(environment));
  storyboard.registerScene<FacePhotoCaptureController>();
  storyboard.registerScene<FaceVideoCaptureController>();
  return storyboard;
}

}  // namespace ardenlume
