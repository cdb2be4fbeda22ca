// Face matching: a selfie photo or video against the reference face, each with
// a form that also asks for the photo-compliance (ICAO) check.

#include "network/api_service.hpp"

namespace ardenlume {
namespace {

// Request values are strings, so switches travel as these lower-case words.
std::string flag(bool value) { return value ? "true" : "false"; }

}  // namespace

// Common path of the four match requests. The values arrive without field names, so their order in
// each caller's list matters. Callers put in the client name themselves because further values may
// follow it; only the time values are added here.
void APIService::match(const std::string& path, std::vector<std::string> values, const std::string& key,
                       NetworkCompletion<OrvMatcherICAOResponse> completion) const {
  const auto fields = makeRequestFields(withTime(std::move(values)));
  sendSignedRequest<OrvMatcherICAOResponse>(path, fields, canonicalText(fields), key, std::move(completion));
}

void APIService::matchImageImage(const std::string& selfie, const platform::ImagePtr& referenceFace, bool icao,
                                 const std::string& key,
                                 NetworkCompletion<OrvMatcherICAOResponse> completion) const {
  // `icao` selects the endpoint and is not sent as a value, unlike the liveness and enrolment
  // switches.
  match(icao ? "/MatchImageImageGetICAOFrame" : "/MatchImageImage",
        {selfie, imageFieldText(referenceFace), clientName_}, key, std::move(completion));
}

void APIService::matchImageVideo(const std::string& video, const platform::ImagePtr& referenceFace, bool liveness,
                                 bool icao, const std::string& key,
                                 NetworkCompletion<OrvMatcherICAOResponse> completion) const {
  // The plain video path ends in "GetFrame" while the plain photo path has no suffix, so the paths
  // are written out in full rather than assembled from parts.
  match(icao ? "/MatchImageVideoGetICAOFrame" : "/MatchImageVideoGetFrame",
        {video, imageFieldText(referenceFace), clientName_, flag(liveness)}, key, std::move(completion));
}

void APIService::matchImageImageEnroll(const std::string& selfie, const platform::ImagePtr& referenceFace,
                                       bool forceEnroll, bool icao, const std::string& userID,
                                       const std::string& key,
                                       NetworkCompletion<OrvMatcherICAOResponse> completion) const {
  // A photo has no liveness switch, so the user ID comes straight after the client name.
  match(icao ? "/MatchImageImageEnrollGetICAOFrame" : "/MatchImageImageEnroll",
        {selfie, imageFieldText(referenceFace), clientName_, userID, flag(forceEnroll)}, key, std::move(completion));
}

void APIService::matchImageVideoEnroll(const std::string& video, const platform::ImagePtr& referenceFace,
                                       bool liveness, bool forceEnroll, bool icao, const std::string& userID,
                                       const std::string& key,
                                       NetworkCompletion<OrvMatcherICAOResponse> completion) const {
  // Liveness goes before the user ID and the enrolment switch after it: with liveness true, user
  // "42" and no forced enrolment, the client name is followed by "true", "42", "false".
  match(icao ? "/MatchImageVideoEnrollGetICAOFrame" : "/MatchImageVideoEnrollGetFrame",
        {video, imageFieldText(referenceFace), clientName_, flag(liveness), userID, flag(forceEnroll)}, key,
        std::move(completion));
}

}  // namespace ardenlume
