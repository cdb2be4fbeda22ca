/*
 * Runs the passport scanning flow from startScan to the report on the delegate, with scripted HTTP
 * replies, scripted chip reads and a virtual clock in place of the real ones. The usual path is
 * handshake (/drsVersion, then /GetKey), a picked page, the classification reply, then perhaps a
 * chip read and /DSChecker. The order matters: a reply can be given once its request is pending,
 * so the loop is run between steps. Table tests build a fresh harness for each row, so that
 * requests, delegate calls and clock time do not carry over; the last two tests use the fixture's
 * own harness.
 */
#include <gtest/gtest.h>

#include "capture/document_gallery_picker.hpp"
#include "capture/document_preview_view_controller.hpp"
#include "capture/passport_scanner_view_controller.hpp"
#include "passport/nfc_scanner_view_controller.hpp"
#include "passport/passport_scanner_controller.hpp"
#include "passport_flow_fixture.hpp"
#include "support/log_capture.hpp"

namespace ardenlume {
namespace {

using testing::FlowHarness;

// The fixture is itself a FlowHarness, so tests without a table can use t, http, delegate and host
// directly. Inside the tables a local `h` takes that role.
class PassportFlowTest : public ::testing::Test, public FlowHarness {
 protected:
  // The dynamic cast gives null when no flow is presented or when it is of another type, so
  // callers must expect an empty pointer.
  std::shared_ptr<PassportScannerController> controller() const {
    return std::dynamic_pointer_cast<PassportScannerController>(flow());
  }
};

// The capture screen on top hands over a page, as the MRZ camera does once it has read one.
void pickPage(FlowHarness& h) {
  auto nav = std::dynamic_pointer_cast<PassportScannerController>(h.flow());
  // Both casts may give null: with no flow on screen, or with a top screen that cannot hand over
  // pages. The ASSERT then leaves this helper alone, and the calling test runs on with a failure
  // recorded.
  auto picker = nav ? std::dynamic_pointer_cast<DocumentPickableController>(nav->topViewController()) : nullptr;
  ASSERT_TRUE(picker);
  nav->didPickImage(*picker, testing::pageImage(), std::nullopt);
  // The classification request must be pending before answerClassification can reply to it, so the
  // work queued by the pick is run here.
  h.t.loop->runUntilIdle();
}

// Callers look for the chip read or the delegate call straight after this, without running the
// loop themselves.
void answerClassification(FlowHarness& h, const std::string& reply = testing::classifyReply()) {
  h.http->answer("/ClassifyCropDetectAndScanPassportNew", reply);
}

// Both rows must end in the same report. The difference is one extra request: when the chip's face
// image cannot be decoded locally, /DecodeImage goes out before /DSChecker.
TEST_F(PassportFlowTest, ElectronicPassportEndsInOneSuccessWithChipResultAndMergedForgery) {
  struct Case {
    const char* name;
    bool faceDecodesOnDevice;
    // The full list of requests in the order sent, so an extra, missing or swapped request fails
    // the row.
    std::vector<std::string> paths;
  };
  const std::vector<Case> cases = {
      {"face decodes on the device", true,
       {"/drsVersion", "/GetKey", "/ClassifyCropDetectAndScanPassportNew", "/DSChecker"}},
      {"face needs the server", false,
       {"/drsVersion", "/GetKey", "/ClassifyCropDetectAndScanPassportNew", "/DecodeImage", "/DSChecker"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FlowHarness h;
    // Capturing starts before startScan and at the most detailed level, so the checks for secrets
    // at the end cover the whole flow.
    testing::LogCapture log(LogLevel::verbose);
    auto scanner = h.makeScanner(PassportScanningType::electronic);
    scanner->startScan();
    h.handshake();
    ASSERT_TRUE(h.top<PassportScannerViewController>());
    pickPage(h);
    answerClassification(h);
    ASSERT_TRUE(h.top<NFCScannerViewController>());
    ASSERT_TRUE(h.chip->hasPending());
    // Queued ahead instead of answered, because the requests that follow the chip read go out
    // within the single runUntilIdle below. In the first row this reply is simply left over, as
    // its path is not requested.
    h.http->queueReply("/DecodeImage",
                       nlohmann::json{{"Status", "true"}, {"Image", *platform::jpegBase64(testing::pageImage())}}.dump());
    // Upper-case "TRUE" counts as success here. On success the report says "Verified" and the
    // service's own "trusted" is dropped; a refused check shows the service's message instead, as
    // the outcome table below expects.
    h.http->queueReply("/DSChecker", nlohmann::json{{"Status", "TRUE"}, {"Message", "trusted"}}.dump());
    h.chip->succeed(h.chip->next(), testing::chipModel(testing::kMrz, c.faceDecodesOnDevice));
    h.t.loop->runUntilIdle();
    EXPECT_EQ(h.http->pendingCount(), 0u);
    EXPECT_EQ(h.http->paths(), c.paths);
    ASSERT_EQ(h.delegate->calls.size(), 1u);
    const auto& call = h.delegate->calls[0];
    EXPECT_EQ(call.code, 1);
    EXPECT_EQ(call.message, "Document scanned successfully");
    ASSERT_TRUE(call.optical);
    ASSERT_TRUE(call.electronic);
    EXPECT_TRUE(call.electronic->faceImage);
    ASSERT_TRUE(call.forgery);
    // This compares pointers: the report and the electronic result must share one forgery object,
    // which holds the chip's findings together with the page's scores.
    EXPECT_EQ(call.forgery, call.electronic->forgeryResult);
    EXPECT_EQ(call.forgery->chipCheckResult, "Verified");
    EXPECT_EQ(call.forgery->mrzMatch, 1);
    EXPECT_EQ(call.forgery->forgeryScore, 0.02);
    EXPECT_EQ(call.forgery->counterForgeryScore, 0.01);
    EXPECT_EQ(call.forgery->recaptureScore, 0.03);
    EXPECT_EQ(call.barcode, nullptr);
    // The read was asked for as the chip screen says.
    const auto& options = h.chip->reads().at(0).options;
    EXPECT_EQ(options.accessKeyKind, platform::ChipAccessKeyKind::mrzKey);
    // The key is made of three MRZ fields, each followed by its check digit: document number
    // L898902C3 with 6, birth date 740812 with 2, expiry date 120415 with 9.
    EXPECT_EQ(options.accessKey, "L898902C3674081221204159");
    EXPECT_TRUE(options.dataGroups.empty());
    EXPECT_TRUE(options.skipSecureElements);
    EXPECT_FALSE(options.skipCA);
    EXPECT_TRUE(options.skipPACE);
    EXPECT_FALSE(options.passiveAuthenticationUsingOpenSSL);
    ASSERT_TRUE(options.masterListURL);
    EXPECT_EQ(options.masterListURL->filename(), "masterList.pem");
    // Neither secret reaches the log; the public signing certificate may.
    EXPECT_FALSE(log.contains(testing::kFlowKey));
    EXPECT_FALSE(log.contains(options.accessKey));
    EXPECT_FALSE(log.contains(ArdenlumeConfiguration().keyExchangeKey));
    EXPECT_TRUE(log.contains("Document Signing Certificate: -----BEGIN CERTIFICATE-----"));
  }
}

// The timeout limits the wait for a page and nothing later. Picking a page or stopping the scan
// must end it for good, which the rows prove by running the clock far past 5 s.
TEST_F(PassportFlowTest, ScanTimerFiresOnlyWhileCapturing) {
  struct Case {
    const char* name;
    PassportScanningType type;
    // What follows the handshake, on the virtual clock.
    std::function<void(FlowHarness&, PassportScanner&)> drive;
    bool timesOut;
  };
  const std::vector<Case> cases = {
      {"left alone", PassportScanningType::optical,
       [](FlowHarness& h, PassportScanner&) {
         // The two steps pin the deadline from both sides: silence at 4.99 s, a report at 5.00 s.
         h.t.loop->advance(4.99);
         EXPECT_TRUE(h.delegate->calls.empty());
         h.t.loop->advance(0.01);
       },
       true},
      {"page picked at 3 s", PassportScanningType::optical,
       [](FlowHarness& h, PassportScanner&) {
         // The page comes 2 s before the deadline, and its classification request then stays
         // unanswered for 30 s. A slow server must not be reported as a scan timeout.
         h.t.loop->advance(3);
         pickPage(h);
         h.t.loop->advance(30);
       },
       false},
      {"chip read of 120 s", PassportScanningType::electronic,
       [](FlowHarness& h, PassportScanner&) {
         pickPage(h);
         answerClassification(h);
         ASSERT_TRUE(h.chip->hasPending());
         // The read stays open for 24 times the timeout, as holding the phone to a chip may take
         // long.
         h.t.loop->advance(120);
       },
       false},
      {"stopped", PassportScanningType::electronic,
       [](FlowHarness& h, PassportScanner& scanner) {
         // The flow and its camera screen are fetched before stopScan, since flow() is null
         // afterwards. The shared pointers keep both objects alive for the late calls below.
         auto nav = std::dynamic_pointer_cast<PassportScannerController>(h.flow());
         auto camera = h.top<PassportScannerViewController>();
         scanner.stopScan();
         h.t.loop->advance(100);
         // Late reports of the screens left behind reach nobody either.
         nav->didPickImage(*camera, testing::pageImage(), std::nullopt);
         nav->dismiss();
         h.t.loop->advance(100);
         EXPECT_EQ(h.flow(), nullptr);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FlowHarness h;
    // Set once the harness exists and before startScan, so that the scan runs with it; the "left
    // alone" row depends on exactly this value.
    ArdenlumeConfiguration().scanTimeout = 5;
    auto scanner = h.makeScanner(c.type);
    scanner->startScan();
    h.handshake();
    // The time is taken after the handshake, because the 5 s count from the moment capturing
    // begins and not from startScan.
    const double started = h.t.loop->elapsed();
    c.drive(h, *scanner);
    // The remaining rows are left in the middle of the flow or stopped, so they expect no report
    // at all, neither success nor failure.
    if (!c.timesOut) {
      EXPECT_TRUE(h.delegate->calls.empty());
      continue;
    }
    ASSERT_EQ(h.delegate->calls.size(), 1u);
    EXPECT_EQ(h.delegate->calls[0].code, -3);
    EXPECT_EQ(h.delegate->calls[0].message, "Scan timeout");
    EXPECT_DOUBLE_EQ(h.delegate->calls[0].at - started, 5.0);
    EXPECT_EQ(h.delegate->calls[0].optical, nullptr);
    ASSERT_TRUE(h.delegate->calls[0].forgery);
    // -1 means that no comparison took place. A timeout still brings a forgery object, although no
    // page was read.
    EXPECT_EQ(h.delegate->calls[0].forgery->mrzMatch, -1);
  }
}

// In these rows the gallery source changes the first screen for optical scans alone; an electronic
// scan still opens the camera. The guidance alert belongs to the optical camera scan.
TEST_F(PassportFlowTest, FirstScreenAndGuidanceFollowTypeAndSource) {
  struct Case {
    PassportScanningType type;
    ScannerSource source;
    const char* screen;
    bool guidance;
  };
  const std::vector<Case> cases = {
      {PassportScanningType::optical, ScannerSource::camera, PassportScannerViewController::sceneIdentifier, true},
      {PassportScanningType::optical, ScannerSource::gallery, DocumentGalleryPicker::sceneIdentifier, false},
      {PassportScanningType::electronic, ScannerSource::camera, PassportScannerViewController::sceneIdentifier, false},
      {PassportScanningType::electronic, ScannerSource::gallery, PassportScannerViewController::sceneIdentifier, false},
      {PassportScanningType::automatic, ScannerSource::camera, PassportScannerViewController::sceneIdentifier, false},
      {PassportScanningType::chip, ScannerSource::camera, NFCScannerViewController::sceneIdentifier, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.screen) + " " + std::to_string(static_cast<int>(c.type)));
    FlowHarness h;
    auto scanner = h.makeScanner(c.type, c.source);
    scanner->startScan();
    // No reply has been given yet at this point, so the first screen must come up without waiting
    // for the service.
    h.t.loop->runUntilIdle();
    auto top = h.flow()->topViewController();
    // Asks the top screen for its type with one cast after another, and falls back to "other" so
    // that an unexpected screen shows up as a readable mismatch.
    const std::string shown = std::dynamic_pointer_cast<PassportScannerViewController>(top) ? PassportScannerViewController::sceneIdentifier
                              : std::dynamic_pointer_cast<DocumentGalleryPicker>(top) ? DocumentGalleryPicker::sceneIdentifier
                              : std::dynamic_pointer_cast<NFCScannerViewController>(top) ? NFCScannerViewController::sceneIdentifier
                                                                                           : "other";
    EXPECT_EQ(shown, c.screen);
    EXPECT_EQ(top->title, "Passport");
    h.http->answer("/drsVersion", "WS Version 4.2");
    h.http->answer("/GetKey", nlohmann::json{{"Status", "true"}, {"Key", testing::kFlowKey}}.dump());
    // Looked up after the key reply, since the guidance waits for the handshake to finish.
    auto alert = std::dynamic_pointer_cast<platform::AlertController>(h.flow()->presentedViewController());
    EXPECT_EQ(alert != nullptr, c.guidance);
    if (alert) {
      EXPECT_EQ(alert->title, "Guidelines");
      EXPECT_EQ(alert->message, PassportScannerController::kGuidelinesText);
      // The line above compares the text with its own constant and would accept any edit of it;
      // the fixed length catches an edit that adds or drops characters.
      EXPECT_EQ(std::string(PassportScannerController::kGuidelinesText).size(), 135u);
    }
  }
}

TEST_F(PassportFlowTest, OutcomeAfterClassificationFollowsTypeSourceAndChip) {
  // What the scripted reader does in a row. With notRead, the flow must not even ask for a read.
  enum class Chip { notRead, succeeds, userCanceled, connectionError };
  struct Case {
    const char* name;
    PassportScanningType type;
    ScannerSource source;
    // A string and not a bool, because the exact spelling decides: "True" is treated as not
    // electronic. It matters for the automatic type; electronic from the camera reads the chip
    // even with "false", and optical does not with "true".
    std::string isEPass;
    Chip chip;
    std::int64_t code;
    bool optical;
    bool electronic;
  };
  // Closing the chip sheet means different things by type. An automatic scan falls back to the
  // page and succeeds with code 1, while an electronic scan ends as cancelled with -1. A lost
  // connection is an error for the automatic scan too, with -5 and no page result.
  const std::vector<Case> cases = {
      {"optical", PassportScanningType::optical, ScannerSource::camera, "true", Chip::notRead, 1, true, false},
      {"electronic from the gallery never reads the chip", PassportScanningType::electronic, ScannerSource::gallery,
       "true", Chip::notRead, 1, true, false},
      {"auto, not electronic", PassportScanningType::automatic, ScannerSource::camera, "false", Chip::notRead, 1,
       true, false},
      {"auto, \"True\" is not \"true\"", PassportScanningType::automatic, ScannerSource::camera, "True",
       Chip::notRead, 1, true, false},
      {"auto, sheet closed", PassportScanningType::automatic, ScannerSource::camera, "true", Chip::userCanceled, 1,
       true, false},
      {"auto, connection lost", PassportScanningType::automatic, ScannerSource::camera, "true",
       Chip::connectionError, -5, false, false},
      {"electronic, sheet closed", PassportScanningType::electronic, ScannerSource::camera, "false",
       Chip::userCanceled, -1, false, false},
      {"auto, read", PassportScanningType::automatic, ScannerSource::camera, "true", Chip::succeeds, 1, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FlowHarness h;
    auto scanner = h.makeScanner(c.type, c.source);
    scanner->startScan();
    h.handshake();
    pickPage(h);
    answerClassification(h, testing::classifyReply(testing::kMrz, c.isEPass));
    EXPECT_EQ(h.chip->hasPending(), c.chip != Chip::notRead);
    if (c.chip == Chip::succeeds) {
      h.chip->succeed(h.chip->next(), testing::chipModel());
      h.t.loop->runUntilIdle();
      // A refused certificate does not fail the scan: the row still expects code 1, and the
      // refusal is visible in chipCheckResult alone.
      h.http->answer("/DSChecker", nlohmann::json{{"Status", "false"}, {"Message", "unknown signer"}}.dump());
    } else if (c.chip != Chip::notRead) {
      h.chip->fail(h.chip->next(),
                   c.chip == Chip::userCanceled ? ChipReaderErrorKind::userCanceled : ChipReaderErrorKind::connectionError);
      h.t.loop->runUntilIdle();
      // After a failed read the report is held back for 0.3 s, and so is the fallback to the page
      // result. Nothing may arrive before the clock moves.
      EXPECT_TRUE(h.delegate->calls.empty());
      h.t.loop->advance(0.3);
    }
    ASSERT_EQ(h.delegate->calls.size(), 1u);
    const auto& call = h.delegate->calls[0];
    EXPECT_EQ(call.code, c.code);
    EXPECT_EQ(call.optical != nullptr, c.optical);
    EXPECT_EQ(call.electronic != nullptr, c.electronic);
    ASSERT_TRUE(call.forgery);
    // The forgery object has three forms: with the chip's verdict after a read, with the page's
    // scores when only the page counts, and without scores on failure, even though the page had
    // been classified by then.
    if (c.electronic) {
      EXPECT_EQ(call.forgery->chipCheckResult, "unknown signer");
    } else if (c.optical) {
      // A fresh object with the page's scores.
      EXPECT_EQ(call.forgery->forgeryScore, 0.02);
      EXPECT_EQ(call.forgery->isChipAuthenticated, -1);
    } else {
      EXPECT_EQ(call.forgery->forgeryScore, std::nullopt);
    }
  }
}

// The MRZ of the page is compared with that of the chip: 1 for equal, 0 for different, -1 when the
// page gave none to compare.
TEST_F(PassportFlowTest, MrzMatchComparesIgnoringLetterCase) {
  struct Case {
    std::string opticalMrz;
    std::int64_t match;
  };
  std::string lowered = testing::kMrz;
  // tolower is undefined for negative values, and plain char may be signed, hence the detour
  // through unsigned char.
  for (auto& ch : lowered) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // The second row adds a single filler character, so a comparison that stops at the shorter text
  // or trims fillers would wrongly give 1.
  const std::vector<Case> cases = {
      {lowered, 1},
      {testing::kMrz + "<", 0},
      {"", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opticalMrz);
    FlowHarness h;
    auto scanner = h.makeScanner(PassportScanningType::electronic);
    scanner->startScan();
    h.handshake();
    pickPage(h);
    answerClassification(h, testing::classifyReply(c.opticalMrz));
    h.chip->succeed(h.chip->next(), testing::chipModel());
    h.t.loop->runUntilIdle();
    h.http->answer("/DSChecker", nlohmann::json{{"Status", "true"}}.dump());
    ASSERT_EQ(h.delegate->calls.size(), 1u);
    EXPECT_EQ(h.delegate->calls[0].forgery->mrzMatch, c.match);
  }
}

// Each row breaks the flow at another stage and expects one report with that stage's code and
// text.
TEST_F(PassportFlowTest, FailuresReachTheHostWithTheirCodeAndText) {
  struct Case {
    const char* name;
    std::function<void(FlowHarness&)> drive;
    std::int64_t code;
    std::string message;
  };
  // Brings the flow to the point where the chip read is due. It captures nothing, and rows that
  // use it capture it by reference, which holds as the table is used within this test.
  auto toChip = [](FlowHarness& h) {
    h.handshake();
    pickPage(h);
    answerClassification(h);
  };
  const std::vector<Case> cases = {
      {"service not allowed",
       [](FlowHarness& h) {
         h.t.loop->runUntilIdle();
         h.http->answer("/drsVersion", "<h1>Bad Gateway</h1>");
       },
       -2, "Service not allowed"},
      {"key refused",
       [](FlowHarness& h) {
         h.t.loop->runUntilIdle();
         h.http->answer("/drsVersion", "WS Version 4.2");
         h.http->answer("/GetKey", nlohmann::json{{"Status", "false"}, {"Message", "Unknown client"}}.dump());
       },
       -9, "Unknown client"},
      {"simulator",
       [&](FlowHarness& h) {
         // Changed after startScan but before the chip stage, so the device model has to be read
         // after startScan returns. The page is still picked before the error comes.
         h.t.env->device.modelIdentifier = "x86_64";
         toChip(h);
       },
       -10, "Android Error not applicable for iOS"},
      {"certificate check fails",
       [&](FlowHarness& h) {
         toChip(h);
         h.chip->succeed(h.chip->next(), testing::chipModel());
         h.t.loop->runUntilIdle();
         // The request taken here is the certificate check, the one sent after a successful chip
         // read.
         h.http->fail(h.http->next(), "Could not connect to server");
         h.t.loop->runUntilIdle();
         EXPECT_TRUE(h.delegate->calls.empty());
         auto screen = h.top<NFCScannerViewController>();
         ASSERT_TRUE(screen);
         // By now the loader is gone and no alert stands in its place, yet the host has heard
         // nothing. The report follows 0.3 s later, pinned by the steps of 0.299 and 0.001.
         EXPECT_EQ(screen->loader, nullptr);
         EXPECT_EQ(screen->presentedViewController(), nullptr);
         h.t.loop->advance(0.299);
         EXPECT_TRUE(h.delegate->calls.empty());
         h.t.loop->advance(0.001);
       },
       -2, "Network Error: URLSessionTask failed with error: Could not connect to server"},
      {"camera failure reported on the session queue",
       [](FlowHarness& h) {
         h.handshake();
         auto nav = std::dynamic_pointer_cast<PassportScannerController>(h.flow());
         std::weak_ptr<PassportScannerController> weak = nav;
         std::weak_ptr<PassportScannerViewController> camera = h.top<PassportScannerViewController>();
         // The failure is raised away from the main queue, yet must reach the delegate. Weak
         // pointers keep the queued task from prolonging the life of the flow or its screen.
         h.t.loop->makeSerialQueue("session")->async([weak, camera] {
           if (auto flow = weak.lock()) flow->didFailWithError(*camera.lock(), ArdenlumeError::cameraAccessFailed());
         });
         h.t.loop->runUntilIdle();
       },
       -7, "Camera access denied"},
      {"dismiss button",
       [](FlowHarness& h) {
         h.handshake();
         h.top<PassportScannerViewController>()->dismissAction();
         h.t.loop->runUntilIdle();
       },
       -1, "The operation was canceled by the user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FlowHarness h;
    auto scanner = h.makeScanner(PassportScanningType::electronic);
    scanner->startScan();
    c.drive(h);
    // Exactly one report, with no partial result: even when the certificate check fails after both
    // page and chip were read, neither is handed over.
    ASSERT_EQ(h.delegate->calls.size(), 1u);
    EXPECT_EQ(h.delegate->calls[0].code, c.code);
    EXPECT_EQ(h.delegate->calls[0].message, c.message);
    EXPECT_EQ(h.delegate->calls[0].optical, nullptr);
    EXPECT_EQ(h.delegate->calls[0].electronic, nullptr);
  }
}

TEST_F(PassportFlowTest, KeyReplyCarriesOnWhenNoLoaderIsUp) {
  auto scanner = makeScanner(PassportScanningType::optical);
  scanner->startScan();
  t.loop->runUntilIdle();
  http->answer("/drsVersion", "WS Version 4.2");
  // The loader is gone before the key arrives (nothing would call back).
  auto nav = controller();
  // The field is emptied before the loader is dismissed, so the controller already has none when
  // the key reply comes in. The flow must then go on by itself instead of waiting for a dismissal.
  if (auto shown = std::exchange(nav->loader, nullptr)) shown->dismiss(false);
  t.loop->runUntilIdle();
  http->answer("/GetKey", nlohmann::json{{"Status", "true"}, {"Key", testing::kFlowKey}}.dump());
  EXPECT_EQ(nav->hmacKey, testing::kFlowKey);
  // Confirming the guidance succeeds only if the alert came up, which shows that the flow went on
  // past the key; the timer is checked after that.
  EXPECT_TRUE(pressGuidelinesOK());
  EXPECT_TRUE(nav->timer);
}

TEST_F(PassportFlowTest, BadAddressIsReportedInsideStartScanAndPresentsNothing) {
  auto scanner = makeScanner(PassportScanningType::optical, ScannerSource::camera, "not a url");
  bool completed = false;
  scanner->startScan([&] { completed = true; });
  // Checked before the loop runs, so the error must be reported synchronously from within
  // startScan.
  ASSERT_EQ(delegate->calls.size(), 1u);
  EXPECT_EQ(delegate->calls[0].code, -2);
  EXPECT_EQ(delegate->calls[0].message, "Invalid service URL: not a url");
  // Unlike a timeout, this failure brings no forgery object, as no flow was started.
  EXPECT_EQ(delegate->calls[0].forgery, nullptr);
  // Gives any queued presentation, completion or request its chance to run, so the checks below
  // show that none was queued.
  t.loop->runUntilIdle();
  EXPECT_FALSE(completed);
  EXPECT_EQ(host->presentedViewController(), nullptr);
  EXPECT_EQ(http->pendingCount(), 0u);
}

}  // namespace
}  // namespace ardenlume
