/*
 * Checks that `urlPath` reduces full URLs and bare request targets to their path, without query or
 * fragment.
 */
#include "devkit/url_path.hpp"

#include <gtest/gtest.h>

namespace ardenlume::devkit {
namespace {

TEST(UrlPathTest, PathWithoutQueryOfUrlsAndTargets) {
  // A slash inside the query must not count as the path; an absent path reads as "/".
  const std::pair<const char*, const char*> cases[] = {
      {"https://verify.example/GetKey", "/GetKey"},
      {"https://verify.example/api/v2/GetKey?client=A&x=/y", "/api/v2/GetKey"},
      {"http://127.0.0.1:8443", "/"},
      {"https://verify.example?x=/y", "/"},
      {"https://verify.example/DecodeImage#top", "/DecodeImage"},
      {"/DSChecker?trace=1", "/DSChecker"},
      {"/", "/"},
      {"", "/"},
  };
  for (const auto& [url, path] : cases) {
    SCOPED_TRACE(url);
    EXPECT_EQ(urlPath(url), path);
  }
}

}  // namespace
}  // namespace ardenlume::devkit
