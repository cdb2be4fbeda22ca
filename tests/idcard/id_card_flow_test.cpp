/*
 * Drives the ID-card scanner from start to delegate report against scripted replies, and checks
 * the order of requests, the result codes and the screens in between. The usual path is handshake,
 * front pick, classification, a country-specific step, the preview, the flip prompt, the back pick
 * and the final report. Qatar cards add a server-side front step and a face match, while the
 * French card used here goes from classification straight to the preview. Table-driven tests build
 * a new harness for each row, so that requests and reports of one row cannot count towards the
 * next. The last tests look at the edit screen alone, without a flow.
 */
#include <gtest/gtest.h>

#include "idcard/id_card_flow_fixture.hpp"
#include "idcard/id_edit_view_controller.hpp"
#include "support/log_capture.hpp"

namespace ardenlume::testing {
namespace {

using Paths = std::vector<std::string>;

class IDCardFlowTest : public ::testing::Test {
 protected:
  IDFlowHarness h;
};

// Front through classification and the Qatar front step, up to the preview
// that waits for Proceed.
void scanQatarFront(IDFlowHarness& h, const std::string& nationality = "Qatar") {
  h.pick();
  // Replies have to be given in the order the flow asks: the country from this one decides that
  // the Qatar front request follows.
  h.answer("/ClassifyIDNew", classification("QAT"));
  h.answer("/ClassifyCropAndScanIDNew", qatarFront(nationality));
}

// Proceed, the flip prompt, and the back side picked.
void flipAndPickBack(IDFlowHarness& h) {
  h.tapProceed();
  // The back picker is reached through this prompt, so the press must come after Proceed and
  // before the next pick. A failed assertion here ends only this helper.
  ASSERT_TRUE(h.pressAlert("Attention"));
  // Shade 120 differs from the default 180 of the front, so the two submitted sides are not the
  // same image.
  h.pick(cardImage(120));
}

// Follows the full Qatar path and checks the delegate at two points where it must still be silent:
// after the front, and after the successful face match. Only the second Proceed produces the one
// report.
TEST_F(IDCardFlowTest, QatarTwoSidedMatchesFrontFaceFirstAndWaitsForProceed) {
  auto scanner = h.makeIDScanner();
  scanner->startScan();
  h.handshake();
  scanQatarFront(h);
  EXPECT_TRUE(h.delegate->calls.empty()) << "a two-sided flow waits for Proceed";
  flipAndPickBack(h);
  h.answer("/ScanAndCropBackQID", qatarBack());
  h.t.loop->runUntilIdle();
  auto& match = h.http->next();
  ASSERT_EQ(match.path, "/MatchImageImage");
  // Stops the test before the index access below if the request does not carry both images.
  ASSERT_GE(match.fields().size(), 2u);
  // The match request is still unanswered here, so the flow's stored result holds the front face
  // read from the first reply. Front and back faces are made with shades 90 and 60, so swapped
  // fields would give a different text.
  EXPECT_EQ(match.fields()[0].second, APIService::imageFieldText(h.idFlow()->scanResult->scanResult->faceImage))
      << "the front face goes first";
  // 0.37 lies just above the pass mark; the next test shows that 0.36 itself is refused.
  h.http->respond(match, 200, R"({"Result":0.37,"Status":"true"})");
  h.t.loop->runUntilIdle();
  EXPECT_TRUE(h.delegate->calls.empty()) << "merged, then waits for Proceed";
  h.tapProceed();

  // Comparing the whole list also catches repeated or additional requests, not just a wrong order.
  EXPECT_EQ(h.http->paths(), (Paths{"/drsVersion", "/GetKey", "/ClassifyIDNew", "/ClassifyCropAndScanIDNew",
                                    "/ScanAndCropBackQID", "/MatchImageImage"}));
  ASSERT_EQ(h.delegate->calls.size(), 1u);
  const auto& call = h.delegate->calls[0];
  EXPECT_EQ(call.code, 1);
  EXPECT_EQ(call.message, "Document scanned successfully");
  ASSERT_TRUE(call.optical);
  EXPECT_EQ(call.optical->passportNumber, "P1234567") << "the back side is merged into the front result";
  EXPECT_TRUE(call.forgery);
}

// A face match must score above the mark to pass. Equality at 0.36, a reply without a score and a
// failed transport all end the same way: one report with code -4 and no optical data, even though
// both sides had been read.
TEST_F(IDCardFlowTest, FaceCheckThatDoesNotPassEndsInErrorReadingDocument) {
  struct Case {
    const char* name;
    std::optional<std::string> reply;  // nothing: the transport fails
  };
  for (const auto& c : std::vector<Case>{{"at the pass mark", R"({"Result":0.36,"Status":"true"})"},
                                         {"no score", R"({"Status":"true"})"},
                                         {"transport failure", std::nullopt}}) {
    SCOPED_TRACE(c.name);
    IDFlowHarness local;
    auto scanner = local.makeIDScanner();
    scanner->startScan();
    local.handshake();
    scanQatarFront(local);
    flipAndPickBack(local);
    local.answer("/ScanAndCropBackQID", qatarBack());
    auto& match = local.http->next();
    ASSERT_EQ(match.path, "/MatchImageImage");
    if (c.reply) {
      local.http->respond(match, 200, *c.reply);
    } else {
      local.http->fail(match, "connection reset");
    }
    local.t.loop->runUntilIdle();
    // The error is reported straight away, with no Proceed tapped after the back side.
    ASSERT_EQ(local.delegate->calls.size(), 1u);
    EXPECT_EQ(local.delegate->calls[0].code, -4);
    EXPECT_FALSE(local.delegate->calls[0].optical);
  }
}

// Checks which request or report follows a classification reply. Country names and codes for Qatar
// match in any of the letter cases listed, and so does the status. An unknown or absent country
// ends with -11, and a false status with -9 and the server's own message.
TEST_F(IDCardFlowTest, ClassificationRoutesByCountryAndStatus) {
  struct Case {
    std::string reply;
    std::optional<std::string> nextPath;  // the request that follows, if any
    std::optional<std::int64_t> code;     // the report, if any
    std::optional<std::string> message;
  };
  // The -11 text quotes the score from the reply: 0.93 when classification() supplies it, and 0
  // when the reply has no score. Each row expects either a next path or a code, not both.
  const std::vector<Case> cases = {
      {classification("QATAR"), "/ClassifyCropAndScanIDNew", std::nullopt, std::nullopt},
      {classification("Qat"), "/ClassifyCropAndScanIDNew", std::nullopt, std::nullopt},
      {classification("QAT", "TRUE"), "/ClassifyCropAndScanIDNew", std::nullopt, std::nullopt},
      {classification("Unknown"), std::nullopt, -11, "Document classification score 0.93 is very low"},
      {R"({"Status":"true"})", std::nullopt, -11, "Document classification score 0 is very low"},
      {R"({"Status":"false","Message":"Bad image"})", std::nullopt, -9, "Bad image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    IDFlowHarness local;
    auto scanner = local.makeIDScanner();
    scanner->startScan();
    local.handshake();
    local.pick();
    local.answer("/ClassifyIDNew", c.reply);
    if (c.nextPath) {
      // next() needs a pending request, so an empty queue ends the test here instead of reaching
      // the call.
      ASSERT_NE(local.http->pendingCount(), 0u);
      EXPECT_EQ(local.http->next().path, *c.nextPath);
    } else {
      EXPECT_EQ(local.http->pendingCount(), 0u);
    }
    if (c.code) {
      ASSERT_EQ(local.delegate->calls.size(), 1u);
      EXPECT_EQ(local.delegate->calls[0].code, *c.code);
      EXPECT_EQ(local.delegate->calls[0].message, c.message);
    } else {
      EXPECT_TRUE(local.delegate->calls.empty());
    }
  }
}

// The front names India as nationality and the back has an empty passport number. That back side
// is refused before any face match is requested, and the reason shows up in the log while the
// delegate gets the general code -4.
TEST_F(IDCardFlowTest, ResidentCardWithoutPassportNumberFailsWithoutFaceCheck) {
  // Created before the scan starts so that it is already collecting when the back side is refused.
  LogCapture logs;
  auto scanner = h.makeIDScanner();
  scanner->startScan();
  h.handshake();
  scanQatarFront(h, "India");
  flipAndPickBack(h);
  h.answer("/ScanAndCropBackQID", qatarBack(""));
  EXPECT_EQ(h.http->pendingCount(), 0u) << "no match request";
  ASSERT_EQ(h.delegate->calls.size(), 1u);
  EXPECT_EQ(h.delegate->calls[0].code, -4);
  EXPECT_TRUE(logs.contains("Not a valid QID back image"));
}

// For a French card the classification reply leads directly to the preview; the card data comes
// from the back side's reply alone.
TEST_F(IDCardFlowTest, OtherCountryTwoSidedMergesBackWithoutFaceCheck) {
  auto scanner = h.makeIDScanner();
  scanner->startScan();
  h.handshake();
  h.pick();
  h.answer("/ClassifyIDNew", classification("FRA"));
  h.tapProceed();
  ASSERT_TRUE(h.pressAlert("Attention"));
  auto back = cardImage(120);
  h.pick(back);
  // mrzBack() contains no document image, which is what makes the check on documentBackImage below
  // meaningful.
  h.answer("/ScanMRIDNew", mrzBack());
  h.tapProceed();
  ASSERT_EQ(h.delegate->calls.size(), 1u);
  const auto& call = h.delegate->calls[0];
  EXPECT_EQ(call.code, 1);
  ASSERT_TRUE(call.optical);
  // The reply sends this value as IssuingStateCode, and it arrives in the result's issuingState.
  EXPECT_EQ(call.optical->issuingState, "FRA");
  EXPECT_TRUE(call.optical->documentBackImage) << "the submitted back image stands in for a missing one";
  // The last request is the back scan, so no face match was sent after it.
  EXPECT_EQ(h.http->paths().back(), "/ScanMRIDNew");
}

// With only the back side to scan there is no front to classify, so the issuing state set by the
// host picks the endpoint. Without a state the scan cannot be routed: startScan reports -8 before
// it returns and presents nothing.
TEST_F(IDCardFlowTest, BackSideOnlyScanRoutesByIssuingState) {
  struct Case {
    std::optional<std::string> state;
    std::optional<std::string> path;
    std::int64_t code;
  };
  for (const auto& c : std::vector<Case>{{"FRA", "/ScanMRIDNew", 1},
                                         {"Qatar", "/ScanAndCropBackQID", 1},
                                         {std::nullopt, std::nullopt, -8}}) {
    SCOPED_TRACE(c.state.value_or("no state"));
    IDFlowHarness local;
    auto scanner = local.makeIDScanner(IDScanFlow::singleSide, IDScanSides::back);
    // The state is set before startScan, which already checks it.
    if (c.state) scanner->setIssuingState(c.state);
    scanner->startScan();
    if (!c.path) {
      ASSERT_EQ(local.delegate->calls.size(), 1u) << "reported inside startScan";
      EXPECT_EQ(local.delegate->calls[0].code, -8);
      EXPECT_EQ(local.delegate->calls[0].message, "Issueing country missing");
      EXPECT_FALSE(local.host->presentedViewController());
      continue;
    }
    local.handshake();
    local.pick();
    // The body has to fit the endpoint, since the two back scans read different fields.
    local.answer(*c.path, *c.path == "/ScanMRIDNew" ? mrzBack() : qatarBack());
    ASSERT_EQ(local.delegate->calls.size(), 1u) << "a one-sided flow reports without Proceed";
    EXPECT_EQ(local.delegate->calls[0].code, c.code);
    ASSERT_TRUE(local.delegate->calls[0].optical);
    EXPECT_TRUE(local.delegate->calls[0].optical->documentBackImage);
  }
}

// Advances the virtual clock to just before and exactly onto the limit: with a 5 second time-out,
// 4.99 gives no report and another 0.01 gives code -3. The second half shows that a pick stops the
// timer and a rescan starts it afresh.
TEST_F(IDCardFlowTest, ScanTimerRunsWhileCapturingAndRestartsOnRescan) {
  ArdenlumeConfiguration().scanTimeout = 5;
  auto scanner = h.makeIDScanner();
  scanner->startScan();
  h.handshake();
  h.t.loop->advance(4.99);
  EXPECT_TRUE(h.delegate->calls.empty());
  h.t.loop->advance(0.01);
  ASSERT_EQ(h.delegate->calls.size(), 1u);
  EXPECT_EQ(h.delegate->calls[0].code, -3);

  IDFlowHarness picked;
  ArdenlumeConfiguration().scanTimeout = 5;
  auto second = picked.makeIDScanner();
  second->startScan();
  picked.handshake();
  picked.t.loop->advance(3);
  picked.pick();
  // 3 seconds before the pick plus 10 after it make 13, well past the limit of 5, so a timer left
  // running would have reported by now.
  picked.t.loop->advance(10);
  EXPECT_TRUE(picked.delegate->calls.empty()) << "no time-out after a pick";
  // Rescan from the preview: a new full interval.
  auto preview = std::dynamic_pointer_cast<DocumentPreviewViewController>(picked.idFlow()->topViewController());
  ASSERT_TRUE(preview);
  preview->rescanAction();
  picked.t.loop->runUntilIdle();
  // Were the 3 seconds from the first capture counted, the report would come 2 seconds after the
  // rescan and fail the check below.
  picked.t.loop->advance(4.99);
  EXPECT_TRUE(picked.delegate->calls.empty());
  picked.t.loop->advance(0.01);
  ASSERT_EQ(picked.delegate->calls.size(), 1u);
  EXPECT_EQ(picked.delegate->calls[0].code, -3);
}

// Four independent set-ups, each in its own scope with its own harness: the gallery source, a flow
// that begins on the back, and picks with auto-cropping on and off.
TEST_F(IDCardFlowTest, FirstScreenGuidanceAndCropping) {
  {  // Gallery: no guidance even with the setting on; the picker starts after the key.
    IDFlowHarness local;
    auto scanner = local.makeIDScanner(IDScanFlow::doubleSide, IDScanSides::front, ScannerSource::gallery);
    scanner->startScan();
    local.handshake();
    EXPECT_FALSE(local.pressAlert("Guidelines"));
    EXPECT_TRUE(std::dynamic_pointer_cast<DocumentPickableController>(local.idFlow()->topViewController()));
  }
  {  // Two-sided flow configured on the back: "flip" from the start.
    IDFlowHarness local;
    auto scanner = local.makeIDScanner(IDScanFlow::doubleSide, IDScanSides::back);
    scanner->startScan();
    // Only the loop runs here, without the handshake, so the animation is checked on the picker
    // shown at the very start.
    local.t.loop->runUntilIdle();
    auto picker = std::dynamic_pointer_cast<DocumentPickableController>(local.idFlow()->topViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->animationGif(), Gif::flip());
  }
  {  // Auto-crop on without an outline: errorReadingDocument.
    IDFlowHarness local;
    auto scanner = local.makeIDScanner();
    scanner->startScan();
    local.handshake();
    // With automatic cropping there is no screen on which the user could supply the missing
    // corners, so the pick ends the scan.
    local.pick(cardImage(), std::nullopt);
    ASSERT_EQ(local.delegate->calls.size(), 1u);
    EXPECT_EQ(local.delegate->calls[0].code, -4);
  }
  {  // Auto-crop off: the edit screen, also without an outline; no image at all is an error.
    IDFlowHarness local;
    IDCardScannerConfiguration configuration("https://verify.example", "client-A", "ID card");
    configuration.scannerSource = ScannerSource::camera;
    configuration.isEnabledAutoCropping = false;
    auto scanner = local.makeIDScanner(configuration);
    scanner->startScan();
    local.handshake();
    local.pick(cardImage(), std::nullopt);
    // The edit screen is presented over the flow rather than pushed, so the picker stays on top of
    // the stack and the second pick below still finds it.
    EXPECT_TRUE(std::dynamic_pointer_cast<IDEditViewController>(local.idFlow()->presentedViewController()));
    EXPECT_TRUE(local.delegate->calls.empty());
    local.pick(nullptr, std::nullopt);
    ASSERT_EQ(local.delegate->calls.size(), 1u);
    EXPECT_EQ(local.delegate->calls[0].code, -4);
  }
}

// Dismissing is not collapsed into one report: two presses before the loop runs give two -1 calls.
// stopScan, in contrast, ends the scan silently.
TEST_F(IDCardFlowTest, EachDismissPressReportsCanceledAndNothingFollowsStopScan) {
  auto scanner = h.makeIDScanner();
  scanner->startScan();
  h.handshake();
  h.idFlow()->dismiss();
  h.idFlow()->dismiss();
  h.t.loop->runUntilIdle();
  ASSERT_EQ(h.delegate->calls.size(), 2u);
  EXPECT_EQ(h.delegate->calls[0].code, -1);
  EXPECT_EQ(h.delegate->calls[1].code, -1);

  IDFlowHarness stopped;
  ArdenlumeConfiguration().scanTimeout = 5;
  auto second = stopped.makeIDScanner();
  second->startScan();
  stopped.handshake();
  second->stopScan();
  // 60 seconds is twelve times the time-out, so a timer that survived stopScan would show up as a
  // report.
  stopped.t.loop->advance(60);
  EXPECT_TRUE(stopped.delegate->calls.empty());
}

// Without titles the buttons show images, and the rescan button takes the rescan image for the
// camera but the upload image for the gallery and for an unset source. Shades 1 to 3 belong to
// three separate image objects.
TEST(IDEditViewControllerTest, ButtonStylesFollowTheConfiguration) {
  const auto approve = cardImage(1);
  const auto rescan = cardImage(2);
  const auto upload = cardImage(3);
  IDCardScannerConfiguration c("https://verify.example", "client-A", "ID card");
  c.scannerSource = ScannerSource::camera;

  auto crop = IDEditViewController::cropButtonStyle(c, approve);
  EXPECT_EQ(crop.image, approve);
  EXPECT_EQ(crop.imageRenderingMode, platform::ImageRenderingMode::alwaysTemplate);
  EXPECT_EQ(crop.cornerRadius, 0.0);
  EXPECT_EQ(IDEditViewController::rescanButtonStyle(c, rescan, upload).image, rescan);
  c.scannerSource = ScannerSource::gallery;
  EXPECT_EQ(IDEditViewController::rescanButtonStyle(c, rescan, upload).image, upload);
  c.scannerSource = std::nullopt;
  EXPECT_EQ(IDEditViewController::rescanButtonStyle(c, rescan, upload).image, upload);

  c.doneButtonTitle = "Crop it";
  // Set to a different text to prove that the crop button takes its caption from doneButtonTitle.
  c.cropButtonTitle = "never read here";
  crop = IDEditViewController::cropButtonStyle(c, approve);
  // A title replaces the image, and the configured title colour and font then apply.
  EXPECT_FALSE(crop.image);
  EXPECT_EQ(crop.title, "Crop it");
  EXPECT_EQ(crop.titleColor, c.buttonTitleColor);
  EXPECT_EQ(crop.titleFont, c.buttonTitleFont);
}

// A side that arrives without corners still needs something to drag, so the screen opens with an
// outline 75 pixels inside each edge. For the 1000 x 600 image that gives 1000 - 75 = 925 and 600
// - 75 = 525.
TEST(IDEditViewControllerTest, SideWithoutOutlineOpensWithTheDefaultOutline) {
  TestEnvironment t;
  auto edit = std::make_shared<IDEditViewController>(t.env);
  IDCardScannerConfiguration c("https://verify.example", "client-A", "ID card");
  c.scanSide = IDScanSides::front;
  edit->configuration = c;
  IDCardScan scan;
  scan.documentFront = DocumentScan{std::make_shared<const platform::Image>(
                                        1000, 600, 3, std::vector<std::uint8_t>(1000 * 600 * 3, 128)),
                                    nullptr, std::nullopt};
  // Configuration and scan must both be assigned before the view loads and appears, because the
  // outline is worked out from the side chosen and its image.
  edit->scanResult = scan;
  edit->loadViewIfNeeded();
  edit->viewWillAppear(false);
  ASSERT_TRUE(edit->controller);
  const auto& q = edit->controller->quad;
  EXPECT_EQ(q.topLeft, (Point{75, 75}));
  EXPECT_EQ(q.topRight, (Point{925, 75}));
  EXPECT_EQ(q.bottomRight, (Point{925, 525}));
  EXPECT_EQ(q.bottomLeft, (Point{75, 525}));
}

}  // namespace
}  // namespace ardenlume::testing
