/*
 * Builds the files of a synthetic passport chip in memory, along with the keys and certificates
 * behind them. buildChipFixture encodes the data groups, signs a list of their hashes as the
 * security object, and only then makes the changes that some variants call for, so that those no
 * longer agree with the signature. Keys and certificates are generated once per process and
 * shared, so fixtures built in one run have the same issuers. The access key derived from the MRZ
 * and the signature over a challenge give the chip's side of the protocols. Steps whose failure is
 * checked throw std::runtime_error.
 */
#include "devkit/chip_fixture.hpp"

#include <openssl/cms.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <stdexcept>

#include "ardenlume/platform/image.hpp"
#include "devkit/der_writer.hpp"

namespace ardenlume::devkit {
namespace {

using KeyPtr = std::shared_ptr<EVP_PKEY>;
using CertPtr = std::shared_ptr<X509>;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("chip fixture: " + what); }

// The second argument is a curve name for EC and a decimal bit count for RSA. EVP_PKEY_Q_keygen is
// variadic and reads a size_t for RSA, so the cast is needed: the compiler would not convert a
// narrower type.
KeyPtr generateKey(const char* type, const char* curveOrBits) {
  EVP_PKEY* key = std::string(type) == "RSA"
                      ? EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<std::size_t>(std::stoul(curveOrBits)))
                      : EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", curveOrBits);
  if (key == nullptr) fail("key generation");
  return KeyPtr(key, EVP_PKEY_free);
}

// Takes the value in OpenSSL's configuration syntax, such as "critical,CA:TRUE".
void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The context names both certificates because "hash" is computed from the subject's key and
  // "keyid" is copied from the issuer. For a self-signed certificate the two are the same object.
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (extension == nullptr) fail("extension");
  // The certificate gets its own copy, appended at the end, so the extension is still this
  // function's to free.
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

// Valid from a day ago for thirty years: nothing built here expires.
CertPtr makeCertificate(const std::string& subject, EVP_PKEY* subjectKey, X509* issuer, EVP_PKEY* issuerKey,
                        bool authority, long serial) {
  CertPtr certificate(X509_new(), X509_free);
  // Versions count from zero, so 2 means X.509 v3, the version that permits extensions.
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("UT"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(subject.c_str()), -1, -1,
                             0);
  // Without an issuer the certificate names itself, which together with its own key as issuerKey
  // makes it self-signed.
  X509_set_issuer_name(certificate.get(), issuer ? X509_get_subject_name(issuer) : name);
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -24L * 3600);
  // The end is given as 30 * 365 = 10950 days, so leap days bring it about a week short of thirty
  // calendar years.
  X509_time_adj_ex(X509_getm_notAfter(certificate.get()), 30 * 365, 0, nullptr);
  // The key has to be in place before the extensions are added, as the subject key identifier is a
  // hash of it.
  X509_set_pubkey(certificate.get(), subjectKey);
  X509* signer = issuer ? issuer : certificate.get();
  addExtension(certificate.get(), signer, NID_subject_key_identifier, "hash");
  // A path length of 0 lets the authority issue document signers but no further authorities.
  if (authority) {
    addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    addExtension(certificate.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    // "always" makes this fail if the issuer has no subject key identifier, so the issuer must
    // itself come from makeCertificate and be built first.
    addExtension(certificate.get(), signer, NID_authority_key_identifier, "keyid:always");
    addExtension(certificate.get(), signer, NID_key_usage, "critical,digitalSignature");
  }
  // Signing comes last because the signature covers all the fields and extensions set above.
  // X509_sign returns the signature's length, hence the test for a positive value.
  if (X509_sign(certificate.get(), issuerKey, EVP_sha256()) <= 0) fail("certificate signature");
  return certificate;
}

// A bare self-signed certificate, smaller than any other here (so it leads
// the sorted certificate set of a security object).
CertPtr makeBareCertificate(EVP_PKEY* key) {
  // No version is set and no extension added, so this stays a version 1 certificate with a
  // one-letter name. DER sorts a set by its encoded bytes, and the smaller length near the start
  // puts it first.
  CertPtr certificate(X509_new(), X509_free);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 9);
  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("X"), -1, -1, 0);
  X509_set_issuer_name(certificate.get(), name);
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -24L * 3600);
  X509_time_adj_ex(X509_getm_notAfter(certificate.get()), 30 * 365, 0, nullptr);
  X509_set_pubkey(certificate.get(), key);
  if (X509_sign(certificate.get(), key, EVP_sha256()) <= 0) fail("certificate signature");
  return certificate;
}

// Two separate hierarchies, each an authority with a document signer, plus two certificates used
// only as distractors inside a security object.
struct Pki {
  KeyPtr cscaKey, signerKey, foreignCscaKey, foreignSignerKey;
  CertPtr csca, signer, foreignCsca, foreignSigner, bare, otherSigner;
};

// Built on first use and kept for the life of the process, so the raw pointers taken from it stay
// valid. Each authority is made before the signer it issues, whose extensions read from it.
const Pki& pki() {
  static const Pki shared = [] {
    Pki p;
    p.cscaKey = generateKey("EC", "P-384");
    p.signerKey = generateKey("EC", "P-256");
    p.foreignCscaKey = generateKey("EC", "P-384");
    p.foreignSignerKey = generateKey("EC", "P-256");
    p.csca = makeCertificate("Utopia CSCA", p.cscaKey.get(), nullptr, p.cscaKey.get(), true, 1);
    p.signer = makeCertificate("Utopia Document Signer", p.signerKey.get(), p.csca.get(), p.cscaKey.get(), false, 2);
    p.foreignCsca = makeCertificate("Elsewhere CSCA", p.foreignCscaKey.get(), nullptr, p.foreignCscaKey.get(), true, 3);
    p.foreignSigner = makeCertificate("Elsewhere Document Signer", p.foreignSignerKey.get(), p.foreignCsca.get(),
                                      p.foreignCscaKey.get(), false, 4);
    p.bare = makeBareCertificate(p.foreignSignerKey.get());
    // Issued by the same authority as the real signer but holding another key. It chains correctly
    // and yet cannot verify a signature made with signerKey.
    p.otherSigner = makeCertificate("Utopia Document Signer B", p.foreignSignerKey.get(), p.csca.get(),
                                    p.cscaKey.get(), false, 5);
    return p;
  }();
  return shared;
}

KeyPtr chipAuthenticationKey() {
  static const KeyPtr key = generateKey("EC", "P-256");
  return key;
}

// Each key type is generated at its first request and then reused, so a run that never asks for
// RSA does not pay for it. The 1024-bit RSA key gives signatures of 128 bytes.
KeyPtr activeAuthenticationKey(ActiveAuthenticationKeyType type) {
  if (type == ActiveAuthenticationKeyType::rsa) {
    static const KeyPtr rsa = generateKey("RSA", "1024");
    return rsa;
  }
  static const KeyPtr ec = generateKey("EC", "brainpoolP256r1");
  return ec;
}

std::string pem(X509* certificate) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_X509(bio.get(), certificate);
  char* data = nullptr;
  // The data pointer refers to the BIO's own buffer, so the string is copied out before the BIO is
  // released.
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

ChipBytes sha256(const ChipBytes& data) {
  ChipBytes out(32);
  unsigned int size = 0;
  EVP_Digest(data.data(), data.size(), out.data(), &size, EVP_sha256(), nullptr);
  return out;
}

ChipBytes publicKeyInfo(EVP_PKEY* key) {
  // Starting from a null pointer makes OpenSSL allocate the buffer, which therefore has to go back
  // through OPENSSL_free once copied.
  unsigned char* der = nullptr;
  const int size = i2d_PUBKEY(key, &der);
  if (size <= 0) fail("public key encoding");
  ChipBytes out(der, der + size);
  OPENSSL_free(der);
  return out;
}

// Writes the most significant byte first: 300 in 4 bytes is 00 00 01 2C. Bits that do not fit into
// the requested bytes are dropped.
ChipBytes bigEndian(std::size_t value, int bytes) {
  ChipBytes out;
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
  return out;
}

// An ISO/IEC 19794-5 facial record around one JPEG image.
ChipBytes dg2(const ChipBytes& jpeg) {
  // The 48 and 64 are the width and height of the picture from fixtureFaceJpeg and have to change
  // together with it.
  const ChipBytes imageInformation = {0x01, 0x00, 0x00, 48, 0x00, 64, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
  // Each length counts its own header. The 20 is the 4 length bytes plus the 16 fixed bytes after
  // them, so a JPEG of 1000 bytes gives 20 + 12 + 1000 = 1032.
  const ChipBytes facialInformation = concatBytes({bigEndian(20 + imageInformation.size() + jpeg.size(), 4),
                                                   {0x00, 0x00, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                    0x00, 0x00, 0x00, 0x00, 0x00}});
  const ChipBytes record = concatBytes({facialInformation, imageInformation, jpeg});
  // The 14 is the 8 identifier bytes, the 4 length bytes and the 2-byte count, so that record of
  // 1032 bytes gives a block length of 1046.
  const ChipBytes block = concatBytes({{'F', 'A', 'C', 0x00, '0', '1', '0', 0x00}, bigEndian(14 + record.size(), 4),
                                       {0x00, 0x01}, record});
  const ChipBytes header = tlv({0xA1}, concatBytes({tlv({0x80}, {0x01, 0x01}), tlv({0x87}, {0x01, 0x01}),
                                                    tlv({0x88}, {0x00, 0x08})}));
  // The count of one goes with the single template that follows; a second face would need both
  // changed.
  return tlv({0x75}, tlv({0x7F, 0x61}, concatBytes({tlv({0x02}, {0x01}),
                                                    tlv({0x7F, 0x60}, concatBytes({header, tlv({0x5F, 0x2E}, block)}))})));
}

// Lists the groups by ascending number, which the map's order provides. Each hash covers the
// complete file, outer tag and length included, so a reader must hash the bytes as read and not
// just the content.
ChipBytes ldsSecurityObject(const std::map<int, ChipBytes>& hashed) {
  DerBytes entries;
  for (const auto& [number, group] : hashed) {
    const auto entry = derSequence({derInteger(static_cast<std::uint32_t>(number)), derOctetString(sha256(group))});
    entries.insert(entries.end(), entry.begin(), entry.end());
  }
  // Version 0, then SHA-256 with explicit NULL parameters, then the hash list. The algorithm named
  // here has to remain the one sha256() applies.
  return derSequence({derInteger(0), derSequence({derObjectIdentifier("2.16.840.1.101.3.4.2.1"), {0x05, 0x00}}),
                      tlv({0x30}, entries)});
}

// Wraps the content in a CMS structure with one signer. Leaving out the signer's certificate does
// not alter how the signature is made; the verifier then has to obtain that certificate elsewhere.
ChipBytes signedSecurityObject(const ChipBytes& content, X509* signer, EVP_PKEY* key, bool withCertificate,
                               const std::vector<X509*>& extraCertificates) {
  // CMS_PARTIAL holds back the signing until CMS_final, which leaves room to set the content type
  // and add certificates. CMS_BINARY keeps the content's bytes from being translated as text.
  const unsigned int flags = CMS_BINARY | CMS_NOSMIMECAP | CMS_PARTIAL | (withCertificate ? 0u : CMS_NOCERTS);
  std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> cms(
      CMS_sign(nullptr, nullptr, nullptr, nullptr, flags), CMS_ContentInfo_free);
  if (!cms) fail("CMS");
  ASN1_OBJECT* type = OBJ_txt2obj("2.23.136.1.1.1", 1);
  // Must precede CMS_final, because the content type is among the signed attributes. The call
  // stores a copy, so the object is freed before the outcome is examined.
  const bool typed = CMS_set1_eContentType(cms.get(), type) == 1;
  ASN1_OBJECT_free(type);
  if (!typed) fail("CMS content type");
  for (X509* extra : extraCertificates) {
    if (CMS_add1_cert(cms.get(), extra) != 1) fail("CMS certificate");
  }
  // The same flags are passed again since this call is the one that adds the signer's certificate,
  // or skips it under CMS_NOCERTS.
  if (CMS_add1_signer(cms.get(), signer, key, EVP_sha256(), flags) == nullptr) fail("CMS signer");
  // The BIO reads the content in place without copying it, so `content` has to live until
  // CMS_final is done.
  std::unique_ptr<BIO, decltype(&BIO_free)> data(BIO_new_mem_buf(content.data(), static_cast<int>(content.size())),
                                                 BIO_free);
  if (CMS_final(cms.get(), data.get(), nullptr, CMS_BINARY) != 1) fail("CMS final");
  unsigned char* der = nullptr;
  const int size = i2d_CMS_ContentInfo(cms.get(), &der);
  if (size <= 0) fail("CMS encoding");
  ChipBytes out(der, der + size);
  OPENSSL_free(der);
  // The outer tag 0x77 marks the file as the security object; the CMS structure is its value.
  return tlv({0x77}, out);
}

}  // namespace

std::string fixtureAccessKey(const ChipFixtureOptions& options) {
  // TD3 line two: number 44-52 with its digit, birth 57-62 with its digit, expiry 65-70 with its digit.
  const std::string& mrz = options.mrz;
  // Offsets count from the start of both 44-character lines joined without a line break; any other
  // length gives an empty key. A second line beginning L898902C36UTO7408122F1204159 yields
  // "L898902C3674081221204159": nationality and sex are left out, the check digits are kept, and
  // the result has 10 + 7 + 7 = 24 characters.
  if (mrz.size() != 88) return {};
  return mrz.substr(44, 10) + mrz.substr(57, 7) + mrz.substr(65, 7);
}

// Fills 48 * 64 * 3 = 9216 bytes with a fixed pattern instead of a real face, so the picture needs
// no file and has the same pixels each time.
ChipBytes fixtureFaceJpeg() {
  std::vector<std::uint8_t> pixels(48 * 64 * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i * 7) % 251);
  auto jpeg = platform::Image(48, 64, 3, std::move(pixels)).jpegData(0.9);
  if (!jpeg) fail("face image");
  return *jpeg;
}

// The order is essential: groups first, then the files that describe them, then the signature over
// their hashes, and last the alterations meant to contradict it.
ChipFixture buildChipFixture(const ChipFixtureOptions& options) {
  const Pki& keys = pki();
  ChipFixture fixture;
  fixture.activeAuthenticationKey = activeAuthenticationKey(options.activeAuthenticationKey);
  // A reference into the fixture, so later changes through it alter the files that the caller
  // receives.
  auto& groups = fixture.dataGroups;
  groups[1] = tlv({0x61}, tlv({0x5F, 0x1F}, textBytes(options.mrz)));
  groups[2] = dg2(fixtureFaceJpeg());
  // The leading tag list has to name exactly the fields after it, here 5F0E and 5F11; the next
  // group follows the same rule. The name is fixed and does not follow the MRZ in the options.
  groups[11] = tlv({0x6B}, concatBytes({tlv({0x5C}, {0x5F, 0x0E, 0x5F, 0x11}),
                                        tlv({0x5F, 0x0E}, textBytes("ERIKSSON<<ANNA<MARIA")),
                                        tlv({0x5F, 0x11}, textBytes("ZENITH"))}));
  groups[12] = tlv({0x6C}, concatBytes({tlv({0x5C}, {0x5F, 0x19, 0x5F, 0x26}), tlv({0x5F, 0x19}, textBytes("UTOPIA")),
                                        tlv({0x5F, 0x26}, {0x20, 0x20, 0x01, 0x15})}));
  // Active-authentication info naming plain ECDSA with SHA-256.
  const ChipBytes activeAuthenticationInfo = derSequence(
      {derObjectIdentifier("2.23.136.1.1.5"), derInteger(1), derObjectIdentifier("0.4.0.127.0.7.1.1.4.1.3")});
  // With chip authentication the group also carries a protocol entry and the public key, whose
  // private half stays in the fixture. Otherwise only the active authentication entry is written
  // and chipAuthenticationKey is not set.
  if (options.chipAuthentication) {
    fixture.chipAuthenticationKey = chipAuthenticationKey();
    groups[14] = tlv({0x6E}, derSet({activeAuthenticationInfo,
                                     derSequence({derObjectIdentifier("0.4.0.127.0.7.2.2.3.2.2"), derInteger(1)}),
                                     derSequence({derObjectIdentifier("0.4.0.127.0.7.2.2.1.2"),
                                                  publicKeyInfo(fixture.chipAuthenticationKey.get())})}));
  } else {
    groups[14] = tlv({0x6E}, derSet({activeAuthenticationInfo}));
  }
  // The public half of the key that activeAuthenticationSignature signs with, so a reader can
  // check the answer to its challenge.
  groups[15] = tlv({0x6F}, publicKeyInfo(fixture.activeAuthenticationKey.get()));

  ChipBytes tags;
  // A group's first byte is its tag, so the list follows the map's order: 61, 75, 6B, 6C, 6E, 6F.
  // All the groups are declared here, even when a variant leaves one out of the signed hashes.
  for (const auto& [number, group] : groups) tags.push_back(group.front());
  fixture.com = tlv({0x60}, concatBytes({tlv({0x5F, 0x01}, textBytes("0107")), tlv({0x5F, 0x36}, textBytes("040000")),
                                         tlv({0x5C}, tags)}));
  // Without PACE, cardAccess is not filled in.
  if (options.pace != PaceProtocol::none) {
    static const std::map<PaceProtocol, std::pair<const char*, std::uint32_t>> protocols = {
        {PaceProtocol::ecdhAes128, {"0.4.0.127.0.7.2.2.4.2.2", 13}},
        {PaceProtocol::ecdh3des, {"0.4.0.127.0.7.2.2.4.2.1", 13}},
        {PaceProtocol::dhAes128, {"0.4.0.127.0.7.2.2.4.1.2", 0}},
        {PaceProtocol::dh3des, {"0.4.0.127.0.7.2.2.4.1.1", 0}}};
    // A protocol absent from the table makes at() throw std::out_of_range, so a new enum value
    // needs a row here.
    const auto& [oid, parameters] = protocols.at(options.pace);
    fixture.cardAccess =
        derSet({derSequence({derObjectIdentifier(oid), derInteger(2), derInteger(parameters)})});
  }

  // A copy, so removing group 11 affects only the signed list: the chip still has and declares the
  // file, but no hash vouches for it.
  auto listed = groups;
  if (options.variant == ChipFixtureVariant::dataGroupMissingFromSOD) listed.erase(11);
  // The foreign signer is correctly issued, but by an authority that the fixture's master list
  // does not contain, so the signature verifies while the chain of trust does not.
  const bool foreign = options.variant == ChipFixtureVariant::foreignSigner;
  X509* signer = foreign ? keys.foreignSigner.get() : keys.signer.get();
  std::vector<X509*> extraCertificates;
  if (options.variant == ChipFixtureVariant::extraCertificatesInSOD) {
    // The bare certificate sorts to the front of the set, so a reader that takes the first
    // certificate instead of the signer's own fails on this variant.
    extraCertificates = {keys.bare.get(), keys.foreignSigner.get()};
  } else if (options.variant == ChipFixtureVariant::signerCertificateNotInSOD) {
    // Carries a certificate from the right authority that did not sign, while the real signer's is
    // withheld below.
    extraCertificates = {keys.otherSigner.get()};
  }
  const bool signerCarried = options.variant != ChipFixtureVariant::noCertificateInSOD &&
                             options.variant != ChipFixtureVariant::signerCertificateNotInSOD;
  fixture.sod = signedSecurityObject(ldsSecurityObject(listed), signer,
                                     foreign ? keys.foreignSignerKey.get() : keys.signerKey.get(), signerCarried,
                                     extraCertificates);
  if (options.variant == ChipFixtureVariant::unknownDeclaredDigest) {
    // The first SHA-256 identifier is the one in the digestAlgorithms set,
    // which no signature covers; 2.16.840.1.101.3.4.2.127 names no digest.
    const ChipBytes sha256Oid = {0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};
    // Changing one byte in place, from 0x01 to 0x7F, keeps the identifier's size and with it the
    // enclosing DER lengths.
    auto at = std::search(fixture.sod.begin(), fixture.sod.end(), sha256Oid.begin(), sha256Oid.end());
    if (at == fixture.sod.end()) fail("digest identifier not found in the security object");
    *(at + static_cast<std::ptrdiff_t>(sha256Oid.size()) - 1) = 0x7F;
  }
  // This is the home authority for each variant, the foreign signer's included. documentSignerPem
  // hands over the actual signer's certificate even when the security object omits it.
  fixture.masterListPem = pem(keys.csca.get());
  fixture.documentSignerPem = pem(signer);

  if (options.variant == ChipFixtureVariant::dataGroupAlteredAfterSigning ||
      options.variant == ChipFixtureVariant::signedContentAltered) {
    // Taken before the change, since the old hash is what has to be found in the security object
    // further down.
    const ChipBytes signedHash = sha256(groups[2]);
    // Flips the lowest bit of the picture's last byte. The group's length and structure stay
    // intact, so only its hash gives the change away.
    groups[2].back() ^= 0x01;
    if (options.variant == ChipFixtureVariant::signedContentAltered) {
      // Rewrite the listed hash so the list matches the swapped face again.
      const ChipBytes newHash = sha256(groups[2]);
      // The list stores hashes as raw bytes, so a plain search for the 32 old ones finds the
      // place.
      auto at = std::search(fixture.sod.begin(), fixture.sod.end(), signedHash.begin(), signedHash.end());
      if (at == fixture.sod.end()) fail("hash not found in the security object");
      // Both hashes are 32 bytes long, so the overwrite fits exactly. The group now agrees with
      // the list, but the list no longer agrees with the digest that was signed, so only checking
      // the signature reveals the swap.
      std::copy(newHash.begin(), newHash.end(), at);
    }
  }
  return fixture;
}

// Gives the data groups by ascending number and then the security object. The files in `com` and
// `cardAccess` are not part of it.
std::vector<ChipBytes> ChipFixture::files() const {
  std::vector<ChipBytes> all;
  for (const auto& [number, group] : dataGroups) all.push_back(group);
  all.push_back(sod);
  return all;
}

// Answers a reader's challenge with the fixture's key. An EC key gives a plain signature and
// ignores trailerHash; an RSA key gives one with message recovery, where trailerHash selects the
// digest and the trailer.
ChipBytes ChipFixture::activeAuthenticationSignature(const ChipBytes& challenge, std::uint8_t trailerHash) const {
  EVP_PKEY* key = activeAuthenticationKey.get();
  if (EVP_PKEY_get_base_id(key) == EVP_PKEY_EC) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::size_t size = 0;
    // With a null output the second call only reports the largest possible size. The real signing
    // below sets `size` to the length used, which may be smaller because DER integers vary in
    // length.
    if (EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &size, challenge.data(), challenge.size()) != 1) {
      fail("ECDSA");
    }
    ChipBytes der(size);
    if (EVP_DigestSign(context.get(), der.data(), &size, challenge.data(), challenge.size()) != 1) fail("ECDSA");
    const unsigned char* cursor = der.data();
    std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> sig(d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(size)),
                                                              ECDSA_SIG_free);
    // The plain form is r followed by s, 32 bytes each, which suits a 256-bit curve only. Padding
    // on the left keeps a value with leading zero bytes in its place, so s always starts at byte
    // 32.
    ChipBytes plain(64);
    BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), plain.data(), 32);
    BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), plain.data() + 32, 32);
    return plain;
  }

  // 0xBC and 0x33 both mean SHA-1 and differ only in the trailer's length. A value not listed
  // falls through to SHA-224.
  const EVP_MD* md = trailerHash == 0xBC || trailerHash == 0x33 ? EVP_sha1()
                     : trailerHash == 0x34                    ? EVP_sha256()
                     : trailerHash == 0x35                    ? EVP_sha512()
                     : trailerHash == 0x36                    ? EVP_sha384()
                                                              : EVP_sha224();
  const std::size_t modulus = static_cast<std::size_t>(EVP_PKEY_get_size(key));
  const std::size_t hashLength = static_cast<std::size_t>(EVP_MD_get_size(md));
  const ChipBytes trailer = trailerHash == 0xBC ? ChipBytes{0xBC} : ChipBytes{trailerHash, 0xCC};
  // Fills what the header byte, digest and trailer leave of the modulus. For 128 bytes, SHA-1 with
  // 0xBC leaves 128 - 1 - 20 - 1 = 106, and SHA-256 with 0x34 leaves 128 - 1 - 32 - 2 = 93. A key
  // too small for its digest would make the unsigned subtraction wrap.
  ChipBytes recoverable(modulus - 1 - hashLength - trailer.size());
  RAND_bytes(recoverable.data(), static_cast<int>(recoverable.size()));
  ChipBytes digest(hashLength);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(context.get(), md, nullptr);
  // The random part is hashed before the challenge. The verifier recovers the first from the
  // signature, appends the challenge it sent and must arrive at the same digest.
  EVP_DigestUpdate(context.get(), recoverable.data(), recoverable.size());
  EVP_DigestUpdate(context.get(), challenge.data(), challenge.size());
  EVP_DigestFinal_ex(context.get(), digest.data(), nullptr);
  // The parts add up to exactly the modulus size, which RSA without padding requires. The top bit
  // of 0x6A is clear, so the number is below a modulus whose top bit is set.
  const ChipBytes message = concatBytes({{0x6A}, recoverable, digest, trailer});

  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> signing(EVP_PKEY_CTX_new(key, nullptr),
                                                                      EVP_PKEY_CTX_free);
  std::size_t size = modulus;
  ChipBytes signature(modulus);
  // The message already has its full format, so padding is turned off and the private key is
  // applied to it directly.
  if (EVP_PKEY_sign_init(signing.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(signing.get(), RSA_NO_PADDING) != 1 ||
      EVP_PKEY_sign(signing.get(), signature.data(), &size, message.data(), message.size()) != 1) {
    fail("RSA");
  }
  signature.resize(size);
  return signature;
}

// The same certificate that each fixture built in this process has as its master list, available
// without building a fixture.
std::string fixtureCscaPem() { return pem(pki().csca.get()); }

}  // namespace ardenlume::devkit
