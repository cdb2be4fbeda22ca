/*
 * Pins the text that gets signed and the text that gets sent for a request, and checks that the
 * two agree. makeRequestFields turns a list of values into numbered pairs; canonicalText and
 * jsonBody both read those pairs, one to build the HMAC input and the other to build the body. The
 * resulting MAC travels in the headers from signedHeaders. The time helpers are checked against a
 * fixed moment, and their result depends on the zone the tests run in.
 */
#include "network/request_signing.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/date_format.hpp"

namespace ardenlume {
namespace {

TEST(HmacTest, MatchesRfc4231TestCase2) {
  // Key "Jefe", data "what do ya want for nothing?".
  EXPECT_EQ(hmac("what do ya want for nothing?", HMACAlgorithm::sha256, "Jefe"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  EXPECT_EQ(hmac("what do ya want for nothing?", HMACAlgorithm::sha512, "Jefe"),
            "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fdcaeab1a3"
            "4d4a6b4b636e070a38bce737");
}

TEST(HmacTest, HexadecimalKeyIsUsedAsTextNotDecoded) {
  const std::string key = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
  const auto mac = hmac("\"var1\":\"x\"", HMACAlgorithm::sha256, key);
  EXPECT_EQ(mac.size(), 64u);
  EXPECT_EQ(mac.find_first_not_of("0123456789abcdef"), std::string::npos) << "lower-case hexadecimal";
  // The key's 64 text bytes differ from its 32 decoded bytes, so the MACs differ.
  std::string decoded;
  // Each pair of digits becomes one byte, so "11" gives 17 and "ff" gives 255. The first pair
  // gives a zero byte, which std::string holds but a C string would end at.
  for (std::size_t i = 0; i < key.size(); i += 2) decoded += static_cast<char>(std::stoi(key.substr(i, 2), nullptr, 16));
  EXPECT_NE(mac, hmac("\"var1\":\"x\"", HMACAlgorithm::sha256, decoded));
}

TEST(HmacTest, DigestLengthsPerAlgorithm) {
  const std::pair<HMACAlgorithm, int> table[] = {{HMACAlgorithm::md5, 16},    {HMACAlgorithm::sha1, 20},
                                                 {HMACAlgorithm::sha224, 28}, {HMACAlgorithm::sha256, 32},
                                                 {HMACAlgorithm::sha384, 48}, {HMACAlgorithm::sha512, 64}};
  for (const auto& [algorithm, length] : table) {
    EXPECT_EQ(digestLength(algorithm), length);
    // The MAC is hexadecimal text with two digits per byte, so the 32 bytes of sha256 become 64
    // characters.
    EXPECT_EQ(hmac("text", algorithm, "key").size(), static_cast<std::size_t>(2 * length));
  }
}

TEST(CanonicalTextTest, ValuesAreVerbatimWhileTheBodyEscapesThem) {
  const auto fields = makeRequestFields({"say \"hi\"\nthere", "client", "2024-05-31 14:07:09", "+0300"});
  // Quotes and the line feed go in raw and there are no braces, so this text is not valid JSON and
  // must not be built from the body.
  const std::string canonical = canonicalText(fields);
  EXPECT_EQ(canonical,
            "\"var1\":\"say \"hi\"\nthere\",\"var2\":\"client\",\"var3\":\"2024-05-31 14:07:09\",\"var4\":\"+0300\"");
  EXPECT_EQ(canonical.front(), '"');
  EXPECT_EQ(canonical.substr(canonical.size() - 6), "+0300\"");

  const std::string body = jsonBody(fields);
  EXPECT_EQ(body,
            "{\"var1\":\"say \\\"hi\\\"\\nthere\",\"var2\":\"client\",\"var3\":\"2024-05-31 14:07:09\","
            "\"var4\":\"+0300\"}");
  EXPECT_EQ(nlohmann::json::parse(body)["var1"], "say \"hi\"\nthere");
}

// The server checks the HMAC over the values it received, so a value is
// signed exactly as the body carries it.
TEST(CanonicalTextTest, ValuesThatAreNotUtf8AreSignedAsTheyAreSent) {
  struct Case {
    std::string value;
    std::string sent;
  };
  // FF cannot occur in UTF-8 and becomes U+FFFD (EF BF BD), as does a lone lead byte C3. ED A0 80
  // encodes a surrogate, and each of its three bytes is replaced separately. The literals are
  // split before "b" because b is a hexadecimal digit and would join the escape.
  const Case cases[] = {{"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
                        {"\xC3", "\xEF\xBF\xBD"},
                        {"caf\xC3\xA9", "caf\xC3\xA9"},
                        {"\xED\xA0\x80x", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx"}};
  for (const auto& c : cases) {
    const auto fields = makeRequestFields({c.value});
    const auto received = nlohmann::json::parse(jsonBody(fields))["var1"].get<std::string>();
    EXPECT_EQ(received, c.sent);
    EXPECT_EQ(canonicalText(fields), "\"var1\":\"" + received + "\"");
  }
}

TEST(CanonicalTextTest, FieldsAreNumberedFromOneInOrder) {
  const auto fields = makeRequestFields({"a", "b", "c"});
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0].first, "var1");
  EXPECT_EQ(fields[2].first, "var3");
  // With no fields the signed text is empty, while the body is still an object.
  EXPECT_EQ(canonicalText(makeRequestFields({})), "");
  EXPECT_EQ(jsonBody(makeRequestFields({})), "{}");
}

TEST(SignedHeadersTest, ContentTypeStaysMultipartAndCarriesTheSignature) {
  const platform::HttpHeaders expected = {{"Content-Type", "multipart/form-data"}, {"HMAC", "abc"}};
  EXPECT_EQ(signedHeaders("abc"), expected);
}

TEST(TimeValuesTest, LocalTimeStampAndZoneOffset) {
  // The tests run in Asia/Qatar (+0300, no daylight saving).
  const auto moment = *platform::parseDate("2024-05-31 14:07:09", "yyyy-MM-dd HH:mm:ss");
  EXPECT_EQ(currentTimestamp(moment), "2024-05-31 14:07:09");
  EXPECT_EQ(offsetString(moment), "+0300");
}

}  // namespace
}  // namespace ardenlume
