#pragma once
// The animated hints of the kit's screens: their names, the loader that reads
// the light or dark variant from the kit's bundle, and playing one in an
// image view.

#include <memory>
#include <optional>
#include <string>

#include "ardenlume/platform/animated_image.hpp"
#include "ardenlume/platform/bundle.hpp"
#include "ardenlume/platform/environment.hpp"
#include "ardenlume/platform/view.hpp"
#include "ardenlume/platform/view_controller.hpp"

namespace ardenlume {

// The base name of an animated hint in the kit's bundle.
struct Gif {
  std::string rawValue;

  static Gif front() { return {"front"}; }  // the default hint of pickers and preview
  static Gif flip() { return {"flip"}; }    // turn the card over
  static Gif done() { return {"done"}; }    // a capture or classification succeeded
  static Gif nfc() { return {"nfc"}; }      // chip reading, passports
  static Gif idNfc() { return {"id_nfc"}; }  // chip reading, identity cards
  static Gif face() { return {"face"}; }    // face matching in progress

  friend bool operator==(const Gif&, const Gif&) = default;
};

class GifLoader {
 public:
  // "<name>_dark.gif" in dark appearance, else "<name>_light.gif", decoded;
  // nothing (with a debug log) when it is missing or unreadable.
  [[nodiscard]] static std::shared_ptr<const platform::AnimatedImage> animatedImage(
      const std::string& name, const platform::Bundle& bundle, platform::InterfaceStyle style);
};

// The kit's own resource bundle.
[[nodiscard]] platform::Bundle kitBundle(const platform::Environment& environment);

// Plays `gif` in `imageView` on the main run loop (nothing if the view is gone
// by then); nothing, or a missing hint, clears it.
void setGif(const std::shared_ptr<platform::ImageView>& imageView, const std::optional<Gif>& gif,
            const std::shared_ptr<platform::Environment>& environment);

}  // namespace ardenlume
