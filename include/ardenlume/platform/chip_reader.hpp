#pragma once
// The reader of a travel document's chip (ICAO 9303): one asynchronous read
// per call, with the access key from the printed page, the CSCA master list
// for passive authentication and the texts the NFC sheet shows meanwhile.
// A read completes once, on the main run loop, with the chip's data or the
// reader's error, unless its handle was cancelled or released first.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ardenlume/export.hpp"
#include "ardenlume/log_level.hpp"

namespace ardenlume {
class NFCPassportModel;        // the data of one read
struct ChipReaderError;        // the reader's error, with its kind
class NFCViewDisplayMessage;   // a step of the read as the sheet shows it
enum class DataGroupId : std::uint8_t;
}  // namespace ardenlume

namespace ardenlume::platform {

enum class ChipAccessKeyKind { mrzKey, cardAccessNumber };

struct ARDENLUME_EXPORT ChipReadOptions {
  // The key that opens the chip and what kind of key it is.
  std::string accessKey;
  ChipAccessKeyKind accessKeyKind = ChipAccessKeyKind::mrzKey;
  // Empty: COM, the security object and every group COM lists.
  std::vector<DataGroupId> dataGroups;
  // Leaves out the fingerprint and iris groups (DG3, DG4).
  bool skipSecureElements = true;
  // Chip authentication runs when DG14 is present unless skipped.
  bool skipCA = false;
  bool skipPACE = true;
  // Passive authentication verifies the security object through OpenSSL.
  bool passiveAuthenticationUsingOpenSSL = false;
  // The CSCA certificates (PEM) the document signer must chain to.
  std::optional<std::filesystem::path> masterListURL;
  LogLevel logLevel = LogLevel::info;
  // The text the sheet shows for a step: an empty text shows no prompt,
  // nothing shows the reader's standard text. May be called on the reader's
  // own queue; it must not touch kit state.
  std::function<std::optional<std::string>(const NFCViewDisplayMessage&)> displayMessageHandler;
};

// Exactly one of the two is set.
struct ARDENLUME_EXPORT ChipReadOutcome {
  std::shared_ptr<NFCPassportModel> model;
  std::shared_ptr<const ChipReaderError> error;
};
using ChipReadCompletion = std::function<void(ChipReadOutcome)>;

// An ongoing read. Cancelling or releasing it ends the NFC session and
// guarantees the completion never runs.
class ARDENLUME_EXPORT ChipReadHandle {
 public:
  virtual ~ChipReadHandle() = default;
  virtual void cancel() = 0;
};

class ARDENLUME_EXPORT ChipReader {
 public:
  virtual ~ChipReader() = default;
  // Starts a read. The completion runs on the main run loop.
  [[nodiscard]] virtual std::unique_ptr<ChipReadHandle> read(ChipReadOptions options,
                                                             ChipReadCompletion completion) = 0;
};

}  // namespace ardenlume::platform
