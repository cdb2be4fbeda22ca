#pragma once
// The outside toolkit that reads Emirates ID cards, named by the operations
// the kit calls. It does not exist on this platform: the default reports
// itself unavailable, and tests script it. A failing operation gives the
// toolkit's error (its localized description and its description for logs).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ardenlume/export.hpp"
#include "ardenlume/platform/nfc_tag_reader.hpp"

namespace ardenlume::platform {

struct ARDENLUME_EXPORT ToolkitError {
  std::string localizedDescription;
  std::string description;
};

template <typename T>
using ToolkitResult = std::variant<T, ToolkitError>;
struct ARDENLUME_EXPORT ToolkitDone {};

struct ARDENLUME_EXPORT NonModifiablePublicData {
  std::string expiryDate;   // "dd/MM/yyyy"
  std::string dateOfBirth;  // "dd/MM/yyyy"
  std::string fullNameEnglish;  // parts separated by ","
  std::string nationalityEnglish;
  std::string gender;
};

struct ARDENLUME_EXPORT CardPublicData {
  std::vector<std::uint8_t> cardHolderPhoto;
  std::string idNumber;
  std::string cardNumber;
  std::optional<NonModifiablePublicData> nonModifiablePublicData;
};

class ARDENLUME_EXPORT IDCardReaderDevice {
 public:
  virtual ~IDCardReaderDevice() = default;
  [[nodiscard]] virtual bool isConnected() = 0;
  virtual ToolkitResult<ToolkitDone> connect() = 0;
  virtual ToolkitResult<ToolkitDone> setNfcAuthenticationParameters(const std::string& documentNumber,
                                                                    const std::string& dateOfBirth,
                                                                    const std::string& expiryDate) = 0;
  // Non-modifiable and modifiable data, photograph, signature image and address.
  virtual ToolkitResult<std::shared_ptr<CardPublicData>> readPublicData(const std::string& requestId) = 0;
};

class ARDENLUME_EXPORT IDCardToolkitInstance {
 public:
  virtual ~IDCardToolkitInstance() = default;
  virtual ToolkitResult<std::vector<std::string>> listReaders() = 0;
  virtual ToolkitResult<ToolkitDone> setNfcTag(NfcTagSession& session, const NfcTag& tag) = 0;
  virtual ToolkitResult<std::shared_ptr<IDCardReaderDevice>> getReaderWithEmiratesId() = 0;
};

class ARDENLUME_EXPORT IDCardToolkit {
 public:
  virtual ~IDCardToolkit() = default;
  // Nothing when the toolkit is not available on this platform.
  [[nodiscard]] virtual std::optional<ToolkitResult<std::shared_ptr<IDCardToolkitInstance>>> create(
      bool inProcess, const std::string& configParams) = 0;
};

// The toolkit of this platform: none.
class ARDENLUME_EXPORT UnavailableIDCardToolkit final : public IDCardToolkit {
 public:
  std::optional<ToolkitResult<std::shared_ptr<IDCardToolkitInstance>>> create(bool, const std::string&) override {
    return std::nullopt;
  }
};

}  // namespace ardenlume::platform
