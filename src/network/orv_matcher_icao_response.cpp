/*
 * Decodes a face-matching reply and maps it to the biometric result. The score and status get
 * fallbacks when absent, the compliance flags are carried over one by one, and the two images are
 * converted only when their text is present.
 */
#include "network/orv_matcher_icao_response.hpp"

#include "network/reply_values.hpp"

namespace ardenlume {

OrvMatcherICAOResponse OrvMatcherICAOResponse::decode(const ReplyReader& reply) {
  OrvMatcherICAOResponse r;
  r.result = reply.number("Result");
  r.status = reply.text("Status");
  r.message = reply.text("Message");
  r.enrollStatus = reply.text("EnrollStatus");
  r.enrollMessage = reply.text("EnrollMessage");
  r.enrollResult = reply.text("EnrollResult");
  r.enrollmentImage = reply.text("EnrollmentImage");
  r.frame = reply.text("Frame");
  // Held as optional booleans, which leaves room for a check with no answer beside passed and
  // failed.
  r.eyeDistanceCompliant = reply.truth("Eye_Distance_Compliant");
  r.openEyesCompliant = reply.truth("Open_Eyes_Compliant");
  r.eyesWearCompliant = reply.truth("Eyes_Wear_Compliant");
  r.faceClearCompliance = reply.truth("Face_Clear_Compliance");
  r.frontalPose = reply.truth("Frontal_Pose");
  r.sufficiantLightCompliant = reply.truth("Sufficiant_Light_Compliant");
  r.uniformLightCompliant = reply.truth("Uniform_Light_Compliant");
  r.blurCompliant = reply.truth("Blur_Compliant");
  r.mouthClosedCompliance = reply.truth("Mouth_Closed_Compliance");
  r.headPositionCompliance = reply.truth("HeadPositionCompliance");
  return r;
}

std::shared_ptr<BiometricResult> OrvMatcherICAOResponse::biometricResult() const {
  auto biometric = std::make_shared<BiometricResult>();
  // -1 marks a missing score and keeps it apart from a returned score of 0.
  biometric->matchScore = result.value_or(-1.0f);
  biometric->enrollmentMessage = enrollMessage;
  // The general status doubles as the liveness verdict: "TRUE" gives live, an absent status not
  // live.
  biometric->isLive = isTrueIgnoringCase(status);
  biometric->eyeDistanceCompliance = eyeDistanceCompliant;
  biometric->openEyesCompliance = openEyesCompliant;
  biometric->eyesWearCompliance = eyesWearCompliant;
  biometric->faceClearCompliance = faceClearCompliance;
  biometric->frontalPoseCompliance = frontalPose;
  biometric->sufficientLightCompliance = sufficiantLightCompliant;
  biometric->uniformLightCompliance = uniformLightCompliant;
  biometric->blurCompliance = blurCompliant;
  biometric->mouthClosedCompliance = mouthClosedCompliance;
  biometric->headPositionCompliance = headPositionCompliance;
  // Needs a true enrolment status as well as the text, so an image sent with a refused enrolment
  // is left out.
  if (isTrueIgnoringCase(enrollStatus) && enrollmentImage) biometric->enrollmentImage = imageFromText(enrollmentImage);
  // The captured frame depends on neither status and is kept even when the person is not live or
  // not enrolled.
  if (frame) biometric->capturedImage = imageFromText(frame);
  return biometric;
}

}  // namespace ardenlume
