#pragma once
// The kit's client of the verification server. A value: copies share the one
// HTTP session, whose settings (default headers, time-out, trust) are fixed
// when the service is made. Call it from the main run loop; every request
// completes exactly once there, after its debug log line. Releasing the last
// copy aborts the requests still in flight: their completions never run.

#include <memory>
#include <string>

#include "ardenlume/platform/clock.hpp"
#include "ardenlume/platform/environment.hpp"
#include "ardenlume/platform/http.hpp"
#include "ardenlume/scanner_configuration.hpp"
#include "network/api_service_protocols.hpp"
#include "network/reply_reader.hpp"
#include "network/request_signing.hpp"

namespace ardenlume {

class APIService final : public DocumentReaderAPIService, public NFCAPIServices, public MatcherAPIService {
 public:
  // The service for the configuration's address and client name, with the
  // `networkTimeout` setting read now; "Invalid service URL: <address>" when
  // the address is not an absolute URL with a host.
  [[nodiscard]] static ArdenlumeNetworkResult<APIService> make(const ScannerConfiguration& configuration,
                                                               const platform::Environment& environment);

  [[nodiscard]] const Url& serviceURL() const { return serviceURL_; }
  [[nodiscard]] const std::string& clientName() const { return clientName_; }
  // The service address followed directly by `path`.
  [[nodiscard]] std::string endpoint(const std::string& path) const;

  void verifyWebService(NetworkCompletion<bool> completion) const override;
  void getKey(NetworkCompletion<GetKeyResponse> completion) const override;

  void classifyID(const platform::ImagePtr& image, const std::string& key,
                  NetworkCompletion<IDClassifyResponse> completion) const override;
  void classifyCropAndScanID(const platform::ImagePtr& image, const std::string& key,
                             NetworkCompletion<QIDDetailResponse> completion) const override;
  void scanAndCropBackQID(const platform::ImagePtr& image, const std::string& key,
                          NetworkCompletion<QIDDetailBackResponse> completion) const override;
  void scanMRID(const platform::ImagePtr& image, const std::string& key,
                NetworkCompletion<MRZDetailResponse> completion) const override;
  void classifyCropDetectAndScanPassport(const platform::ImagePtr& image, const std::string& key,
                                         NetworkCompletion<MRZDetailResponse> completion) const override;

  void decodeImage(const std::string& imageText, const std::string& key,
                   NetworkCompletion<J2KimageResponse> completion) const override;
  void checkDocumentSigner(const std::string& certificate, const std::string& key,
                           NetworkCompletion<CertificateCheckResponse> completion) const override;

  void matchImageImage(const std::string& selfie, const platform::ImagePtr& referenceFace, bool icao,
                       const std::string& key, NetworkCompletion<OrvMatcherICAOResponse> completion) const override;
  void matchImageVideo(const std::string& video, const platform::ImagePtr& referenceFace, bool liveness, bool icao,
                       const std::string& key, NetworkCompletion<OrvMatcherICAOResponse> completion) const override;
  void matchImageImageEnroll(const std::string& selfie, const platform::ImagePtr& referenceFace, bool forceEnroll,
                             bool icao, const std::string& userID, const std::string& key,
                             NetworkCompletion<OrvMatcherICAOResponse> completion) const override;
  void matchImageVideoEnroll(const std::string& video, const platform::ImagePtr& referenceFace, bool liveness,
                             bool forceEnroll, bool icao, const std::string& userID, const std::string& key,
                             NetworkCompletion<OrvMatcherICAOResponse> completion) const override;

  // The image as a request field: shrunk to 1 megabyte, JPEG at quality 1.0,
  // base64; the empty text when it cannot be encoded.
  [[nodiscard]] static std::string imageFieldText(const platform::ImagePtr& image);

  // POSTs `fields` to `path`, signed over `canonical` with `key`, and decodes
  // the reply as `Reply`. `redactKey` keeps the reply's "Key" out of the log.
  template <typename Reply>
  void sendSignedRequest(const std::string& path, const RequestFields& fields, const std::string& canonical,
                         const std::string& key, NetworkCompletion<Reply> completion, bool redactKey = false) const {
    sendSigned(path, fields, canonical, key, redactKey,
               [completion = std::move(completion)](ArdenlumeNetworkResult<std::string> body) {
                 if (!body.isSuccess()) return completion(ArdenlumeNetworkResult<Reply>::failure(body.error()));
                 completion(decodeReply<Reply>(body.value()));
               });
  }

 private:
  APIService(std::shared_ptr<platform::HttpSession> session, Url serviceURL, std::string clientName,
             std::shared_ptr<platform::Clock> clock);

  // Validates and logs the reply; hands on its body or the network error.
  void sendSigned(const std::string& path, const RequestFields& fields, const std::string& canonical,
                  const std::string& key, bool redactKey, NetworkCompletion<std::string> completion) const;
  // `values` followed by the client name, the time stamp and the zone offset.
  [[nodiscard]] std::vector<std::string> withClientAndTime(std::vector<std::string> values) const;
  // `values` followed by the time stamp and the zone offset.
  [[nodiscard]] std::vector<std::string> withTime(std::vector<std::string> values) const;
  template <typename Reply>
  void uploadDocumentImage(const std::string& path, const platform::ImagePtr& image, const std::string& key,
                           NetworkCompletion<Reply> completion) const;
  void match(const std::string& path, std::vector<std::string> values, const std::string& key,
             NetworkCompletion<OrvMatcherICAOResponse> completion) const;

  // Sends over the session and keeps the request's handle until it completes.
  void send(platform::HttpRequest request, platform::HttpCompletion completion) const;

  struct InFlight;
  std::shared_ptr<platform::HttpSession> session_;
  std::shared_ptr<InFlight> inFlight_;  // shared by the copies, like the session
  Url serviceURL_;
  std::string clientName_;
  std::shared_ptr<platform::Clock> clock_;
};

}  // namespace ardenlume
