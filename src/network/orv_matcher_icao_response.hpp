#pragma once
// The reply of every face-matching request: score, liveness, enrolment and
// the photo-compliance flags.

#include <memory>
#include <optional>
#include <string>

#include "ardenlume/biometric_result.hpp"
#include "network/reply_reader.hpp"

namespace ardenlume {

struct OrvMatcherICAOResponse {
  std::optional<float> result;
  std::optional<std::string> status;
  std::optional<std::string> message;
  std::optional<std::string> enrollStatus;
  std::optional<std::string> enrollMessage;
  std::optional<std::string> enrollResult;
  std::optional<std::string> enrollmentImage;
  std::optional<std::string> frame;
  std::optional<bool> eyeDistanceCompliant;
  std::optional<bool> openEyesCompliant;
  std::optional<bool> eyesWearCompliant;
  std::optional<bool> faceClearCompliance;
  std::optional<bool> frontalPose;
  std::optional<bool> sufficiantLightCompliant;
  std::optional<bool> uniformLightCompliant;
  std::optional<bool> blurCompliant;
  std::optional<bool> mouthClosedCompliance;
  std::optional<bool> headPositionCompliance;

  [[nodiscard]] static OrvMatcherICAOResponse decode(const ReplyReader& reply);
  // Never nothing: score -1 and not live when the reply says nothing.
  [[nodiscard]] std::shared_ptr<BiometricResult> biometricResult() const;
};

}  // namespace ardenlume
