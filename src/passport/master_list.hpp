#pragma once
// The country signing certificates that document signers must chain to.

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "ardenlume/platform/clock.hpp"
#include "passport/openssl_handles.hpp"

namespace ardenlume {

class MasterList {
 public:
  // Every certificate of a PEM text; nothing when it holds none.
  [[nodiscard]] static std::optional<MasterList> fromPem(std::string_view pem);
  [[nodiscard]] static std::optional<MasterList> fromCertificates(const std::vector<X509Ptr>& certificates);
  // A list that trusts no signer.
  [[nodiscard]] static MasterList trustingNothing();

  // Checks run at this time instead of now (archived documents, test sets).
  std::optional<Date> verificationTime;

  [[nodiscard]] X509_STORE* store() const { return store_.get(); }
  [[nodiscard]] std::size_t size() const { return size_; }

 private:
  std::shared_ptr<X509_STORE> store_;
  std::size_t size_ = 0;
};

// The list in a PEM file. A file that holds no certificate (the kit ships a
// placeholder) is a list that trusts nobody, not a missing list: the chip's
// signing certificate is still kept and sent for checking. Nothing when
// there is no file to read.
[[nodiscard]] std::shared_ptr<const MasterList> loadMasterList(const std::optional<std::filesystem::path>& path);

}  // namespace ardenlume
