#pragma once
// The payloads of identity-card barcodes, by issuing state: Iraqi and Egyptian
// cards carry their machine-readable prefix before a "|"; Syrian ("#") and
// Omani (";") cards a list of personal fields written in Arabic.

#include <memory>
#include <optional>
#include <string>

#include "ardenlume/barcode_data.hpp"

namespace ardenlume {

// The data of one barcode text read from a card of `issuingState` (compared
// ignoring case). Never fails: what cannot be read stays absent, and a state
// without a known format, or none, yields empty data. Logs the payload at
// debug level. Needs no camera and no main loop.
[[nodiscard]] std::shared_ptr<BarcodeData> parseBarcode(const std::string& text,
                                                        const std::optional<std::string>& issuingState);

// A text whose characters each stand for one byte (Latin-1), read back as the
// UTF-8 text those bytes spell; nothing when a character lies outside
// Latin-1 or the bytes are not UTF-8.
[[nodiscard]] std::optional<std::string> decodeLatin1Bytes(const std::string& text);

}  // namespace ardenlume
