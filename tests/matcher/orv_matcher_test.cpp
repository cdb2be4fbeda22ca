/*
 * Drives an OrvMatcher through startScan and stopScan and checks what reaches its delegate and
 * what the host controller presents. The matching tests call start, handshake and capturePhoto in
 * that order before the match request is answered, while the address and missing-presenter tests
 * build their own matcher. Outcomes collect in delegate->calls, and the loop must run before
 * presentation, dismissal or completions can be judged.
 */
#include <gtest/gtest.h>

#include "matcher_rig.hpp"
#include "network/api_service.hpp"

namespace ardenlume {
namespace {

using testing::MatcherRig;

class OrvMatcherTest : public ::testing::Test, public MatcherRig {};

TEST_F(OrvMatcherTest, AnUnusableAddressIsReportedAtOnceAndNothingIsPresented) {
  configuration.url = URLRepresentable("not a url");
  matcher = OrvMatcher::make(host, configuration, t.env);
  matcher->setDelegate(delegate);
  bool completed = false;
  matcher->startScan([&] { completed = true; });
  // The error has to arrive synchronously, so the count is checked before the loop runs. Running
  // the loop afterwards shows that neither the completion nor a presentation was merely queued.
  ASSERT_EQ(delegate->calls.size(), 1u) << "inside startScan";
  EXPECT_EQ(delegate->calls[0].code, -2);
  EXPECT_EQ(delegate->calls[0].message, "Invalid service URL: not a url");
  EXPECT_FALSE(delegate->calls[0].optical);
  t.loop->runUntilIdle();
  EXPECT_FALSE(completed);
  EXPECT_FALSE(host->presentedViewController());
}

TEST_F(OrvMatcherTest, TheChipResultIsTheReferenceAndBothResultsGoBackToTheHost) {
  auto optical = reference("OPT-1");
  auto electronic = std::make_shared<ElectronicResult>();
  electronic->faceImage = testing::solidImage(240, 320, 30);
  start(optical, electronic);
  handshake();
  capturePhoto();
  auto& request = http->next();
  // With both results held, the second request field must carry the chip's face image, not the one
  // from the optical result.
  EXPECT_EQ(request.fields().at(1).second, APIService::imageFieldText(electronic->faceImage));
  http->respond(request, 200, R"({"Result":0.9})");
  t.loop->runUntilIdle();
  ASSERT_EQ(delegate->calls.size(), 1u);
  EXPECT_EQ(delegate->calls[0].optical, optical);
  EXPECT_EQ(delegate->calls[0].electronic, electronic);
}

TEST_F(OrvMatcherTest, FailuresCarryTheHeldResultsAndNoBiometricResult) {
  auto optical = reference();
  start(optical);
  handshake();
  // An empty face list makes the capture itself fail, so the error arrives without any match reply
  // being supplied.
  faces->faces.clear();
  capturePhoto();
  ASSERT_EQ(delegate->calls.size(), 1u);
  EXPECT_EQ(delegate->calls[0].code, -4);
  EXPECT_EQ(delegate->calls[0].message, "Face not available on the captured image");
  EXPECT_EQ(delegate->calls[0].optical, optical);
  EXPECT_FALSE(delegate->calls[0].electronic);
  EXPECT_FALSE(delegate->calls[0].biometric);
}

TEST_F(OrvMatcherTest, StopScanDismissesAndAnotherStartBuildsANewFlow) {
  start(reference());
  auto first = controller();
  ASSERT_TRUE(first);
  bool stopped = false;
  matcher->stopScan([&] { stopped = true; });
  t.loop->runUntilIdle();
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(host->presentedViewController());
  matcher->startScan();
  t.loop->runUntilIdle();
  ASSERT_TRUE(controller());
  EXPECT_NE(controller(), first);
}

TEST_F(OrvMatcherTest, WithoutPresenterNothingIsPresentedOrDismissedAndNoCompletionRuns) {
  auto gone = std::make_shared<platform::ViewController>(t.env);
  matcher = OrvMatcher::make(gone, configuration, t.env);
  // Dropping the test's only reference leaves the matcher without a presenter, so both callbacks
  // must stay unrun even after the loop has drained.
  gone.reset();
  bool completed = false;
  matcher->startScan([&] { completed = true; });
  matcher->stopScan([&] { completed = true; });
  t.loop->runUntilIdle();
  EXPECT_FALSE(completed);
}

TEST_F(OrvMatcherTest, AReleasedDelegateOrMatcherHearsNothing) {
  start(reference());
  handshake();
  capturePhoto();
  auto flow = controller();
  // The delegate goes while the match reply is still due. The recorder set afterwards must not
  // inherit that old result, and once the matcher is gone too, dismissing the flow must not reach
  // it either.
  delegate.reset();
  http->answer("/MatchImageImage", R"({"Result":0.9})");
  auto recorder = std::make_shared<testing::MatcherDelegateRecorder>();
  matcher->setDelegate(recorder);
  matcher.reset();
  flow->dismiss();
  EXPECT_TRUE(recorder->calls.empty());
}

}  // namespace
}  // namespace ardenlume
