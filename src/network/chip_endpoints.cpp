// Chip support: decoding chip images the device cannot read, and the server's
// check of the document signing certificate.

#include <algorithm>

#include "network/api_service.hpp"

namespace ardenlume {

void APIService::decodeImage(const std::string& imageText, const std::string& key,
                             NetworkCompletion<J2KimageResponse> completion) const {
  const auto fields = makeRequestFields(withClientAndTime({imageText}));
  sendSignedRequest<J2KimageResponse>("/DecodeImage", fields, canonicalText(fields), key, std::move(completion));
}

void APIService::checkDocumentSigner(const std::string& certificate, const std::string& key,
                                     NetworkCompletion<CertificateCheckResponse> completion) const {
  const auto fields = makeRequestFields(withClientAndTime({certificate}));
  // The server signs the certificate without its line feeds and tabs; the body keeps them.
  auto signedFields = fields;
  auto& signedCertificate = signedFields.front().second;
  signedCertificate.erase(std::remove(signedCertificate.begin(), signedCertificate.end(), '\n'),
                          signedCertificate.end());
  signedCertificate.erase(std::remove(signedCertificate.begin(), signedCertificate.end(), '\t'),
                          signedCertificate.end());
  sendSignedRequest<CertificateCheckResponse>("/DSChecker", fields, canonicalText(signedFields), key,
                                              std::move(completion));
}

}  // namespace ardenlume
