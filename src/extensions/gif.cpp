/*
 * Setting a hint posts a task that picks the appearance, loads the matching file and puts the
 * result in the view, so the caller returns before the loading is done. The task holds the view
 * and environment weakly and does not keep a closed screen alive while it waits.
 */
#include "extensions/gif.hpp"

#include "ardenlume/platform/ui.hpp"
#include "logging/log.hpp"

namespace ardenlume {

std::shared_ptr<const platform::AnimatedImage> GifLoader::animatedImage(const std::string& name,
                                                                        const platform::Bundle& bundle,
                                                                        platform::InterfaceStyle style) {
  // Only an explicit dark style selects the dark file: "front" with an unspecified style loads
  // "front_light".
  const std::string suffix = style == platform::InterfaceStyle::dark ? "_dark" : "_light";
  const auto path = bundle.path(name + suffix, "gif");
  if (!path) {
    Log::log(LogLevel::debug, [&] { return "GifLoader: This image named \"" + name + "\" does not exist"; });
    return nullptr;
  }
  // Looked up and read as separate steps, so the log tells a missing file from an unreadable one.
  const auto bytes = bundle.data(name + suffix, "gif");
  if (!bytes) {
    Log::log(LogLevel::debug, [&] { return "GifLoader: Cannot turn image named \"" + name + "\" into NSData"; });
    return nullptr;
  }
  auto image = platform::AnimatedImage::fromGif(*bytes);
  if (!image) return nullptr;
  return std::make_shared<const platform::AnimatedImage>(std::move(*image));
}

platform::Bundle kitBundle(const platform::Environment& environment) { return platform::Bundle(environment.files); }

void setGif(const std::shared_ptr<platform::ImageView>& imageView, const std::optional<Gif>& gif,
            const std::shared_ptr<platform::Environment>& environment) {
  // Without a dispatcher the view keeps whatever it was showing.
  if (!environment || !environment->dispatcher) return;
  std::weak_ptr<platform::ImageView> weakView = imageView;
  std::weak_ptr<platform::Environment> weakEnv = environment;
  environment->dispatcher->post([weakView, weakEnv, gif] {
    auto view = weakView.lock();
    auto env = weakEnv.lock();
    if (!view || !env) return;
    if (!gif) {
      view->animatedImage = nullptr;
      return;
    }
    // Read when the task runs, so it reflects the appearance at that moment; without a UI the
    // light variant is used.
    const auto style = env->ui ? env->ui->traitCollection().userInterfaceStyle : platform::InterfaceStyle::unspecified;
    // A failed load yields null, which replaces any earlier animation.
    view->animatedImage = GifLoader::animatedImage(gif->rawValue, kitBundle(*env), style);
  });
}

}  // namespace ardenlume
