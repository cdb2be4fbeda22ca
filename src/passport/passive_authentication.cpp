// Passive authentication: the document signer against the master list, the
// security object's signature, and every data group against its listed hash.

#include <openssl/err.h>
#include <openssl/objects.h>

#include <algorithm>
#include <chrono>

#include "logging/log.hpp"
#include "passport/ber_reader.hpp"
#include "passport/nfc_passport_model.hpp"
#include "passport/reader_data_groups.hpp"

namespace ardenlume {
namespace {

PassiveAuthenticationError noSOD() { return {PassiveAuthenticationErrorKind::missingSOD, "No SOD found"}; }

// The certificate the SOD's signer info names. A certificate that did not
// sign the SOD says nothing about it, so there is no fallback to another one.
Result<X509Ptr, PassiveAuthenticationError> signingCertificate(CMS_ContentInfo* cms) {
  // CMS_get1_certs returns a new stack holding its own references, which the handle releases on
  // every return path. It is null when the message carries no certificates.
  OpenSslStack certificates(CMS_get1_certs(cms));
  if (!certificates || sk_X509_num(certificates.get()) == 0) {
    return PassiveAuthenticationError{PassiveAuthenticationErrorKind::untrustedSigningCertificate,
                                      "No document signing certificate found"};
  }
  // A get0 result still belongs to the CMS object, so it is neither freed here nor kept beyond it.
  STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms);
  for (int i = 0; i < sk_X509_num(certificates.get()); ++i) {
    X509* candidate = sk_X509_value(certificates.get(), i);
    for (int s = 0; s < sk_CMS_SignerInfo_num(signers); ++s) {
      // Zero means that the signer's identifier (issuer and serial number, or key identifier)
      // names this candidate. It compares identity only; the signature itself is checked in
      // checkDataGroupHashes.
      if (CMS_SignerInfo_cert_cmp(sk_CMS_SignerInfo_value(signers, s), candidate) == 0) {
        // The stack gives up its references when this function returns, so the result needs one of
        // its own.
        return shareCertificate(candidate);
      }
    }
  }
  return PassiveAuthenticationError{PassiveAuthenticationErrorKind::untrustedSigningCertificate,
                                    "No certificate in the SOD matches its signer"};
}

// Every digest the SOD declares must be one the kit can compute, or neither
// signature check accepts it (the OpenSSL one refuses such a set by itself).
Result<void, std::string> checkDeclaredDigests(const SOD& sod) {
  for (const auto& oid : sod.digestAlgorithms) {
    // The second argument makes OpenSSL accept the dotted numeric form only, not algorithm names.
    // An identifier that parses but has no digest behind it is refused just like one that does not
    // parse.
    OpenSslPtr<ASN1_OBJECT> object(OBJ_txt2obj(oid.c_str(), 1));
    if (!object || EVP_get_digestbyobj(object.get()) == nullptr) return "unknown digest algorithm " + oid;
  }
  return {};
}

// Copies the content out without checking any signature, so the caller has to establish whether it
// is authentic. Gives nothing when the message carries no embedded content.
std::optional<Bytes> encapsulatedContent(CMS_ContentInfo* cms) {
  ASN1_OCTET_STRING** content = CMS_get0_content(cms);
  if (content == nullptr || *content == nullptr) return std::nullopt;
  const auto* begin = ASN1_STRING_get0_data(*content);
  return Bytes(begin, begin + ASN1_STRING_length(*content));
}

// The message digest attribute against the content.
Result<void, std::string> verifyMessageDigest(CMS_SignerInfo* signer, const Bytes& content) {
  X509_ALGOR* digestAlgorithm = nullptr;
  CMS_SignerInfo_get0_algs(signer, nullptr, nullptr, &digestAlgorithm, nullptr);
  const ASN1_OBJECT* object = nullptr;
  if (digestAlgorithm != nullptr) X509_ALGOR_get0(&object, nullptr, nullptr, digestAlgorithm);
  const EVP_MD* md = object != nullptr ? EVP_get_digestbyobj(object) : nullptr;
  if (md == nullptr) return std::string("unknown digest algorithm");
  // Starting from -1 searches from the first attribute; a negative answer means there is none,
  // which ends below as "no message digest".
  const int index = CMS_signed_get_attr_by_NID(signer, NID_pkcs9_messageDigest, -1);
  X509_ATTRIBUTE* attribute = index < 0 ? nullptr : CMS_signed_get_attr(signer, index);
  ASN1_TYPE* value = attribute != nullptr ? X509_ATTRIBUTE_get0_type(attribute, 0) : nullptr;
  if (value == nullptr || value->type != V_ASN1_OCTET_STRING) return std::string("no message digest");
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(content.data(), content.size(), digest, &size, md, nullptr) != 1) return takeOpenSslError();
  const ASN1_OCTET_STRING* listed = value->value.octet_string;
  // The lengths are compared first, so std::equal cannot read past a listed digest that is shorter
  // than the computed one.
  if (ASN1_STRING_length(listed) != static_cast<int>(size) ||
      !std::equal(digest, digest + size, ASN1_STRING_get0_data(listed))) {
    return std::string("message digest mismatch");
  }
  return {};
}

// The signature over the signed attributes and the message digest over the
// content, checked signer by signer with the certificates the SOD carries.
Result<void, std::string> verifySignerInfos(CMS_ContentInfo* cms, const Bytes& content) {
  // With no extra certificates and flags of 0, OpenSSL looks among those the message carries and
  // attaches each match to its signer info. The loop below reads the certificate from there, so
  // this call must come first.
  if (CMS_set1_signers_certs(cms, nullptr, 0) < 0) return takeOpenSslError();
  ERR_clear_error();  // a signer without a carried certificate leaves an error behind
  STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms);
  if (sk_CMS_SignerInfo_num(signers) == 0) return std::string("no signer");
  for (int s = 0; s < sk_CMS_SignerInfo_num(signers); ++s) {
    CMS_SignerInfo* signer = sk_CMS_SignerInfo_value(signers, s);
    X509* certificate = nullptr;
    CMS_SignerInfo_get0_algs(signer, nullptr, &certificate, nullptr, nullptr);
    if (certificate == nullptr) return std::string("signer certificate not found");
    // The signature check below works on the signed attributes, so a signer without them has
    // nothing to be checked that way and is refused.
    if (CMS_signed_get_attr_count(signer) <= 0) return std::string("no signed attributes");
    // This covers the attributes only. The digest attribute compared next is what ties them to the
    // content, so a signer passes only when both checks do.
    if (CMS_SignerInfo_verify(signer) != 1) return takeOpenSslError();
    ARDENLUME_RETURN_IF_ERROR(verifyMessageDigest(signer, content));
  }
  return {};
}

Result<void, std::string> verifyWithCms(CMS_ContentInfo* cms, Bytes& content) {
  OpenSslPtr<BIO> out(BIO_new(BIO_s_mem()));
  if (!out) return std::string("out of memory");
  // Checks signatures and digests but not whether the signer's certificate is trusted;
  // checkSigningCertificate answers that against the master list. CMS_BINARY keeps the content
  // bytes from being translated as text.
  if (CMS_verify(cms, nullptr, nullptr, nullptr, out.get(), CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY) != 1) {
    return takeOpenSslError();
  }
  char* begin = nullptr;
  // The memory belongs to the BIO, so the bytes are copied before the handle frees it.
  const long size = BIO_get_mem_data(out.get(), &begin);
  content.assign(begin, begin + size);
  return {};
}

// An algorithm outside this list gives an empty name, which readSODHashes reports as a missing
// hash algorithm.
std::string hashAlgorithmName(int nid) {
  switch (nid) {
    case NID_sha1: return "SHA1";
    case NID_sha224: return "SHA224";
    case NID_sha256: return "SHA256";
    case NID_sha384: return "SHA384";
    case NID_sha512: return "SHA512";
    default: return {};
  }
}

std::string hashMapText(const std::map<DataGroupId, std::string>& hashes) {
  std::string text = "[";
  for (const auto& [id, hash] : hashes) {
    // The opening bracket alone has size 1, so a comma goes before each entry except the first, as
    // in "[a: 01, b: 02]".
    if (text.size() > 1) text += ", ";
    text += name(id) + ": " + hash;
  }
  return text + "]";
}

}  // namespace

// Runs two independent checks and collects their errors instead of stopping at the first. Without
// a master list the certificate check is skipped and passportCorrectlySigned stays false, while
// signature and hashes are still checked.
void NFCPassportModel::runPassiveAuthentication(const MasterList* masterList, bool usesOpenSSL) {
  // Each run is a verdict of its own: nothing of an earlier run carries over.
  verificationErrors.clear();
  certificateSigningGroups.clear();
  dataGroupHashes.clear();
  passportCorrectlySigned = false;
  documentSigningCertificateVerified = false;
  passportDataNotTampered = false;
  if (masterList != nullptr) {
    if (auto checked = checkSigningCertificate(*masterList); !checked.ok()) verificationErrors.push_back(checked.error());
  }
  if (auto checked = checkDataGroupHashes(usesOpenSSL); !checked.ok()) verificationErrors.push_back(checked.error());
}

// Finds the SOD's signer certificate and builds a chain from it to the master list. It resets its
// own outputs first, so a failed call leaves no earlier verdict or certificate standing.
Result<void, PassiveAuthenticationError> NFCPassportModel::checkSigningCertificate(const MasterList& masterList) {
  passportCorrectlySigned = false;
  certificateSigningGroups.erase(CertificateType::documentSigningCertificate);
  certificateSigningGroups.erase(CertificateType::issuerSigningCertificate);
  const auto sod = dataGroup<SOD>(DataGroupId::SOD);
  if (!sod || !sod->signedData) return noSOD();
  CMS_ContentInfo* cms = sod->signedData.get();
  ERR_clear_error();  // only this step's errors may be reported
  ARDENLUME_ASSIGN_OR_RETURN(auto certificate, signingCertificate(cms));
  // The lookup can succeed and still hold a null pointer, when shareCertificate could not take its
  // reference.
  if (!certificate) {
    return PassiveAuthenticationError{PassiveAuthenticationErrorKind::untrustedSigningCertificate, takeOpenSslError()};
  }
  // Kept before the trust check, so an untrusted certificate can still be
  // sent for checking.
  certificateSigningGroups[CertificateType::documentSigningCertificate] = certificate;

  OpenSslPtr<X509_STORE_CTX> context(X509_STORE_CTX_new());
  // The carried certificates only help to build the chain; trust comes from the master list's
  // store. The context borrows this stack, so it has to live until the verification is done.
  OpenSslStack intermediates(CMS_get1_certs(cms));
  if (!context || X509_STORE_CTX_init(context.get(), masterList.store(), certificate.get(), intermediates.get()) != 1) {
    return PassiveAuthenticationError{PassiveAuthenticationErrorKind::untrustedSigningCertificate, takeOpenSslError()};
  }
  // Validity dates are judged at this moment when one is set, otherwise at the current time.
  if (masterList.verificationTime) {
    X509_STORE_CTX_set_time(context.get(), 0, std::chrono::system_clock::to_time_t(*masterList.verificationTime));
  }
  if (X509_verify_cert(context.get()) != 1) {
    // The reason for a failed chain is kept in the context, not in the error queue. The queue is
    // emptied so that its leftovers do not show up in a later report.
    const int code = X509_STORE_CTX_get_error(context.get());
    ERR_clear_error();
    return PassiveAuthenticationError{PassiveAuthenticationErrorKind::untrustedSigningCertificate,
                                      X509_verify_cert_error_string(code)};
  }
  STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(context.get());
  // The chain runs from the signer upwards: for signer and issuer the length is 2 and the issuer
  // sits at index 1.
  const int chainLength = sk_X509_num(chain);
  // With the signer itself listed as an anchor the chain is the signer alone.
  X509* issuer = sk_X509_value(chain, chainLength > 1 ? 1 : 0);
  // The chain belongs to the context and goes with it, so the issuer gets a reference that
  // outlives this call.
  certificateSigningGroups[CertificateType::issuerSigningCertificate] = shareCertificate(issuer);
  Log::debug("Passport passed SOD Verification");
  passportCorrectlySigned = true;
  return {};
}

// First settles whether the SOD's signature holds, then compares the digest of each group read
// with the SOD's list. A failed signature is pushed to verificationErrors right here, while the
// return value carries a hash or parsing error, so one call can account for two errors.
Result<void, PassiveAuthenticationError> NFCPassportModel::checkDataGroupHashes(bool usesOpenSSL) {
  const auto sod = dataGroup<SOD>(DataGroupId::SOD);
  if (!sod || !sod->signedData) return noSOD();
  CMS_ContentInfo* cms = sod->signedData.get();

  documentSigningCertificateVerified = false;
  dataGroupHashes.clear();
  ERR_clear_error();  // only this step's errors may be reported
  Bytes content;
  Result<void, std::string> signature = checkDeclaredDigests(*sod);
  if (signature.ok() && usesOpenSSL) {
    signature = verifyWithCms(cms, content);
  } else if (signature.ok()) {
    auto unverified = encapsulatedContent(cms);
    if (!unverified) {
      signature = std::string("no signed content");
    } else {
      // The content is taken out before it is proven; verifySignerInfos then checks these same
      // bytes against the signed message digest.
      content = std::move(*unverified);
      signature = verifySignerInfos(cms, content);
    }
  }
  if (signature.ok()) {
    documentSigningCertificateVerified = true;
  } else {
    // The hashes are still read and compared, but none of them can count as
    // a match while the list they come from is not authentic.
    verificationErrors.push_back({PassiveAuthenticationErrorKind::invalidSignature,
                                  "SOD signature verification failed - " + signature.error()});
    Log::log(LogLevel::error, [&] { return "SOD signature verification failed - " + signature.error(); });
    auto unverified = encapsulatedContent(cms);
    if (!unverified) return PassiveAuthenticationError{PassiveAuthenticationErrorKind::unreadableHashList, "Unable to extract hashes"};
    // A failed check may have left the content empty, so it is read again directly from the
    // message.
    content = std::move(*unverified);
  }

  passportDataNotTampered = false;
  ARDENLUME_ASSIGN_OR_RETURN(const SODHashes sodHashes, readSODHashes(content));

  std::string errors;
  // Walks the groups that were read, not the list: a listed group that was not read gets neither
  // an entry nor an error.
  for (const auto& [id, group] : dataGroupsRead) {
    auto listed = sodHashes.hashes.find(id);
    if (listed != sodHashes.hashes.end()) {
      const auto computed = hexUpper(group->digest(sodHashes.algorithm));
      const bool equal = computed == listed->second;
      // The entry counts as a match only if the digests agree and the signature held. The error
      // text below depends on the digests alone, so a bad signature does not make equal hashes
      // look like mismatches.
      dataGroupHashes[id] = DataGroupHash{name(id), listed->second, computed, equal && documentSigningCertificateVerified};
      if (!equal) {
        errors += name(id) + " invalid hash:\n  SOD hash:" + listed->second + "\n   Computed hash:" + computed + "\n";
      }
    } else if (id != DataGroupId::COM && id != DataGroupId::SOD) {
      // COM and SOD need no entry in the list; for any other group that was read, a missing entry
      // fails the check.
      errors += "DataGroup " + name(id) + " is missing!\n";
    }
  }
  if (errors.empty()) {
    // The hashes agree but the signature failed. That error is already recorded, so none is
    // returned, and passportDataNotTampered stays false.
    if (!documentSigningCertificateVerified) return {};
    Log::debug("Passport passed Datagroup Tampering check");
    passportDataNotTampered = true;
    return {};
  }
  Log::log(LogLevel::error, [&errors] { return "HASH ERRORS - " + errors; });
  return PassiveAuthenticationError{PassiveAuthenticationErrorKind::hashMismatch, errors};
}

// Walks the outer sequence in its fixed order: version, algorithm identifier, list of number and
// hash pairs. Each field is read only if the one before it was there, so broken input leaves the
// algorithm or the hashes empty and ends in one of the two errors at the bottom.
Result<SODHashes, PassiveAuthenticationError> NFCPassportModel::readSODHashes(const Bytes& securityObject) {
  SODHashes result;
  if (auto object = berElement(securityObject, 0x30)) {
    BerReader fields(object->value);
    auto version = fields.next();
    auto algorithm = version ? fields.next() : std::nullopt;
    if (algorithm && algorithm->tag == 0x30) {
      if (auto oid = berElement(algorithm->value, 0x06)) {
        // d2i_ASN1_OBJECT expects the whole element with tag and length and moves the pointer it
        // is given, hence the local cursor.
        const unsigned char* cursor = oid->encoded.data();
        OpenSslPtr<ASN1_OBJECT> identifier(d2i_ASN1_OBJECT(nullptr, &cursor, static_cast<long>(oid->encoded.size())));
        if (identifier) result.algorithm = hashAlgorithmName(OBJ_obj2nid(identifier.get()));
      }
    }
    auto list = algorithm ? fields.next() : std::nullopt;
    if (list && list->tag == 0x30) {
      BerReader entries(list->value);
      while (auto entry = entries.next()) {
        // An entry of another shape is skipped and the rest of the list is still read.
        if (entry->tag != 0x30) continue;
        BerReader parts(entry->value);
        auto number = parts.next();
        auto hash = number ? parts.next() : std::nullopt;
        if (!hash || number->tag != 0x02 || hash->tag != 0x04) continue;
        auto value = berUnsigned(*number);
        // The range is checked before the cast, so a number above the SOD's own value cannot
        // become a DataGroupId.
        if (!value || *value > static_cast<std::uint32_t>(DataGroupId::SOD)) continue;
        // A number listed twice keeps its last hash. Computed digests go through hexUpper too,
        // which lets the two be compared as plain strings.
        result.hashes[static_cast<DataGroupId>(*value)] = hexUpper(hash->value);
      }
    }
  }
  if (result.algorithm.empty()) {
    return PassiveAuthenticationError{PassiveAuthenticationErrorKind::unreadableHashList, "Unable to find hash algorythm used"};
  }
  if (result.hashes.empty()) {
    return PassiveAuthenticationError{PassiveAuthenticationErrorKind::unreadableHashList, "Unable to extract hashes"};
  }
  Log::log(LogLevel::debug, [&] { return "Parse SOD - Using Algo - " + result.algorithm; });
  Log::log(LogLevel::debug, [&] { return "      - Hashes     - " + hashMapText(result.hashes); });
  return result;
}

}  // namespace ardenlume
