#pragma once
// Certificates made on the spot for TLS tests (not kit code): a certificate
// authority, a server identity it signs for 127.0.0.1 and localhost, and a
// self-signed identity no client should trust.

#include <string>

#include "devkit/local_http_server.hpp"

namespace ardenlume::devkit {

struct CertificateAuthority {
  std::string certificatePem;
  std::string privateKeyPem;
};

[[nodiscard]] CertificateAuthority makeCertificateAuthority(const std::string& commonName);
// Valid for DNS "localhost" and IP 127.0.0.1, signed by `authority`.
[[nodiscard]] TlsIdentity makeServerIdentity(const CertificateAuthority& authority);
// The same names, signed by its own key.
[[nodiscard]] TlsIdentity makeSelfSignedIdentity();

}  // namespace ardenlume::devkit
