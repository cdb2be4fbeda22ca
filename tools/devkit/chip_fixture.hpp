#pragma once
// Builds the files of a travel document's chip as a real issuer would: a
// country signing CA, a document signer it certifies, data groups, and the
// security object listing their hashes, signed as CMS SignedData. Every
// certificate is made at run time with a long validity, so nothing expires.
// Keys are generated once per process and shared by all fixtures.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <openssl/evp.h>

namespace ardenlume::devkit {

using ChipBytes = std::vector<std::uint8_t>;

enum class ChipFixtureVariant {
  good,
  dataGroupAlteredAfterSigning,  // DG2 changed after the SOD was signed
  signedContentAltered,          // DG2 swapped and its hash rewritten inside the signed content
  foreignSigner,                 // the document signer comes from another CSCA
  noCertificateInSOD,            // the SOD carries no certificate
  dataGroupMissingFromSOD,       // DG11 is read but not listed in the SOD
  extraCertificatesInSOD,        // the SOD also carries certificates of another country
  signerCertificateNotInSOD,     // the SOD carries only a home certificate that did not sign it
  unknownDeclaredDigest,         // the SignedData's digestAlgorithms set names a digest no one knows
};

enum class ActiveAuthenticationKeyType { rsa, ecBrainpoolP256r1 };

// The PACE protocol EF.CardAccess offers (generic mapping); none leaves the file out.
enum class PaceProtocol { none, ecdhAes128, ecdh3des, dhAes128, dh3des };

struct ChipFixtureOptions {
  ChipFixtureVariant variant = ChipFixtureVariant::good;
  ActiveAuthenticationKeyType activeAuthenticationKey = ActiveAuthenticationKeyType::rsa;
  PaceProtocol pace = PaceProtocol::none;
  // DG14 also carries an ECDH chip-authentication key (AES-128 session keys).
  bool chipAuthentication = false;
  std::string mrz = "P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<L898902C<3UTO6908061F9406236ZE184226B<<<<<14";
};

struct ChipFixture {
  // The files by data-group number (1, 2, 11, 12, 14, 15), each with its tag.
  std::map<int, ChipBytes> dataGroups;
  ChipBytes sod;              // EF.SOD, tag 0x77 first
  ChipBytes com;              // EF.COM listing the data groups, tag 0x60 first
  ChipBytes cardAccess;       // EF.CardAccess (PACE info); empty without PACE
  std::string masterListPem;  // the home country signing certificate
  std::string documentSignerPem;
  std::shared_ptr<EVP_PKEY> activeAuthenticationKey;
  std::shared_ptr<EVP_PKEY> chipAuthenticationKey;  // null without chip authentication

  // The files in reading order: DG1 ... DG15, then the SOD.
  [[nodiscard]] std::vector<ChipBytes> files() const;

  // The chip's answer to an active-authentication challenge. RSA: ISO/IEC
  // 9796-2 with trailer 0xBC (SHA-1) or, for `trailerHash` 0x34 (SHA-256),
  // 0x35, 0x36 or 0x38, the two-byte trailer hash||0xCC. EC: plain r||s over SHA-256.
  [[nodiscard]] ChipBytes activeAuthenticationSignature(const ChipBytes& challenge, std::uint8_t trailerHash = 0xBC) const;
};

[[nodiscard]] ChipFixture buildChipFixture(const ChipFixtureOptions& options = {});

// The 24-character access key of the fixture's MRZ (TD3).
[[nodiscard]] std::string fixtureAccessKey(const ChipFixtureOptions& options = {});

// The country signing certificate every good fixture chains to (PEM).
[[nodiscard]] std::string fixtureCscaPem();

// A small JPEG face image for DG2.
[[nodiscard]] ChipBytes fixtureFaceJpeg();

}  // namespace ardenlume::devkit
