/*
 * Finds files by name in one resource directory and hands them out as a path, as bytes or as a
 * decoded PNG. Each step builds on the one before: image() calls data(), which calls path(). A
 * failure at any step comes back as nullopt or a null image.
 */
#include "ardenlume/platform/bundle.hpp"

namespace ardenlume::platform {

std::optional<std::filesystem::path> Bundle::path(const std::string& name, const std::string& extension) const {
  if (!files_ || name.empty()) return std::nullopt;
  // Names are plain file names inside the bundle, never paths out of it.
  if (name.find('/') != std::string::npos || name.find("..") != std::string::npos) return std::nullopt;
  // An empty extension adds no dot: "logo" stays "logo", while "logo" with "png" becomes
  // "logo.png".
  auto file = files_->resourceDirectory() / (extension.empty() ? name : name + "." + extension);
  if (!files_->fileExists(file)) return std::nullopt;
  return file;
}

std::optional<std::vector<std::uint8_t>> Bundle::data(const std::string& name, const std::string& extension) const {
  auto file = path(name, extension);
  if (!file) return std::nullopt;
  return files_->readFile(*file);
}

ImagePtr Bundle::image(const std::string& name) const {
  auto bytes = data(name, "png");
  if (!bytes) return nullptr;
  auto decoded = Image::decode(*bytes);
  if (!decoded) return nullptr;
  return std::make_shared<const Image>(std::move(*decoded));
}

}  // namespace ardenlume::platform
