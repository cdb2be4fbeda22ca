#pragma once
// Chip support for the chip-reading screen: the image the server decoded.

#include <functional>
#include <memory>

#include "network/api_service_protocols.hpp"

namespace ardenlume {

struct NFCScannerAPIManager {
  std::shared_ptr<const NFCAPIServices> apiService;

  // The decoded image, or nothing (a failed request is logged at error level).
  void faceImageResult(const ArdenlumeNetworkResult<J2KimageResponse>& reply,
                       const std::function<void(platform::ImagePtr)>& completion) const;

  // Sends the chip image to "/DecodeImage" and hands over the image as above.
  void decodeFaceImage(const std::string& imageText, const std::string& key,
                       std::function<void(platform::ImagePtr)> completion) const;
};

}  // namespace ardenlume
