#pragma once
// Owning handles for the OpenSSL objects the chip code keeps.

#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace ardenlume {

struct OpenSslFree {
  void operator()(X509* p) const { X509_free(p); }
  void operator()(X509_STORE* p) const { X509_STORE_free(p); }
  void operator()(X509_STORE_CTX* p) const { X509_STORE_CTX_free(p); }
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
  void operator()(CMS_ContentInfo* p) const { CMS_ContentInfo_free(p); }
  void operator()(BIO* p) const { BIO_free_all(p); }
  void operator()(ASN1_OBJECT* p) const { ASN1_OBJECT_free(p); }
};

template <typename T>
using OpenSslPtr = std::unique_ptr<T, OpenSslFree>;

// Certificates and keys are shared between the model and its readers.
using X509Ptr = std::shared_ptr<X509>;
using PublicKeyPtr = std::shared_ptr<EVP_PKEY>;

// The text of the oldest queued OpenSSL error ("unknown error" without one);
// clears the queue.
[[nodiscard]] std::string takeOpenSslError();

// Takes one reference of its own.
[[nodiscard]] inline X509Ptr shareCertificate(X509* certificate) {
  if (certificate == nullptr || X509_up_ref(certificate) != 1) return nullptr;
  return X509Ptr(certificate, X509_free);
}

}  // namespace ardenlume

namespace ardenlume {

// A stack of certificates that owns them (CMS_get1_certs and the like).
struct CertificateStackFree {
  void operator()(STACK_OF(X509) * stack) const { sk_X509_pop_free(stack, X509_free); }
};
using OpenSslStack = std::unique_ptr<STACK_OF(X509), CertificateStackFree>;

}  // namespace ardenlume
