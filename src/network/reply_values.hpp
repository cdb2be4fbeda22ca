#pragma once
// Value readings shared by the reply conversions.

#include <memory>
#include <optional>
#include <string>

#include "ardenlume/forgery_results.hpp"
#include "ardenlume/platform/image.hpp"

namespace ardenlume {

// The image of a strict standard-base64 text of image bytes; nothing when the
// text is absent, not base64, or not an image.
[[nodiscard]] platform::ImagePtr imageFromText(const std::optional<std::string>& text);

// The whole text as a decimal number with a point (C locale); nothing when any
// character, a blank included, does not belong to the number.
[[nodiscard]] std::optional<double> numberFromText(const std::optional<std::string>& text);

// New forgery results carrying the three optical scores read as numbers.
[[nodiscard]] std::shared_ptr<ForgeryResults> forgeryScores(const std::optional<std::string>& forgery,
                                                            const std::optional<std::string>& counterForgery,
                                                            const std::optional<std::string>& recapture);

// True exactly when the text is "true" in some letter case.
[[nodiscard]] bool isTrueIgnoringCase(const std::optional<std::string>& text);

}  // namespace ardenlume
