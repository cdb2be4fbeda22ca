// The local servers' reading of a request head: any local process may send
// one, and a head the server cannot read is dropped, never taken for another.

#include "devkit/http_request_head.hpp"

#include <gtest/gtest.h>

namespace ardenlume::devkit {
namespace {

TEST(HttpRequestHeadTest, ReadsRequestLineHeadersAndWhatTheySayOfBodyAndConnection) {
  const auto head = parseRequestHead(
      "POST /GetKey?x=1 HTTP/1.1\r\nHMAC: ab12\r\ncontent-length:  35 \r\nConnection: Close\r\nExpect: 100-Continue");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->request.method, "POST");
  EXPECT_EQ(head->request.target, "/GetKey?x=1");
  EXPECT_EQ(head->request.header("hmac"), "ab12");
  EXPECT_EQ(head->contentLength, 35u);
  EXPECT_FALSE(head->keepAlive);
  EXPECT_TRUE(head->expectsContinue);

  const auto plain = parseRequestHead("GET /drsVersion HTTP/1.1");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->contentLength, 0u);
  EXPECT_TRUE(plain->keepAlive);
  EXPECT_FALSE(parseRequestHead("GET /drsVersion HTTP/1.0")->keepAlive);
}

// A length that is not a decimal number used to escape the server's reading
// as an exception and end the whole process.
TEST(HttpRequestHeadTest, HeadWithoutAReadableContentLengthIsDropped) {
  const char* const unreadable[] = {"x", "", "-1", "+5", "12abc", "0x10", "1 2", "99999999999999999999999"};
  for (const char* length : unreadable) {
    SCOPED_TRACE(length);
    EXPECT_FALSE(parseRequestHead(std::string("POST /GetKey HTTP/1.1\r\nContent-Length: ") + length));
  }
  EXPECT_FALSE(parseRequestHead("GET"));
  EXPECT_FALSE(parseRequestHead("GET /\r\nHost: x"));
}

}  // namespace
}  // namespace ardenlume::devkit
