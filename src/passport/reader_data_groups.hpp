#pragma once
// The data groups the chip reader itself interprets: COM (the list of files),
// DG1 (the MRZ), DG2 and DG7 (face and signature images), DG14 (security
// infos), DG15 (the active-authentication key) and the security object.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "passport/data_group.hpp"
#include "passport/openssl_handles.hpp"

namespace ardenlume {

class COM final : public DataGroup {
 public:
  using DataGroup::DataGroup;
  std::string version;                         // LDS version, "0107" for 1.7
  std::vector<std::string> dataGroupsPresent;  // names from the parser table

 protected:
  ChipStatus parse(const Bytes& bytes) override;
};

// The MRZ and its fields, keyed by the DG1 element tags ("5F03" document
// code, "5F28" issuing state, "5A" number, "5F57" birth, "59" expiry, ...).
class DataGroup1 final : public DataGroup {
 public:
  using DataGroup::DataGroup;
  std::map<std::string, std::string> elements;

 protected:
  ChipStatus parse(const Bytes& bytes) override;
};

// DG2 (encoded face) and DG7 (displayed signature): the first image of the
// biometric templates, as stored (JPEG or JPEG 2000).
class DataGroup2 final : public DataGroup {
 public:
  using DataGroup::DataGroup;
  Bytes imageData;

 protected:
  ChipStatus parse(const Bytes& bytes) override;
};

class DataGroup7 final : public DataGroup {
 public:
  using DataGroup::DataGroup;
  Bytes imageData;

 protected:
  ChipStatus parse(const Bytes& bytes) override;
};

// Security infos; the kit needs the active-authentication signature algorithm.
class DataGroup14 final : public DataGroup {
 public:
  using DataGroup::DataGroup;
  // Dotted object identifier of the first active-authentication info's
  // signature algorithm (0.4.0.127.0.7.1.1.4.1.x), if any.
  std::optional<std::string> activeAuthenticationAlgorithm;
  std::vector<std::string> securityInfoProtocols;  // dotted identifiers, in order

 protected:
  ChipStatus parse(const Bytes& bytes) override;
};

class DataGroup15 final : public DataGroup {
 public:
  using DataGroup::DataGroup;
  PublicKeyPtr publicKey;  // RSA or elliptic curve

  [[nodiscard]] bool hasRsaKey() const;
  [[nodiscard]] bool hasEcKey() const;

 protected:
  ChipStatus parse(const Bytes& bytes) override;
};

// EF.SOD: CMS SignedData over the LDS security object.
class SOD final : public DataGroup {
 public:
  using DataGroup::DataGroup;
  std::shared_ptr<CMS_ContentInfo> signedData;
  // The SignedData's digestAlgorithms set as dotted identifiers; it lies
  // outside the signature.
  std::vector<std::string> digestAlgorithms;

 protected:
  ChipStatus parse(const Bytes& bytes) override;
};

// Dotted text of a DER-encoded OBJECT IDENTIFIER element.
[[nodiscard]] std::optional<std::string> objectIdentifierText(std::span<const std::uint8_t> encoded);

}  // namespace ardenlume
