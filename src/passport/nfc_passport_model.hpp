#pragma once
// Everything one chip read yields: the data groups, the values the kit takes
// from them (with their fallbacks), the outcome of passive and active
// authentication, and the builders of the public results.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ardenlume/result.hpp"
#include "ardenlume/electronic_result.hpp"
#include "ardenlume/forgery_results.hpp"
#include "ardenlume/platform/image.hpp"
#include "passport/data_group.hpp"
#include "passport/data_group_13.hpp"
#include "passport/master_list.hpp"
#include "passport/openssl_handles.hpp"

namespace ardenlume {

enum class PassportAuthenticationStatus : std::uint8_t { notDone, success, failed };

enum class CertificateType { documentSigningCertificate, issuerSigningCertificate };

struct DataGroupHash {
  std::string id;            // the data group's name
  std::string sodHash;       // listed in the security object
  std::string computedHash;  // over the bytes read, upper-case hexadecimal
  bool match = false;
  friend bool operator==(const DataGroupHash&, const DataGroupHash&) = default;
};

enum class PassiveAuthenticationErrorKind {
  missingSOD,
  unreadableHashList,
  hashMismatch,
  untrustedSigningCertificate,  // the signing certificate does not chain to the master list
  invalidSignature,             // the security object's signature does not verify
};

struct PassiveAuthenticationError {
  PassiveAuthenticationErrorKind kind;
  std::string text;
  friend bool operator==(const PassiveAuthenticationError&, const PassiveAuthenticationError&) = default;
};

// The hash algorithm of a security object and the hash it lists per data group.
struct SODHashes {
  std::string algorithm;  // "SHA1", "SHA224", "SHA256", "SHA384" or "SHA512"
  std::map<DataGroupId, std::string> hashes;
};

class NFCPassportModel {
 public:
  NFCPassportModel() = default;
  NFCPassportModel(const NFCPassportModel&) = delete;
  NFCPassportModel& operator=(const NFCPassportModel&) = delete;

  // Values from DG1 (and DG11), worked out on first use and kept.
  [[nodiscard]] const std::string& documentType() const { return derived().documentType; }
  [[nodiscard]] const std::string& documentNumber() const { return derived().documentNumber; }
  [[nodiscard]] const std::string& issuingAuthority() const { return derived().issuingAuthority; }
  [[nodiscard]] const std::string& documentExpiryDate() const { return derived().documentExpiryDate; }
  [[nodiscard]] const std::string& dateOfBirth() const { return derived().dateOfBirth; }
  [[nodiscard]] const std::string& gender() const { return derived().gender; }
  [[nodiscard]] const std::string& nationality() const { return derived().nationality; }
  [[nodiscard]] const std::string& lastName() const { return derived().lastName; }
  [[nodiscard]] const std::string& firstName() const { return derived().firstName; }
  [[nodiscard]] const std::string& passportMRZ() const { return derived().passportMRZ; }
  [[nodiscard]] const std::vector<std::string>& names() const { return derived().names; }
  [[nodiscard]] const std::optional<std::string>& placeOfBirth() const { return derived().placeOfBirth; }
  [[nodiscard]] const std::optional<std::string>& residenceAddress() const { return derived().residenceAddress; }
  [[nodiscard]] const std::optional<std::string>& phoneNumber() const { return derived().phoneNumber; }
  [[nodiscard]] const std::optional<std::string>& personalNumber() const { return derived().personalNumber; }

  [[nodiscard]] X509Ptr documentSigningCertificate() const;
  // Decoded on the device (JPEG, JPEG 2000); nil when absent or undecodable.
  [[nodiscard]] platform::ImagePtr chipFaceImage() const;
  [[nodiscard]] platform::ImagePtr chipSignatureImage() const;
  // The raw image bytes of DG2 and DG7 (for decoding elsewhere); empty without.
  [[nodiscard]] Bytes faceImageData() const;
  [[nodiscard]] Bytes signatureImageData() const;
  // The Qatar or Lebanon reading of DG13, parsed afresh on every call.
  [[nodiscard]] std::shared_ptr<const DG13ArabicData> dg13ArabicData() const;

  // Every data group read goes here (a second one of an id replaces the first).
  void storeDataGroup(DataGroupId id, DataGroupPtr dataGroup);
  template <typename T>
  [[nodiscard]] std::shared_ptr<T> dataGroup(DataGroupId id) const {
    auto found = dataGroupsRead.find(id);
    return found == dataGroupsRead.end() ? nullptr : std::dynamic_pointer_cast<T>(found->second);
  }

  // Verification at the end of a read; errors are collected, never raised.
  void runPassiveAuthentication(const MasterList* masterList, bool usesOpenSSL);
  void checkActiveAuthentication(const Bytes& challenge, const Bytes& signature);
  [[nodiscard]] Result<void, PassiveAuthenticationError> checkSigningCertificate(const MasterList& masterList);
  [[nodiscard]] Result<void, PassiveAuthenticationError> checkDataGroupHashes(bool usesOpenSSL);
  // Reads the algorithm and hash list of an LDS security object (DER).
  [[nodiscard]] static Result<SODHashes, PassiveAuthenticationError> readSODHashes(const Bytes& securityObject);

  // The public results built from this read.
  [[nodiscard]] std::shared_ptr<ElectronicResult> electronicResult() const;
  [[nodiscard]] std::shared_ptr<ForgeryResults> forgeryResults() const;
  [[nodiscard]] std::int64_t activeAuthenticationResult() const;
  [[nodiscard]] std::map<int, bool> hashVerifications() const;

  std::vector<DataGroupId> dataGroupsAvailable;
  std::map<DataGroupId, DataGroupPtr> dataGroupsRead;
  std::map<DataGroupId, DataGroupHash> dataGroupHashes;
  PassportAuthenticationStatus BACStatus = PassportAuthenticationStatus::notDone;
  PassportAuthenticationStatus PACEStatus = PassportAuthenticationStatus::notDone;
  PassportAuthenticationStatus chipAuthenticationStatus = PassportAuthenticationStatus::notDone;
  bool passportCorrectlySigned = false;
  bool documentSigningCertificateVerified = false;
  bool passportDataNotTampered = false;
  bool activeAuthenticationPassed = false;
  Bytes activeAuthenticationChallenge;
  Bytes activeAuthenticationSignature;
  std::vector<PassiveAuthenticationError> verificationErrors;
  std::map<CertificateType, X509Ptr> certificateSigningGroups;

 private:
  struct Derived {
    std::string documentType, documentNumber, issuingAuthority, documentExpiryDate, dateOfBirth, gender, nationality;
    std::string lastName, firstName, passportMRZ;
    std::vector<std::string> names;
    std::optional<std::string> placeOfBirth, residenceAddress, phoneNumber, personalNumber;
  };
  [[nodiscard]] const Derived& derived() const;
  [[nodiscard]] Derived derive() const;

  mutable std::optional<Derived> derived_;
};

// Stores the bytes read for the chip file `id`: they are parsed as that file
// and must start with its tag (an invalid-tag error otherwise, and nothing is
// stored).
[[nodiscard]] ChipStatus storeChipFile(NFCPassportModel& model, DataGroupId id, Bytes bytes);

}  // namespace ardenlume
