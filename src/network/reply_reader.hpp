#pragma once
// Typed reading of a reply's JSON object. A field that is absent or null stays
// absent; a field of the wrong JSON type fails the whole reply.

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>

#include "network/reply_validation.hpp"
#include "public/ardenlume_network_result.hpp"

namespace ardenlume {

class ReplyDecodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ReplyReader {
 public:
  explicit ReplyReader(const nlohmann::json& object) : object_(object) {}

  // Each throws ReplyDecodingError when the key holds another JSON type.
  [[nodiscard]] std::optional<std::string> text(const char* key) const;
  [[nodiscard]] std::optional<float> number(const char* key) const;
  [[nodiscard]] std::optional<bool> truth(const char* key) const;

 private:
  [[nodiscard]] const nlohmann::json* field(const char* key) const;
  const nlohmann::json& object_;
};

inline constexpr const char* kDecodingFailurePrefix = "Response could not be decoded because of error:\n";

// The reply model of a validated body: `Reply::decode(const ReplyReader&)`
// reads it; an empty body, malformed JSON, a non-object or a mistyped field
// fail with the matching network error.
template <typename Reply>
[[nodiscard]] ArdenlumeNetworkResult<Reply> decodeReply(const std::string& body) {
  if (body.empty()) return ArdenlumeNetworkResult<Reply>::failure(networkError(kEmptyReplyText));
  std::string problem;
  try {
    auto json = nlohmann::json::parse(body);
    if (!json.is_object()) {
      problem = std::string("Expected to decode a JSON object but found ") + json.type_name() + " instead.";
    } else {
      return ArdenlumeNetworkResult<Reply>::success(Reply::decode(ReplyReader(json)));
    }
  } catch (const ReplyDecodingError& error) {
    problem = error.what();
  } catch (const nlohmann::json::exception&) {
    // Syntax errors and numbers beyond double range alike.
    problem = "The given data was not valid JSON.";
  }
  return ArdenlumeNetworkResult<Reply>::failure(networkError(kDecodingFailurePrefix + problem));
}

}  // namespace ardenlume
