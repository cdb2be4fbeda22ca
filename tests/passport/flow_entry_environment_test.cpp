// Every flow entry checks the environment before anything starts: a missing
// member fails the flow at once, with the same error, and nothing is shown.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "idcard/id_card_flow_fixture.hpp"
#include "matcher/matcher_rig.hpp"
#include "passport/passport_flow_fixture.hpp"

namespace ardenlume {
namespace {

using platform::Environment;

// Gathers what a flow did in one plain value, so that entries with different delegates can be
// compared in the same way.
struct Reported {
  std::vector<std::int64_t> codes;
  std::vector<std::optional<std::string>> messages;
  int requestsSent = 0;
  bool presented = false;
};

template <typename Calls>
Reported reported(const Calls& calls, std::size_t requests, platform::ViewController& host) {
  // Reads the host at the moment of the call, so it must run after the flow has settled; a
  // presented screen counts whichever it is.
  Reported r{{}, {}, static_cast<int>(requests), host.presentedViewController() != nullptr};
  for (const auto& call : calls) {
    r.codes.push_back(call.code);
    r.messages.push_back(call.message);
  }
  return r;
}

// Starts one entry with `strip` applied to its environment.
using Entry = std::function<Reported(const std::function<void(Environment&)>& strip)>;

Reported startPassport(PassportScanningType type, const std::function<void(Environment&)>& strip) {
  testing::FlowHarness h;
  // The environment is edited before the scanner is made, so the member is already missing whether
  // it is looked up on creation or on start.
  strip(*h.t.env);
  auto scanner = h.makeScanner(type);
  scanner->startScan();
  // Work queued on the loop is finished first; otherwise a report still waiting there would be
  // missed.
  h.t.loop->runUntilIdle();
  return reported(h.delegate->calls, h.http->requests().size(), *h.host);
}

Reported startIDCard(const std::function<void(Environment&)>& strip) {
  testing::IDFlowHarness h;
  strip(*h.t.env);
  auto scanner = h.makeIDScanner();
  scanner->startScan();
  h.t.loop->runUntilIdle();
  return reported(h.delegate->calls, h.http->requests().size(), *h.host);
}

Reported startMatcher(const std::function<void(Environment&)>& strip) {
  testing::MatcherRig rig;
  // As with the scanners, the member is removed before the rig starts the flow.
  strip(*rig.t.env);
  rig.start(rig.reference());
  return reported(rig.delegate->calls, rig.http->requests().size(), *rig.host);
}

TEST(FlowEntryEnvironmentTest, AMissingMemberFailsEveryEntryAtOnceWithTheSameError) {
  // Only the code is needed here, so the text is left empty. The cases below show that the code
  // does not depend on the text.
  const auto failedCode = ArdenlumeError::failed(TextError::make("")).errorCode();
  struct Case {
    const char* name;
    Entry entry;
    std::function<void(Environment&)> strip;
    const char* message;
  };
  const auto noHttp = [](Environment& e) { e.http = nullptr; };
  const auto noCamera = [](Environment& e) { e.camera = nullptr; };
  const auto noUi = [](Environment& e) { e.ui = nullptr; };
  const auto noFiles = [](Environment& e) { e.files = nullptr; };
  // The optical type is used because it needs the camera; a chip read does not, so it could not
  // show the missing camera error.
  const Entry passport = [](const auto& strip) { return startPassport(PassportScanningType::optical, strip); };
  const Entry idCard = [](const auto& strip) { return startIDCard(strip); };
  const Entry matcher = [](const auto& strip) { return startMatcher(strip); };
  const std::vector<Case> cases = {
      {"passport without http", passport, noHttp, "The platform environment has no http"},
      {"passport without camera", passport, noCamera, "The platform environment has no camera"},
      {"passport without files", passport, noFiles, "The platform environment has no files"},
      {"ID card without http", idCard, noHttp, "The platform environment has no http"},
      {"ID card without camera", idCard, noCamera, "The platform environment has no camera"},
      {"ID card without ui", idCard, noUi, "The platform environment has no ui"},
      {"matcher without http", matcher, noHttp, "The platform environment has no http"},
      {"matcher without camera", matcher, noCamera, "The platform environment has no camera"},
  };
  for (const Case& c : cases) {
    // All cases share the checks below, and the trace adds the case name to a failure.
    SCOPED_TRACE(c.name);
    const Reported r = c.entry(c.strip);
    // Comparing whole lists also fixes the number of reports: a second error, or none, fails as
    // surely as a wrong code.
    EXPECT_EQ(r.codes, std::vector<std::int64_t>{failedCode});
    EXPECT_EQ(r.messages, std::vector<std::optional<std::string>>{std::string(c.message)});
    // An error alone would not prove an early stop, so the test also requires that no request went
    // out and no screen appeared.
    EXPECT_EQ(r.requestsSent, 0);
    EXPECT_FALSE(r.presented);
  }
}

TEST(FlowEntryEnvironmentTest, AChipOnlyPassportReadNeedsNoCamera) {
  // No reported code could also mean that nothing happened, so the presented screen is what shows
  // that the flow really started.
  const Reported r = startPassport(PassportScanningType::chip, [](Environment& e) { e.camera = nullptr; });
  EXPECT_TRUE(r.codes.empty());
  EXPECT_TRUE(r.presented);
}

}  // namespace
}  // namespace ardenlume
