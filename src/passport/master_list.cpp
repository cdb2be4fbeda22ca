/*
 * Turns PEM text into an OpenSSL trust store and loads that text from a file. Control runs from
 * loadMasterList through fromPem to fromCertificates, which fills the store that the finished
 * MasterList shares by pointer. A missing path or a file that cannot be opened gives null, while a
 * file without certificates gives a list with an empty store.
 */
#include "passport/master_list.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <fstream>
#include <iterator>

#include "logging/log.hpp"

namespace ardenlume {

namespace {

std::shared_ptr<X509_STORE> makeStore() {
  std::shared_ptr<X509_STORE> store(X509_STORE_new(), X509_STORE_free);
  // Master lists carry link certificates as well as self-signed roots; every
  // listed certificate is an anchor of its own.
  if (store) X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN);
  return store;
}

}  // namespace

MasterList MasterList::trustingNothing() {
  MasterList list;
  list.store_ = makeStore();
  return list;
}

std::optional<MasterList> MasterList::fromCertificates(const std::vector<X509Ptr>& certificates) {
  auto store = makeStore();
  if (!store) return std::nullopt;
  MasterList list;
  for (const auto& certificate : certificates) {
    // Null entries and certificates that the store refuses are skipped, so size_ counts the
    // accepted ones. The store takes its own reference to each, and the caller may release its
    // handles afterwards.
    if (certificate && X509_STORE_add_cert(store.get(), certificate.get()) == 1) ++list.size_;
  }
  if (list.size_ == 0) return std::nullopt;
  list.store_ = std::move(store);
  return list;
}

std::optional<MasterList> MasterList::fromPem(std::string_view pem) {
  // The BIO reads the caller's memory without copying it, so pem must stay valid until the loop
  // below ends.
  OpenSslPtr<BIO> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return std::nullopt;
  std::vector<X509Ptr> certificates;
  while (X509* certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    certificates.emplace_back(certificate, X509_free);
  }
  ERR_clear_error();  // the read that ends the loop leaves an end-of-data error
  return fromCertificates(certificates);
}

std::shared_ptr<const MasterList> loadMasterList(const std::optional<std::filesystem::path>& path) {
  if (!path) return nullptr;
  std::ifstream file(*path, std::ios::binary);
  if (!file) return nullptr;
  const std::string pem((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (auto list = MasterList::fromPem(pem)) return std::make_shared<MasterList>(std::move(*list));
  Log::info("The CSCA master list holds no certificate: no document signer is trusted");
  return std::make_shared<MasterList>(MasterList::trustingNothing());
}

}  // namespace ardenlume
