/*
 * Turns the results of a finished document flow into one JSON object on standard output, writing
 * the chosen images to disk on the way. `images_` picks and names the pictures, and the paths of
 * those written go into the JSON. The code is set last, after printing, because `runFlow` takes
 * its presence as the end of the flow.
 */
#include "document_delegate.hpp"

#include <iostream>

#include "demo_host.hpp"
#include "devkit/synthetic_document.hpp"
#include "optical_result_json.hpp"

namespace ardenlume::demo {

void DocumentDelegate::scanner(ScannerType&, std::shared_ptr<FinalResult> result,
                               std::shared_ptr<OpticalResult> optical, std::shared_ptr<ElectronicResult> electronic,
                               std::shared_ptr<ForgeryResults> forgery, std::shared_ptr<BarcodeData> barcode) {
  nlohmann::ordered_json json;
  // `result` is read without a test, so it must not be null; the other results may be, and then
  // appear as JSON null.
  json["finalResult"] = {{"errorCode", result->errorCode},
                         {"message", result->message ? nlohmann::ordered_json(*result->message) : nullptr}};
  json["opticalResult"] = optical ? toJson(*optical) : nlohmann::ordered_json();
  json["electronicResult"] = electronic ? toJson(*electronic) : nlohmann::ordered_json();
  json["forgeryResult"] = forgery ? toJson(*forgery) : nlohmann::ordered_json();
  json["barcodeData"] = barcode ? nlohmann::ordered_json("present") : nlohmann::ordered_json();
  nlohmann::ordered_json saved = nlohmann::ordered_json::object();
  for (const auto& [name, image] : images_(optical.get(), electronic.get())) {
    if (!image) continue;
    std::error_code ec;
    std::filesystem::create_directories(out_, ec);
    const auto path = out_ / (name + ".png");
    // An image that cannot be written is left out of `savedImages`.
    if (!devkit::writeImage(image, path)) continue;
    saved[name] = path.string();
    progress("saved " + name + " to " + path.string());
  }
  json["savedImages"] = saved;
  std::cout << json.dump(2) << std::endl;
  code = result->errorCode;
}

}  // namespace ardenlume::demo
