/*
 * Creates short-lived certificates and their private keys for TLS tests and hands them out as PEM
 * text. One builder makes every certificate: an authority that signs itself, a localhost server
 * certificate signed by such an authority, and a localhost certificate that vouches for itself. To
 * sign for a server, the authority's PEM text is parsed back into key and certificate, so callers
 * hold plain strings and no OpenSSL objects. Nothing is kept between calls, and each identity gets
 * a fresh key.
 */
#include "devkit/test_certificates.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace ardenlume::devkit {
namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertificatePtr = std::unique_ptr<X509, decltype(&X509_free)>;

KeyPtr newKey() {
  KeyPtr key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  if (!key) throw std::runtime_error("key generation failed");
  return key;
}

// The data pointer refers to memory owned by the BIO, so the text is copied into the string before
// the BIO is freed.
std::string pem(X509* certificate) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, certificate);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  std::string out(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return out;
}

std::string pem(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  // No cipher is given, so the key is written as unencrypted PEM and can be loaded without a
  // passphrase.
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  std::string out(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return out;
}

// The BIO reads straight from the string without copying it, so the text must outlive the parse.
// Text that isn't a readable key gives a null pointer, which the caller must check;
// readCertificate behaves the same way.
KeyPtr readKey(const std::string& text) {
  BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  KeyPtr key(PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr), EVP_PKEY_free);
  BIO_free(bio);
  return key;
}

CertificatePtr readCertificate(const std::string& text) {
  BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  CertificatePtr certificate(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr), X509_free);
  BIO_free(bio);
  return certificate;
}

void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The context tells OpenSSL where to find the keys behind values such as "hash" and "keyid", so
  // both certificates must be far enough along to hold them.
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (extension == nullptr) throw std::runtime_error("bad certificate extension");
  X509_add_ext(certificate, extension, -1);
  // X509_add_ext stores its own copy, so this one still has to be freed.
  X509_EXTENSION_free(extension);
}

// A certificate for `subjectKey` named `commonName`, signed by `issuerKey`
// under `issuer`'s name (itself when `issuer` is null).
CertificatePtr makeCertificate(EVP_PKEY* subjectKey, const std::string& commonName, X509* issuer,
                               EVP_PKEY* issuerKey, bool authority, long serial) {
  CertificatePtr certificate(X509_new(), X509_free);
  // Versions count from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
  // Valid from an hour ago, which tolerates a peer whose clock runs slightly behind, until 24
  // hours from now. Certificates should be made afresh for a run, not stored.
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
  // Must come before the extensions, because the subject key identifier is a hash of this key.
  X509_set_pubkey(certificate.get(), subjectKey);
  // The name belongs to the certificate, so adding an entry changes the certificate directly and
  // nothing needs freeing.
  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                             -1, -1, 0);
  X509* signer = issuer != nullptr ? issuer : certificate.get();
  X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer));
  // The order matters for a self-signed certificate: "keyid:always" reads the signer's subject key
  // identifier, which is then the one just added here, and fails if there is none.
  addExtension(certificate.get(), signer, NID_subject_key_identifier, "hash");
  addExtension(certificate.get(), signer, NID_authority_key_identifier, "keyid:always");
  if (authority) {
    addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(certificate.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(certificate.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExtension(certificate.get(), signer, NID_ext_key_usage, "serverAuth");
    addExtension(certificate.get(), signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
  }
  // Signing comes last because the signature covers all fields and extensions set above.
  if (X509_sign(certificate.get(), issuerKey, EVP_sha256()) == 0) throw std::runtime_error("signing failed");
  return certificate;
}

}  // namespace

CertificateAuthority makeCertificateAuthority(const std::string& commonName) {
  auto key = newKey();
  auto certificate = makeCertificate(key.get(), commonName, nullptr, key.get(), true, 1);
  return {pem(certificate.get()), pem(key.get())};
}

TlsIdentity makeServerIdentity(const CertificateAuthority& authority) {
  auto authorityKey = readKey(authority.privateKeyPem);
  auto authorityCertificate = readCertificate(authority.certificatePem);
  // Both readers report bad text as null; passing a null certificate on would make the builder use
  // the new certificate as its own issuer.
  if (!authorityKey || !authorityCertificate) throw std::runtime_error("unreadable certificate authority");
  auto key = newKey();
  auto certificate = makeCertificate(key.get(), "localhost", authorityCertificate.get(), authorityKey.get(), false, 2);
  return {pem(certificate.get()), pem(key.get())};
}

// A server certificate, not an authority, signed with its own key. It doesn't chain to any
// authority made here, so a client that trusts only such an authority rejects it.
TlsIdentity makeSelfSignedIdentity() {
  auto key = newKey();
  auto certificate = makeCertificate(key.get(), "localhost", nullptr, key.get(), false, 3);
  return {pem(certificate.get()), pem(key.get())};
}

}  // namespace ardenlume::devkit
