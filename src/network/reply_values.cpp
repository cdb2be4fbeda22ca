/*
 * Converts the optional texts of a reply into images, numbers and flags. Unusable input gives an
 * empty value instead of an exception, leaving each caller to decide whether the field was
 * required.
 */
#include "network/reply_values.hpp"

#include <charconv>

#include "public/text_case.hpp"

namespace ardenlume {

platform::ImagePtr imageFromText(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  auto bytes = platform::base64Decode(*text);
  // Base64 that decodes to no bytes is turned away before the image decoder sees it.
  if (!bytes || bytes->empty()) return nullptr;
  auto image = platform::Image::decode(*bytes);
  if (!image) return nullptr;
  return std::make_shared<const platform::Image>(std::move(*image));
}

std::optional<double> numberFromText(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  const char* first = text->data();
  const char* last = first + text->size();
  // from_chars does not accept a leading plus, so one is skipped. "+-5" and a lone "+" keep theirs
  // and therefore fail.
  if (*first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+') ++first;  // "+0.5" is a number
  double value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  // from_chars stops at the first character that does not fit: for "0.5 " it ends before the
  // blank, so end differs from last and the text is refused.
  if (error != std::errc() || end != last) return std::nullopt;
  return value;
}

std::shared_ptr<ForgeryResults> forgeryScores(const std::optional<std::string>& forgery,
                                              const std::optional<std::string>& counterForgery,
                                              const std::optional<std::string>& recapture) {
  auto scores = std::make_shared<ForgeryResults>();
  scores->forgeryScore = numberFromText(forgery);
  scores->counterForgeryScore = numberFromText(counterForgery);
  scores->recaptureScore = numberFromText(recapture);
  return scores;
}

// Blanks are not trimmed: "True" matches, " true" does not.
bool isTrueIgnoringCase(const std::optional<std::string>& text) { return text && text::lower(*text) == "true"; }

}  // namespace ardenlume
