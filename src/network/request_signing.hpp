#pragma once
// How a signed request is put together: the numbered text fields, their JSON
// body, the canonical text that is signed, the HMAC and the two headers, and
// the time values every request ends with.

#include <string>
#include <utility>
#include <vector>

#include "ardenlume/platform/clock.hpp"
#include "ardenlume/platform/http.hpp"

namespace ardenlume {

enum class HMACAlgorithm { md5, sha1, sha224, sha256, sha384, sha512 };

// Digest length in bytes: 16, 20, 28, 32, 48, 64.
[[nodiscard]] int digestLength(HMACAlgorithm algorithm);

// Lower-case hexadecimal HMAC of `text`, keyed with the UTF-8 bytes of `key`
// as they are (a hexadecimal key is not decoded).
[[nodiscard]] std::string hmac(const std::string& text, HMACAlgorithm algorithm, const std::string& key);

// Ordered ("var1", value1), ("var2", value2), ...; a value that is not UTF-8
// has its invalid bytes replaced by U+FFFD, as the body sends it.
using RequestFields = std::vector<std::pair<std::string, std::string>>;
[[nodiscard]] RequestFields makeRequestFields(std::vector<std::string> values);

// "var1":"A","var2":"B" with the values verbatim (nothing escaped, no braces).
[[nodiscard]] std::string canonicalText(const RequestFields& fields);

// The fields as one compact JSON object, in field order.
[[nodiscard]] std::string jsonBody(const RequestFields& fields);

// "Content-Type: multipart/form-data" (the server expects it although the body
// is JSON) and "HMAC: <signature>".
[[nodiscard]] platform::HttpHeaders signedHeaders(const std::string& signature);

// "yyyy-MM-dd HH:mm:ss" in local time.
[[nodiscard]] std::string currentTimestamp(Date now);
// The local zone's offset at `now` as "+HHMM" / "-HHMM".
[[nodiscard]] std::string offsetString(Date now);

}  // namespace ardenlume
