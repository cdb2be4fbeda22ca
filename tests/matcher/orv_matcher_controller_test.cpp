/*
 * Drives the whole matching flow and checks both of its ends: the requests that reach the server
 * and the reports that reach the delegate. A run goes from the version check to the key request,
 * then to a capture, one match request and its reply. Tests break this chain at different points
 * and expect a code and a text for each: -2 for service or network trouble, -7 for the camera, -8
 * for the reference, -9 for a refused key and -1 for a dismissal. Success is code 0 with a
 * biometric result.
 */
#include <gtest/gtest.h>

#include <regex>

#include "extensions/image_helpers.hpp"
#include "matcher_rig.hpp"
#include "network/api_service.hpp"
#include "support/log_capture.hpp"

namespace ardenlume {
namespace {

using testing::MatcherRig;

// Gives each test a rig of its own. The table tests build a further rig per row, so that no key,
// request or report carries over.
class OrvMatcherControllerTest : public ::testing::Test, public MatcherRig {};

// What a field of a match request should hold.
enum class Field { selfie, reference, client, yes, no, user, stamp, zone };

// One combination of settings with the endpoint it must choose. The fields are listed in sending
// order: the first is expected as var1, the second as var2 and so on.
struct EndpointRow {
  MatcherInputMediaType media;
  bool enroll;
  bool icao;
  bool liveness;
  bool force;
  std::string path;
  std::vector<Field> fields;
};

TEST_F(OrvMatcherControllerTest, EachMediaEnrolmentAndComplianceChoiceSendsItsEndpointWithItsFields) {
  using M = MatcherInputMediaType;
  using F = Field;
  // Liveness travels only with video, as the fourth field, while enrolling adds the user and then
  // the force flag. Photo rows therefore set liveness without a field for it. In the video rows
  // that enrol, liveness and force have opposite values, so swapping the two would be noticed.
  const std::vector<EndpointRow> rows{
      {M::photo, false, false, true, true, "/MatchImageImage", {F::selfie, F::reference, F::client, F::stamp, F::zone}},
      {M::photo, false, true, false, false, "/MatchImageImageGetICAOFrame",
       {F::selfie, F::reference, F::client, F::stamp, F::zone}},
      {M::photo, true, false, true, true, "/MatchImageImageEnroll",
       {F::selfie, F::reference, F::client, F::user, F::yes, F::stamp, F::zone}},
      {M::photo, true, true, true, false, "/MatchImageImageEnrollGetICAOFrame",
       {F::selfie, F::reference, F::client, F::user, F::no, F::stamp, F::zone}},
      {M::video, false, false, true, true, "/MatchImageVideoGetFrame",
       {F::selfie, F::reference, F::client, F::yes, F::stamp, F::zone}},
      {M::video, false, true, false, true, "/MatchImageVideoGetICAOFrame",
       {F::selfie, F::reference, F::client, F::no, F::stamp, F::zone}},
      {M::video, true, false, false, true, "/MatchImageVideoEnrollGetFrame",
       {F::selfie, F::reference, F::client, F::no, F::user, F::yes, F::stamp, F::zone}},
      {M::video, true, true, true, false, "/MatchImageVideoEnrollGetICAOFrame",
       {F::selfie, F::reference, F::client, F::yes, F::user, F::no, F::stamp, F::zone}},
  };
  // Only the shape of the time fields is checked, for example "2024-01-31 09:05:00" and "+0200",
  // since their values depend on when and where the test runs.
  const std::regex stamp(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
  const std::regex zone(R"([+-]\d{4})");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    MatcherRig rig;
    rig.configuration.mediaType = row.media;
    rig.configuration.isEnabledEnrolling = row.enroll;
    rig.configuration.isEnabledICAOCompliantCheck = row.icao;
    rig.configuration.isEnabledLivenessCheck = row.liveness;
    rig.configuration.isEnabledForceEnrolling = row.force;
    rig.start(rig.reference("USER-7"));
    rig.handshake();
    std::string expectedSelfie;
    if (row.media == M::photo) {
      rig.capturePhoto();
    } else {
      // One million bytes is below the two-megabyte limit, so the clip is sent uncompressed and a
      // sample file of the same size gives the expected text.
      rig.recordVideo(1'000'000);
      const auto sample = rig.t.documents / "sample.bin";
      testing::writeFileOfSize(sample, 1'000'000);
      expectedSelfie = platform::base64Encode(*rig.t.env->files->readFile(sample));
    }
    ASSERT_EQ(rig.http->pendingCount(), 1u);
    auto& request = rig.http->next();
    EXPECT_EQ(request.path, row.path);
    EXPECT_EQ(request.url, "https://drs.example.test" + row.path);
    const auto fields = request.fields();
    ASSERT_EQ(fields.size(), row.fields.size());
    // The request is answered before its fields are compared, because the expected photo text is
    // built from the image in the reported result.
    rig.http->respond(request, 200, R"({"Result":0.5})");
    rig.t.loop->runUntilIdle();
    ASSERT_EQ(rig.delegate->calls.size(), 1u);
    ASSERT_TRUE(rig.delegate->calls[0].biometric);
    if (row.media == M::photo) {
      // The whole photo is sent (not the face crop), as the result's frame shows.
      expectedSelfie = *platform::jpegBase64(compressedToMegabytes(rig.delegate->calls[0].biometric->capturedImage, 1));
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      SCOPED_TRACE(fields[i].first);
      EXPECT_EQ(fields[i].first, "var" + std::to_string(i + 1));
      const std::string& value = fields[i].second;
      switch (row.fields[i]) {
        case F::selfie: EXPECT_EQ(value, expectedSelfie); break;
        // Uses the service's own conversion, so this checks which image was sent and not how it is
        // encoded.
        case F::reference: EXPECT_EQ(value, APIService::imageFieldText(rig.referenceFace)); break;
        case F::client: EXPECT_EQ(value, "client-A"); break;
        case F::yes: EXPECT_EQ(value, "true"); break;
        case F::no: EXPECT_EQ(value, "false"); break;
        case F::user: EXPECT_EQ(value, "USER-7"); break;
        case F::stamp: EXPECT_TRUE(std::regex_match(value, stamp)) << value; break;
        case F::zone: EXPECT_TRUE(std::regex_match(value, zone)) << value; break;
      }
    }
    // Only the presence of the header is checked, not its value.
    EXPECT_TRUE(request.header("HMAC").has_value());
  }
}

// Pins the defaults: photo as media type, with enrolling and the compliance check off. A changed
// default would pick another endpoint.
TEST_F(OrvMatcherControllerTest, DefaultConfigurationMatchesAPhotoWithoutComplianceCheck) {
  start(reference());
  handshake();
  capturePhoto();
  ASSERT_EQ(http->pendingCount(), 1u);
  EXPECT_EQ(http->next().path, "/MatchImageImage");
}

TEST_F(OrvMatcherControllerTest, HandshakeRunsOnceWithItsLogLinesAndNeverLogsTheKey) {
  testing::LogCapture log;
  start(reference());
  ASSERT_TRUE(controller());
  EXPECT_TRUE(controller()->loader) << "the loader shows while the handshake runs";
  http->answer("/drsVersion", "WS Version 5");
  // The screen can appear again while the handshake is still under way. The appearance after the
  // key is the second case, and the count of two requests below covers both.
  controller()->viewDidAppear(false);  // before the key: no second handshake
  http->answer("/GetKey", R"({"Status":"true","Key":"flow-key"})");
  controller()->viewDidAppear(false);
  t.loop->runUntilIdle();
  EXPECT_EQ(http->requests().size(), 2u);
  EXPECT_EQ(controller()->hmacKey, "flow-key");
  EXPECT_FALSE(controller()->loader);
  // Texts are matched as the flow writes them, spelling included. The last line ends after the
  // colon, because the key itself must stay out of the log.
  const std::vector<std::string> expected{"Verifying Document Reader status", "Document Reader webservice available",
                                          "Getting HMAC Key", "HMAC Key recieved: "};
  for (const auto& line : expected) EXPECT_EQ(log.count(line), 1) << line;
  EXPECT_FALSE(log.contains("flow-key"));
  EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(OrvMatcherControllerTest, HandshakeFailuresAreReportedAsTheyCameWithTheLoaderHidden) {
  struct Case {
    const char* name;
    std::function<void(MatcherRig&)> answer;
    std::int64_t code;
    std::string message;
    const char* logLine;
  };
  // Both ways for the version check to fail give -2, but with different texts: a page without the
  // service marker is "Service not allowed", while a transport error keeps its own message behind
  // a fixed prefix. A refused key gives -9 with the server's message unchanged.
  const std::vector<Case> cases{
      {"no service marker", [](MatcherRig& r) { r.http->answer("/drsVersion", "<h1>It works</h1>"); }, -2,
       "Service not allowed", "Document Reader failed to verify"},
      {"version check transport failure",
       [](MatcherRig& r) {
         // After fail() the loop has to be run by hand; answer() in the other rows needs no such
         // step.
         r.http->fail(r.http->next(), "Could not connect to server");
         r.t.loop->runUntilIdle();
       },
       -2, "Network Error: URLSessionTask failed with error: Could not connect to server",
       "Document Reader failed to verify"},
      {"key refused",
       [](MatcherRig& r) {
         r.http->answer("/drsVersion", "WS Version 5");
         r.http->answer("/GetKey", R"({"Status":"false","Message":"client unknown"})");
       },
       -9, "client unknown", "Getting HMAC key failed reason: client unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MatcherRig rig;
    testing::LogCapture log;
    rig.start(rig.reference());
    c.answer(rig);
    ASSERT_EQ(rig.delegate->calls.size(), 1u);
    EXPECT_EQ(rig.delegate->calls[0].code, c.code);
    EXPECT_EQ(rig.delegate->calls[0].message, c.message);
    EXPECT_FALSE(rig.delegate->calls[0].biometric);
    EXPECT_EQ(log.count(c.logLine), 1);
    EXPECT_FALSE(rig.controller()->loader);
    // No key may be kept after a failure, since a later capture depends on it.
    EXPECT_FALSE(rig.controller()->hmacKey);
  }
}

// The reply has only a score and a status, so the compliance values and the enrolment image must
// stay unset and not take some default.
TEST_F(OrvMatcherControllerTest, ReplyBecomesTheBiometricResultWithTheSelfieAsFrameInPhotoModeOnly) {
  for (auto media : {MatcherInputMediaType::photo, MatcherInputMediaType::video}) {
    MatcherRig rig;
    rig.configuration.mediaType = media;
    rig.start(rig.reference());
    rig.handshake();
    if (media == MatcherInputMediaType::photo) {
      rig.capturePhoto();
    } else {
      rig.recordVideo(500'000);
    }
    // The alert is up while the request is waiting and has to be gone once the reply has been
    // reported.
    EXPECT_TRUE(rig.loadingAlertShown());
    rig.http->answer(media == MatcherInputMediaType::photo ? "/MatchImageImage" : "/MatchImageVideoGetFrame",
                     R"({"Result":0.81,"Status":"TRUE"})");
    ASSERT_EQ(rig.delegate->calls.size(), 1u);
    const auto& call = rig.delegate->calls[0];
    EXPECT_EQ(call.code, 0);
    EXPECT_EQ(call.message, "Matching done successfully");
    ASSERT_TRUE(call.biometric);
    // The score is a float, so 0.81 is compared with a float tolerance instead of exactly.
    EXPECT_FLOAT_EQ(call.biometric->matchScore, 0.81F);
    EXPECT_TRUE(call.biometric->isLive);
    EXPECT_FALSE(call.biometric->eyeDistanceCompliance);
    EXPECT_FALSE(call.biometric->headPositionCompliance);
    EXPECT_FALSE(call.biometric->enrollmentImage);
    if (media == MatcherInputMediaType::photo) {
      ASSERT_TRUE(call.biometric->capturedImage);
      EXPECT_EQ(call.biometric->capturedImage->width(), 1000);
    } else {
      // The reply brings no frame and a video has no still photo to fall back on, so the image
      // stays empty.
      EXPECT_FALSE(call.biometric->capturedImage);
    }
    EXPECT_FALSE(rig.loadingAlertShown());
  }
}

TEST_F(OrvMatcherControllerTest, CapturesThatCannotBeSentAreRefusedWithoutARequestAndWithoutALoadingAlert) {
  struct Case {
    const char* name;
    std::function<void(MatcherRig&)> arrange;
    bool handshake;
    std::int64_t code;
    std::string message;
  };
  // The first two rows complete the handshake, so their refusal can only come from the reference.
  // The last row has a good reference but no key, and so ends with the service code.
  const std::vector<Case> cases{
      {"enrolling without an identity",
       [](MatcherRig& r) {
         r.configuration.isEnabledEnrolling = true;
         // The reference still has its face here; enrolling is refused because there is no user to
         // enrol.
         r.start(r.reference(std::nullopt));
       },
       true, -8, "Refrence face missing"},
      {"reference without a face",
       [](MatcherRig& r) {
         auto doc = r.reference();
         // The result object exists, so the flow starts normally and refuses only at the capture.
         // A null result is already reported when the screen appears.
         doc->faceImage = nullptr;
         r.start(doc);
       },
       true, -8, "Refrence face missing"},
      {"capture before the key", [](MatcherRig& r) { r.start(r.reference()); }, false, -2, "Service not allowed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MatcherRig rig;
    c.arrange(rig);
    if (c.handshake) rig.handshake();
    rig.capturePhoto();
    // Exactly one report: a refused capture must not be followed by a second error from a request.
    ASSERT_EQ(rig.delegate->calls.size(), 1u);
    EXPECT_EQ(rig.delegate->calls[0].code, c.code);
    EXPECT_EQ(rig.delegate->calls[0].message, c.message);
    EXPECT_EQ(rig.matchRequestCount(), 0u);
    EXPECT_FALSE(rig.loadingAlertShown());
  }
}

TEST_F(OrvMatcherControllerTest, PhotoModeWithoutAnImageIsACameraFailureAndTheAlertGoes) {
  start(reference());
  handshake();
  // Calls the flow directly in the role of the capture screen. The crop text alone is not enough,
  // because photo mode sends the whole image.
  controller()->didCaptureFace("crop", nullptr);
  t.loop->runUntilIdle();
  ASSERT_EQ(delegate->calls.size(), 1u);
  EXPECT_EQ(delegate->calls[0].code, -7);
  EXPECT_EQ(delegate->calls[0].message, "Camera access denied");
  EXPECT_FALSE(loadingAlertShown());
  EXPECT_EQ(matchRequestCount(), 0u);
}

TEST_F(OrvMatcherControllerTest, WithoutReferenceEveryAppearanceReportsAndNoCameraOrHandshakeStarts) {
  start(nullptr);
  ASSERT_EQ(delegate->calls.size(), 1u);
  EXPECT_EQ(delegate->calls[0].code, -8);
  EXPECT_EQ(delegate->calls[0].message, "Refrence face missing");
  // Nothing remembers that the error was already reported, so a second appearance adds a second
  // report.
  controller()->viewDidAppear(false);
  EXPECT_EQ(delegate->calls.size(), 2u);
  // The reference is checked before anything else starts, so there is neither a version check nor
  // a camera session, and the button stays disabled.
  EXPECT_TRUE(http->requests().empty());
  EXPECT_EQ(front->startCount(), 0);
  auto screen = this->screen<FacePhotoCaptureController>();
  ASSERT_TRUE(screen);
  EXPECT_FALSE(screen->showPopup);
  EXPECT_FALSE(screen->cameraButton->isEnabled);
}

// The screen is chosen by start() alone; no handshake is needed for it. Checking both types makes
// sure that exactly the wanted one is on top.
TEST_F(OrvMatcherControllerTest, TheCaptureScreenFollowsTheMediaTypeAsTheOnlyScreenWithTheTitle) {
  for (auto media : {MatcherInputMediaType::photo, MatcherInputMediaType::video}) {
    MatcherRig rig;
    rig.configuration.mediaType = media;
    rig.start(rig.reference());
    auto flow = rig.controller();
    ASSERT_TRUE(flow);
    ASSERT_EQ(flow->viewControllers().size(), 1u);
    const bool photo = std::dynamic_pointer_cast<FacePhotoCaptureController>(flow->topViewController()) != nullptr;
    const bool video = std::dynamic_pointer_cast<FaceVideoCaptureController>(flow->topViewController()) != nullptr;
    EXPECT_EQ(photo, media == MatcherInputMediaType::photo);
    EXPECT_EQ(video, media == MatcherInputMediaType::video);
    EXPECT_EQ(flow->topViewController()->title, "Selfie check");
    EXPECT_EQ(flow->modalPresentationStyle, platform::ModalPresentationStyle::overFullScreen);
  }
}

// Dismissing does not withdraw a request that is already on its way. A delegate must therefore be
// ready for a result after the cancel report: here -1 comes first and then 0 with the score.
TEST_F(OrvMatcherControllerTest, DismissCancelsAndALateReplyStillReports) {
  start(reference());
  handshake();
  capturePhoto();
  auto screen = this->screen<FacePhotoCaptureController>();
  // The match request is still open at this point, so the cancel report has to come from the
  // dismissal itself.
  screen->dismissAction();
  t.loop->runUntilIdle();
  ASSERT_EQ(delegate->calls.size(), 1u);
  EXPECT_EQ(delegate->calls[0].code, -1);
  EXPECT_EQ(delegate->calls[0].message, "The operation was canceled by the user");
  EXPECT_FALSE(delegate->calls[0].biometric);
  http->answer("/MatchImageImage", R"({"Result":0.4})");
  ASSERT_EQ(delegate->calls.size(), 2u);
  EXPECT_EQ(delegate->calls[1].code, 0);
  ASSERT_TRUE(delegate->calls[1].biometric);
  EXPECT_FLOAT_EQ(delegate->calls[1].biometric->matchScore, 0.4F);
}

TEST_F(OrvMatcherControllerTest, AFailedMatchRequestIsANetworkError) {
  start(reference());
  handshake();
  capturePhoto();
  // A transport error, not a reply with an error status. It gets the same prefix and code as a
  // failed version check, and the loading alert has to go here too.
  http->fail(http->next(), "The request timed out.");
  t.loop->runUntilIdle();
  ASSERT_EQ(delegate->calls.size(), 1u);
  EXPECT_EQ(delegate->calls[0].code, -2);
  EXPECT_EQ(delegate->calls[0].message, "Network Error: URLSessionTask failed with error: The request timed out.");
  EXPECT_FALSE(delegate->calls[0].biometric);
  EXPECT_FALSE(loadingAlertShown());
}

}  // namespace
}  // namespace ardenlume
