/*
 * Gives typed access to one JSON object. Each reader looks its key up through field, which folds
 * absent and null into a null pointer, and then checks the type before converting. The reader
 * keeps only a reference, so the JSON object must outlive it.
 */
#include "network/reply_reader.hpp"

#include <cmath>
#include <limits>

namespace ardenlume {
namespace {

[[noreturn]] void mismatch(const char* expected, const char* key, const nlohmann::json& found) {
  throw ReplyDecodingError(std::string("Expected to decode ") + expected + " for key \"" + key + "\" but found " +
                           found.type_name() + " instead.");
}

}  // namespace

const nlohmann::json* ReplyReader::field(const char* key) const {
  auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) return nullptr;
  return &*it;
}

std::optional<std::string> ReplyReader::text(const char* key) const {
  const auto* value = field(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) mismatch("String", key, *value);
  return value->get<std::string>();
}

std::optional<float> ReplyReader::number(const char* key) const {
  const auto* value = field(key);
  if (value == nullptr) return std::nullopt;
  // Integers count as numbers here, so 1 reads as 1.0.
  if (!value->is_number()) mismatch("Float", key, *value);
  const auto wide = value->get<double>();
  // A value such as 1e39 is finite as a double but beyond the largest float, about 3.4e38;
  // converting it would be undefined behaviour, so it fails the reply instead.
  if (std::isfinite(wide) && std::fabs(wide) > std::numeric_limits<float>::max()) {
    throw ReplyDecodingError("Parsed JSON number <" + value->dump() + "> does not fit in Float.");
  }
  return static_cast<float>(wide);
}

std::optional<bool> ReplyReader::truth(const char* key) const {
  const auto* value = field(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_boolean()) mismatch("Bool", key, *value);
  return value->get<bool>();
}

}  // namespace ardenlume
