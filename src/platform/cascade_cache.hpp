#pragma once
// Loading OpenCV cascades: found in the kit's resources or opencv-data, and
// kept per thread (a cascade keeps scratch state while it searches).

#include <filesystem>
#include <string>

namespace cv {
class CascadeClassifier;
}

namespace ardenlume::platform {

// `<resources>/<folder>/<name>`, else opencv-data's; empty when neither exists.
[[nodiscard]] std::filesystem::path findCascadeFile(const std::filesystem::path& resourceDirectory,
                                                    const std::string& folder, const std::string& name);

// This thread's loaded copy of the cascade; null when it cannot be loaded.
[[nodiscard]] cv::CascadeClassifier* threadCascade(const std::filesystem::path& file);

}  // namespace ardenlume::platform
