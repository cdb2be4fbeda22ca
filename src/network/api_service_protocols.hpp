#pragma once
// The views of the service that the API managers hold: each sees the
// handshake and its own family of endpoints. Every completion runs once, on
// the main run loop. Flow tests can stand in their own implementations.

#include <functional>
#include <string>

#include "ardenlume/platform/image.hpp"
#include "network/certificate_check_response.hpp"
#include "network/get_key_response.hpp"
#include "network/id_classify_response.hpp"
#include "network/j2k_image_response.hpp"
#include "network/mrz_detail_response.hpp"
#include "network/orv_matcher_icao_response.hpp"
#include "network/qid_detail_back_response.hpp"
#include "network/qid_detail_response.hpp"
#include "public/ardenlume_network_result.hpp"

namespace ardenlume {

template <typename T>
using NetworkCompletion = std::function<void(ArdenlumeNetworkResult<T>)>;

class InitializationAPIService {
 public:
  virtual ~InitializationAPIService() = default;
  // GET "/drsVersion": true when the reply names "WS Version"; never false.
  virtual void verifyWebService(NetworkCompletion<bool> completion) const = 0;
  // POST "/GetKey", signed with the `keyExchangeKey` setting.
  virtual void getKey(NetworkCompletion<GetKeyResponse> completion) const = 0;
};

// The five document endpoints: the page image, client name and time values,
// signed with the flow's key.
class DocumentReaderAPIService : public virtual InitializationAPIService {
 public:
  virtual void classifyID(const platform::ImagePtr& image, const std::string& key,
                          NetworkCompletion<IDClassifyResponse> completion) const = 0;
  virtual void classifyCropAndScanID(const platform::ImagePtr& image, const std::string& key,
                                     NetworkCompletion<QIDDetailResponse> completion) const = 0;
  virtual void scanAndCropBackQID(const platform::ImagePtr& image, const std::string& key,
                                  NetworkCompletion<QIDDetailBackResponse> completion) const = 0;
  virtual void scanMRID(const platform::ImagePtr& image, const std::string& key,
                        NetworkCompletion<MRZDetailResponse> completion) const = 0;
  virtual void classifyCropDetectAndScanPassport(const platform::ImagePtr& image, const std::string& key,
                                                 NetworkCompletion<MRZDetailResponse> completion) const = 0;
};

class NFCAPIServices : public virtual InitializationAPIService {
 public:
  // `imageText`: the chip image bytes as base64, sent as given.
  virtual void decodeImage(const std::string& imageText, const std::string& key,
                           NetworkCompletion<J2KimageResponse> completion) const = 0;
  // `certificate`: the document signing certificate text, sent as given.
  virtual void checkDocumentSigner(const std::string& certificate, const std::string& key,
                                   NetworkCompletion<CertificateCheckResponse> completion) const = 0;
};

// The selfie (photo or video text) is sent as given; the reference face is
// encoded as an image field. `icao` asks for the photo-compliance check.
class MatcherAPIService : public virtual InitializationAPIService {
 public:
  virtual void matchImageImage(const std::string& selfie, const platform::ImagePtr& referenceFace, bool icao,
                               const std::string& key, NetworkCompletion<OrvMatcherICAOResponse> completion) const = 0;
  virtual void matchImageVideo(const std::string& video, const platform::ImagePtr& referenceFace, bool liveness,
                               bool icao, const std::string& key,
                               NetworkCompletion<OrvMatcherICAOResponse> completion) const = 0;
  virtual void matchImageImageEnroll(const std::string& selfie, const platform::ImagePtr& referenceFace,
                                     bool forceEnroll, bool icao, const std::string& userID, const std::string& key,
                                     NetworkCompletion<OrvMatcherICAOResponse> completion) const = 0;
  virtual void matchImageVideoEnroll(const std::string& video, const platform::ImagePtr& referenceFace,
                                     bool liveness, bool forceEnroll, bool icao, const std::string& userID,
                                     const std::string& key,
                                     NetworkCompletion<OrvMatcherICAOResponse> completion) const = 0;
};

}  // namespace ardenlume
