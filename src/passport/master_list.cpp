#include "passport/master_list.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>

namespace ardenlume {

std::optional<MasterList> MasterList::fromCertificates(const std::vector<X509Ptr>& certificates) {
  std::shared_ptr<X509_STORE> store(X509_STORE_new(), X509_STORE_free);
  if (!store) return std::nullopt;
  // Master lists carry link certificates as well as self-signed roots; every
  // listed certificate is an anchor of its own.
  X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN);
  MasterList list;
  for (const auto& certificate : certificates) {
    if (certificate && X509_STORE_add_cert(store.get(), certificate.get()) == 1) ++list.size_;
  }
  if (list.size_ == 0) return std::nullopt;
  list.store_ = std::move(store);
  return list;
}

std::optional<MasterList> MasterList::fromPem(std::string_view pem) {
  OpenSslPtr<BIO> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return std::nullopt;
  std::vector<X509Ptr> certificates;
  while (X509* certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    certificates.emplace_back(certificate, X509_free);
  }
  ERR_clear_error();  // the read that ends the loop leaves an end-of-data error
  return fromCertificates(certificates);
}

}  // namespace ardenlume
