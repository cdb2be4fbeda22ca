/*
 * Runs requireMembers over a table of environments and requested members, and compares the
 * resulting Status with the expected message. Only members that were asked for count, and the
 * first absent one in the order of the request is named, so the same environment gives different
 * errors for different orders. A null environment has its own message.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ardenlume/platform/environment.hpp"
#include "support/test_environment.hpp"

namespace ardenlume::platform {
namespace {

TEST(RequireMembersTest, NamesTheFirstMissingMemberInTheOrderAsked) {
  testing::TestEnvironment t;
  // A copy of the complete environment, so clearing a member here leaves t.env intact for the
  // cases that use it directly.
  auto withoutHttp = std::make_shared<Environment>(*t.env);
  withoutHttp->http = nullptr;
  auto withoutUiAndCamera = std::make_shared<Environment>(*t.env);
  withoutUiAndCamera->ui = nullptr;
  withoutUiAndCamera->camera = nullptr;

  struct Case {
    const char* name;
    std::shared_ptr<Environment> environment;
    std::vector<EnvironmentMember> members;
    const char* error;  // nullptr: ok
  };
  using M = EnvironmentMember;
  // With both ui and camera absent, asking for ui first names ui and asking for camera first names
  // camera. An empty request succeeds even though http is missing.
  const std::vector<Case> cases = {
      {"complete", t.env, {M::dispatcher, M::clock, M::files, M::ui, M::photoLibrary}, nullptr},
      {"nothing asked", withoutHttp, {}, nullptr},
      {"missing http", withoutHttp, {M::dispatcher, M::http, M::ui}, "The platform environment has no http"},
      {"missing member not asked for", withoutHttp, {M::dispatcher, M::ui}, nullptr},
      {"first missing in order", withoutUiAndCamera, {M::files, M::ui, M::camera},
       "The platform environment has no ui"},
      {"other order", withoutUiAndCamera, {M::camera, M::ui}, "The platform environment has no camera"},
      {"recording members", t.env, {M::dispatcher, M::movieEncoder}, "The platform environment has no movieEncoder"},
      {"chip toolkit members", t.env, {M::nfcTagReader, M::idCardToolkit}, "The platform environment has no nfcTagReader"},
      {"no environment", nullptr, {M::dispatcher}, "No platform environment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Status status = requireMembers(c.environment, c.members);
    if (c.error == nullptr) {
      EXPECT_TRUE(status.ok());
      continue;
    }
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind(), ArdenlumeError::Case::failed);
    EXPECT_EQ(status.error().localizedDescription(), c.error);
  }
}

}  // namespace
}  // namespace ardenlume::platform
