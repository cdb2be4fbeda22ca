/*
 * Converts between raw bytes and Base64 text with OpenSSL's block functions. Encoding sizes its
 * buffer up front; decoding checks the text strictly before OpenSSL sees it, then drops the bytes
 * that padding stands for. Malformed text gives nullopt, while empty input gives an empty result
 * both ways.
 */
#include <openssl/evp.h>

#include "ardenlume/platform/image.hpp"

namespace ardenlume::platform {

std::string base64Encode(const std::vector<std::uint8_t>& bytes) {
  // Every started group of three bytes takes four characters: 4 bytes give 4 * (6 / 3) = 8.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  if (bytes.empty()) return out;
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                      static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(written));
  return out;
}

std::optional<std::vector<std::uint8_t>> base64Decode(const std::string& text) {
  if (text.size() % 4 != 0) return std::nullopt;
  if (text.empty()) return std::vector<std::uint8_t>{};
  // EVP_DecodeBlock skips white space; the strict form refuses it, and any
  // padding that is not at the very end.
  std::size_t padding = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (c == '=') {
      // In a text of 8 characters, '=' may stand only at index 6 or 7.
      if (i + 2 < text.size()) return std::nullopt;
      ++padding;
    } else if (!alphabet || padding > 0) {
      return std::nullopt;
    }
  }
  std::vector<std::uint8_t> out(3 * (text.size() / 4));
  const int written = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                      static_cast<int>(text.size()));
  if (written < 0 || static_cast<std::size_t>(written) < padding) return std::nullopt;
  // The decoder counts padding as zero bytes: "TQ==" yields 3, less 2 for padding, leaving 1.
  out.resize(static_cast<std::size_t>(written) - padding);
  return out;
}

}  // namespace ardenlume::platform
