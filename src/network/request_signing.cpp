#include "network/request_signing.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <nlohmann/json.hpp>

#include "platform/date_format.hpp"
#include "public/text_case.hpp"

namespace ardenlume {
namespace {

const EVP_MD* digest(HMACAlgorithm algorithm) {
  switch (algorithm) {
    case HMACAlgorithm::md5: return EVP_md5();
    case HMACAlgorithm::sha1: return EVP_sha1();
    case HMACAlgorithm::sha224: return EVP_sha224();
    case HMACAlgorithm::sha256: return EVP_sha256();
    case HMACAlgorithm::sha384: return EVP_sha384();
    case HMACAlgorithm::sha512: return EVP_sha512();
  }
  return EVP_sha256();
}

// The value as the JSON body carries it: bytes that are not UTF-8 become
// U+FFFD, the way the body's encoder replaces them.
std::string asSentText(std::string value) {
  if (text::isValidUtf8(value)) return value;
  const auto quoted = nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return nlohmann::json::parse(quoted).get<std::string>();
}

}  // namespace

int digestLength(HMACAlgorithm algorithm) { return EVP_MD_get_size(digest(algorithm)); }

std::string hmac(const std::string& text, HMACAlgorithm algorithm, const std::string& key) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // A non-null key pointer even for the empty key: HMAC() treats null as "no key".
  static const unsigned char kEmpty = 0;
  const auto* keyBytes = key.empty() ? &kEmpty : reinterpret_cast<const unsigned char*>(key.data());
  if (HMAC(digest(algorithm), keyBytes, static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac, &length) == nullptr) {
    return {};
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    out += kHex[mac[i] >> 4];
    out += kHex[mac[i] & 0x0F];
  }
  return out;
}

RequestFields makeRequestFields(std::vector<std::string> values) {
  RequestFields fields;
  fields.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    // What is signed must be exactly what is sent.
    fields.emplace_back("var" + std::to_string(i + 1), asSentText(std::move(values[i])));
  }
  return fields;
}

std::string canonicalText(const RequestFields& fields) {
  std::string text;
  for (const auto& [name, value] : fields) {
    if (!text.empty()) text += ',';
    text += '"' + name + "\":\"" + value + '"';
  }
  return text;
}

std::string jsonBody(const RequestFields& fields) {
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  for (const auto& [name, value] : fields) body[name] = value;
  // Texts that are not UTF-8 are carried with replacement characters rather than failing the request.
  return body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

platform::HttpHeaders signedHeaders(const std::string& signature) {
  return {{"Content-Type", "multipart/form-data"}, {"HMAC", signature}};
}

std::string currentTimestamp(Date now) { return platform::formatDate(now, "yyyy-MM-dd HH:mm:ss"); }

std::string offsetString(Date now) { return platform::formatDate(now, "Z"); }

}  // namespace ardenlume
