// Every endpoint's path, field order and signing key, as the session receives them.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "scripted_service_fixture.hpp"

namespace ardenlume {
namespace {

using testing::ScriptedServiceTest;

// Builds a three-channel image in which every byte has the same value. The byte count is worked
// out in int before the cast, so the sizes must stay small: 40 by 50 gives 6000 bytes.
platform::ImagePtr solidImage(int width, int height, std::uint8_t shade) {
  return std::make_shared<const platform::Image>(width, height, 3,
                                                 std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 3), shade));
}

class EndpointsTest : public ScriptedServiceTest {};

// Each table row sends one request, checks it while it is the only one pending, and rebuilds the
// expected body and signature from the row's plain values. A new endpoint needs just one more row.
TEST_F(EndpointsTest, FieldOrderPathAndSigningKeyOfEveryEndpoint) {
  // The exchange key and the flow key differ, so a request signed with the wrong one fails. Only
  // the /GetKey row expects the exchange key; the other rows expect the key passed to the call.
  ArdenlumeConfiguration().keyExchangeKey = "exchange-key";
  const std::string flowKey = "flow-key";
  auto service = makeService("client-A");
  const auto face = solidImage(40, 50, 90);
  // Taken from the service's own image conversion, so the rows can compare the whole field. It
  // must not be empty, or a picture that failed to encode would look like a correct one.
  const std::string faceText = APIService::imageFieldText(face);
  ASSERT_FALSE(faceText.empty());
  // These two texts must match the fixed request time of the fixture. They close the value list of
  // every row.
  const std::string time = "2024-05-31 14:07:09";
  const std::string zone = "+0300";

  // Every reply is an empty JSON object; only the requests matter here.
  auto ignore = [](auto) {};
  struct Case {
    std::string path;
    std::function<void()> send;
    // In sending order: the first value becomes var1, the second var2 and so on.
    std::vector<std::string> values;
    std::string key;
  };
  // Where a call takes flags, the last one picks the path (true selects the ICAO variant) and the
  // earlier ones travel as the text "true" or "false". In matchImageVideoEnroll the first flag
  // goes before the identifier and the second after it: false, true gives "false", "QID_9",
  // "true". Paired rows use opposite flags so that a swap shows up.
  const std::vector<Case> cases = {
      {"/GetKey", [&] { service.getKey(ignore); }, {"client-A", time, zone}, "exchange-key"},
      {"/ClassifyIDNew", [&] { service.classifyID(face, flowKey, ignore); }, {faceText, "client-A", time, zone}, flowKey},
      {"/ClassifyCropAndScanIDNew", [&] { service.classifyCropAndScanID(face, flowKey, ignore); },
       {faceText, "client-A", time, zone}, flowKey},
      {"/ScanAndCropBackQID", [&] { service.scanAndCropBackQID(face, flowKey, ignore); },
       {faceText, "client-A", time, zone}, flowKey},
      {"/ScanMRIDNew", [&] { service.scanMRID(face, flowKey, ignore); }, {faceText, "client-A", time, zone}, flowKey},
      {"/ClassifyCropDetectAndScanPassportNew",
       [&] { service.classifyCropDetectAndScanPassport(face, flowKey, ignore); }, {faceText, "client-A", time, zone},
       flowKey},
      {"/DecodeImage", [&] { service.decodeImage("AAEC", flowKey, ignore); }, {"AAEC", "client-A", time, zone}, flowKey},
      {"/DSChecker", [&] { service.checkDocumentSigner("MIIB", flowKey, ignore); }, {"MIIB", "client-A", time, zone},
       flowKey},
      {"/MatchImageImage", [&] { service.matchImageImage("selfie", face, false, flowKey, ignore); },
       {"selfie", faceText, "client-A", time, zone}, flowKey},
      {"/MatchImageImageGetICAOFrame", [&] { service.matchImageImage("selfie", face, true, flowKey, ignore); },
       {"selfie", faceText, "client-A", time, zone}, flowKey},
      {"/MatchImageVideoGetFrame", [&] { service.matchImageVideo("video", face, true, false, flowKey, ignore); },
       {"video", faceText, "client-A", "true", time, zone}, flowKey},
      {"/MatchImageVideoGetICAOFrame", [&] { service.matchImageVideo("video", face, false, true, flowKey, ignore); },
       {"video", faceText, "client-A", "false", time, zone}, flowKey},
      {"/MatchImageImageEnroll",
       [&] { service.matchImageImageEnroll("selfie", face, true, false, "P_123", flowKey, ignore); },
       {"selfie", faceText, "client-A", "P_123", "true", time, zone}, flowKey},
      {"/MatchImageImageEnrollGetICAOFrame",
       [&] { service.matchImageImageEnroll("selfie", face, false, true, "P_123", flowKey, ignore); },
       {"selfie", faceText, "client-A", "P_123", "false", time, zone}, flowKey},
      {"/MatchImageVideoEnrollGetFrame",
       [&] { service.matchImageVideoEnroll("video", face, false, true, false, "QID_9", flowKey, ignore); },
       {"video", faceText, "client-A", "false", "QID_9", "true", time, zone}, flowKey},
      {"/MatchImageVideoEnrollGetICAOFrame",
       [&] { service.matchImageVideoEnroll("video", face, true, false, true, "QID_9", flowKey, ignore); },
       {"video", faceText, "client-A", "true", "QID_9", "false", time, zone}, flowKey},
  };

  for (const auto& c : cases) {
    c.send();
    // One call must queue exactly one request. Stopping here matters because the answer below
    // would otherwise go to a request of another row, or to none.
    ASSERT_EQ(http->pendingCount(), 1u) << c.path;
    const auto& request = answer(200, "{}");
    EXPECT_EQ(request.method, "POST") << c.path;
    EXPECT_EQ(request.url, std::string(kAddress) + c.path);
    EXPECT_FALSE(request.followRedirects) << c.path;
    EXPECT_EQ(request.header("Content-Type"), "multipart/form-data") << c.path;

    // An ordered object dumps its fields in the order they were added, so comparing the text also
    // checks the order. For /GetKey this yields {"var1":"client-A","var2":"2024-05-31
    // 14:07:09","var3":"+0300"}.
    nlohmann::ordered_json expectedBody = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < c.values.size(); ++i) expectedBody["var" + std::to_string(i + 1)] = c.values[i];
    EXPECT_EQ(request.body, expectedBody.dump()) << c.path;
    // The signature covers the canonical text of the fields, not the JSON body, so it is computed
    // here from the same values and the row's key.
    EXPECT_EQ(request.header("HMAC"), hmac(canonicalText(makeRequestFields(c.values)), HMACAlgorithm::sha256, c.key))
        << c.path;
  }
}

// Body and signature treat a multi-line certificate differently: the server receives the text as
// given, but the signature is made over a copy without line feeds and tabs.
TEST_F(EndpointsTest, CertificateIsSignedWithoutLineFeedsAndTabsWhileTheBodyKeepsThem) {
  auto service = makeService("client-A");
  std::string certificate = "-----BEGIN CERTIFICATE-----\n";
  // Adds three lines of 64 letters (A, B, then C), each ending in a line feed. Together with the
  // tabs below, both removed characters occur in the middle of the text as well as between lines.
  for (int line = 0; line < 3; ++line) certificate += std::string(64, static_cast<char>('A' + line)) + "\n";
  certificate += "\tMIIB\t==\n-----END CERTIFICATE-----";
  // Stays empty until the callback runs, which lets the test tell a missing completion from a
  // failed one.
  std::optional<ArdenlumeNetworkResult<CertificateCheckResponse>> result;
  service.checkDocumentSigner(certificate, "flow", [&](auto r) { result.emplace(std::move(r)); });
  const auto& request = answer(200, R"({"Status":"true"})");
  ASSERT_TRUE(result.has_value());
  ASSERT_TRUE(result->isSuccess());
  EXPECT_EQ(result->value().status, "true");

  // Parsing the body undoes the JSON escapes, so this compares the certificate with its line feeds
  // and tabs intact.
  EXPECT_EQ(nlohmann::json::parse(request.body)["var1"], certificate);
  std::string flattened;
  // Only these two characters are dropped. The spaces in the BEGIN and END lines remain part of
  // the signed text.
  for (char c : certificate) {
    if (c != '\n' && c != '\t') flattened += c;
  }
  const auto signedText = canonicalText(makeRequestFields({flattened, "client-A", "2024-05-31 14:07:09", "+0300"}));
  // Makes sure the canonical form brings in no line feed of its own between the fields.
  EXPECT_EQ(signedText.find('\n'), std::string::npos);
  EXPECT_EQ(request.header("HMAC"), hmac(signedText, HMACAlgorithm::sha256, "flow"));
}

// A picture without pixels does not stop the call: the request goes out with var1 as an empty text
// and the completion still runs. A null picture gives the same empty text.
TEST_F(EndpointsTest, ImageThatCannotBeEncodedIsSentAsAnEmptyField) {
  auto service = makeService("client-A");
  bool done = false;
  service.classifyID(std::make_shared<const platform::Image>(), "k", [&](auto) { done = true; });
  const auto& request = answer(200, "{}");
  EXPECT_TRUE(done);
  EXPECT_EQ(request.path, "/ClassifyIDNew");
  EXPECT_EQ(nlohmann::json::parse(request.body)["var1"], "");
  EXPECT_EQ(APIService::imageFieldText(nullptr), "");
}

TEST(ImageFieldTextTest, LargeImageIsShrunkToAboutOneMegabyteOfJpeg) {
  // Noise compresses badly, so a 1200x900 page is well over 1 MB at quality 1.0.
  std::vector<std::uint8_t> pixels(1200 * 900 * 3);
  // A fixed seed makes the noise, and with it the JPEG sizes, the same on each run. The unsigned
  // multiplication wraps around by definition, and the top byte is used because the low bits of
  // such a generator repeat quickly.
  std::uint32_t state = 7;
  for (auto& p : pixels) {
    state = state * 1664525u + 1013904223u;
    p = static_cast<std::uint8_t>(state >> 24);
  }
  auto image = std::make_shared<const platform::Image>(1200, 900, 3, std::move(pixels));
  const auto text = APIService::imageFieldText(image);
  const auto bytes = platform::base64Decode(text);
  ASSERT_TRUE(bytes);
  // The reference is the same picture at full quality, so the test needs no exact byte limit.
  EXPECT_LT(bytes->size(), image->jpegData(1.0)->size());
  auto decoded = platform::Image::fromJpeg(*bytes);
  ASSERT_TRUE(decoded);
  // A smaller width shows that the picture itself was scaled down, not merely compressed harder.
  EXPECT_LT(decoded->width(), 1200);
}

}  // namespace
}  // namespace ardenlume
