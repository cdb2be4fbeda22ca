/*
 * Carries a face match's liveness flag, score, two images and photo findings as open fields with
 * no logic of their own.
 */
#pragma once

#include <optional>
#include <string>

#include "ardenlume/export.hpp"
#include "ardenlume/platform/image.hpp"

namespace ardenlume {

// The outcome of matching the holder's face on the verification server.
class ARDENLUME_EXPORT BiometricResult {
 public:
  // Logs "BiometricResult initialized.".
  BiometricResult();

  bool isLive = false;
  // Starts at -1, so an unfilled score differs from a score of 0.
  float matchScore = -1.0f;
  platform::ImagePtr enrollmentImage;
  std::optional<std::string> enrollmentMessage;
  platform::ImagePtr capturedImage;
  // Empty means no verdict; `if (eyeDistanceCompliance)` is true even when it holds false, so read
  // the value itself.
  std::optional<bool> eyeDistanceCompliance;
  std::optional<bool> openEyesCompliance;
  std::optional<bool> eyesWearCompliance;
  std::optional<bool> faceClearCompliance;
  std::optional<bool> frontalPoseCompliance;
  std::optional<bool> sufficientLightCompliance;
  std::optional<bool> uniformLightCompliance;
  std::optional<bool> blurCompliance;
  std::optional<bool> mouthClosedCompliance;
  std::optional<bool> headPositionCompliance;
};

}  // namespace ardenlume
