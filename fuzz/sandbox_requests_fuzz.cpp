// Requests to the sandbox verification server, which any local process may
// send: with the selector's low bit clear, the input is the request as it
// came (head, blank line, body); with it set, the next byte picks an endpoint
// and the rest are its fields (split at NUL), sent as a request signed with a
// key the server issued, so that each endpoint's own reading is reached.

#include <nlohmann/json.hpp>

#include "devkit/http_request_head.hpp"
#include "devkit/sandbox/sandbox_server.hpp"
#include "fuzz_input.hpp"
#include "openssl_errors.hpp"
#include "quiet_log.hpp"

using namespace ardenlume;

namespace {

constexpr const char* kKeyExchangeKey = "fuzz key exchange";

devkit::RecordedRequest signedRequest(const std::string& path, const std::vector<std::string>& fields,
                                      const std::string& key) {
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  for (std::size_t i = 0; i < fields.size(); ++i) body["var" + std::to_string(i + 1)] = fields[i];
  return {"POST", path, {{"HMAC", devkit::sandboxSignature(devkit::sandboxSignedText(fields), key)}},
          body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

// The reply as the server sends it: a handler's exception becomes a 500.
devkit::CannedReply answer(devkit::SandboxServer& server, const devkit::RecordedRequest& request) {
  try {
    return server.handle(request);
  } catch (const std::exception& error) {
    return devkit::CannedReply::typed("text/plain", error.what(), 500);
  }
}

struct Sandbox {
  devkit::SandboxServer server{kKeyExchangeKey};
  std::string flowKey = issuedKey();

  std::string issuedKey() {
    const auto reply = server.handle(signedRequest("/GetKey", {"a", "b", "c"}, kKeyExchangeKey));
    return nlohmann::json::parse(reply.body).at("Key").get<std::string>();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quietLog();
  const fuzz::OpenSslErrorsClearedOnExit clearErrors;
  // The server keeps every call it was sent: a fresh one now and then keeps
  // a long run's memory flat.
  static std::unique_ptr<Sandbox> shared;
  static int served = 0;
  if (!shared || ++served % 4096 == 0) shared = std::make_unique<Sandbox>();
  Sandbox& sandbox = *shared;
  fuzz::FuzzInput input(data, size);
  const std::uint8_t selector = input.take();
  if ((selector & 0x01) == 0) {
    const std::string text = input.restText();
    const auto headEnd = text.find("\r\n\r\n");
    auto head = devkit::parseRequestHead(std::string_view(text).substr(0, headEnd));
    if (!head) return 0;
    if (headEnd != std::string::npos) head->request.body = text.substr(headEnd + 4, head->contentLength);
    const auto reply = answer(sandbox.server, head->request);
    if (reply.status < 100 || reply.status > 599) __builtin_trap();
    return 0;
  }
  static const char* const kPaths[] = {"/GetKey", "/ClassifyIDNew", "/ClassifyCropAndScanIDNew", "/ScanAndCropBackQID",
                                       "/ScanMRIDNew", "/ClassifyCropDetectAndScanPassportNew", "/DecodeImage",
                                       "/DSChecker", "/MatchImageImage", "/MatchImageImageGetICAOFrame",
                                       "/MatchImageVideoGetFrame", "/MatchImageVideoEnrollGetICAOFrame",
                                       "/MatchImageImageEnroll"};
  const std::string path = kPaths[input.take() % std::size(kPaths)];
  const std::string text = input.restText();
  std::vector<std::string> fields;
  for (std::size_t start = 0;;) {
    const auto end = text.find('\0', start);
    fields.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  const auto reply = answer(sandbox.server, signedRequest(path, fields, path == "/GetKey" ? kKeyExchangeKey : sandbox.flowKey));
  if (reply.status != 200 && reply.status != 500) __builtin_trap();
  return 0;
}
