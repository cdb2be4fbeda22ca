/*
 * Checks that URLRepresentable joins paths as plain text and turns only complete absolute
 * addresses into a URL. Text and parsed values must read the same, though appending always leaves
 * a text value.
 */
#include "ardenlume/url_representable.hpp"

#include <gtest/gtest.h>

namespace ardenlume {
namespace {

// No slash is added or removed: a base ending in one plus a path starting with one gives two.
TEST(URLRepresentableTest, AppendPathConcatenatesWithoutNormalising) {
  URLRepresentable address("https://drs.example/");
  EXPECT_EQ(address.appendPath("/drsVersion").asString(), "https://drs.example//drsVersion");
  EXPECT_EQ(address.appendPath("a").appendPath("/b").asString(), "https://drs.example/a/b");
}

TEST(URLRepresentableTest, UrlValueAndTextOfTheSameCharactersAgree) {
  auto url = Url::parse("https://drs.example/api");
  ASSERT_TRUE(url);
  URLRepresentable fromUrl(*url), fromText("https://drs.example/api");
  EXPECT_EQ(fromUrl.asString(), fromText.asString());
  auto appended = fromUrl.appendPath("/GetKey");
  EXPECT_FALSE(appended.isURLValue()) << "appendPath always gives a text value";
  EXPECT_EQ(appended.asString(), "https://drs.example/api/GetKey");
}

TEST(URLRepresentableTest, OnlyAbsoluteUrlsConvert) {
  for (const char* good : {"https://drs.example", "http://127.0.0.1:8080/x", "https://drs.example/a?b=c",
                           "https://user@drs.example:8443/x", "http://[::1]:8080/x"}) {
    EXPECT_TRUE(URLRepresentable(good).asURL()) << good;
  }
  // These lack a scheme or a host, hold a space, or have only a user or a port where the host
  // belongs.
  for (const char* bad : {"", "not a url", "drs.example", "https://", "https://drs example.com",
                           "https:///path-only", "http:/h/x", "https://user@/x", "https://:8443/x"}) {
    EXPECT_FALSE(URLRepresentable(bad).asURL()) << bad;
  }
}

}  // namespace
}  // namespace ardenlume
