// The five document endpoints share one request: the page image, the client
// name and the time values, signed with the flow's key.

#include "network/api_service.hpp"

namespace ardenlume {

// Shared body of the five methods below. Reply is deduced from the completion's type, so each
// caller chooses the decoded reply merely by passing its own completion; a bare lambda would not
// deduce.
template <typename Reply>
void APIService::uploadDocumentImage(const std::string& path, const platform::ImagePtr& image,
                                     const std::string& key, NetworkCompletion<Reply> completion) const {
  // Built once and used for both the body and the signed text, so the two carry the same time
  // values; building the list twice could sign a different time from the one sent.
  const auto fields = makeRequestFields(withClientAndTime({imageFieldText(image)}));
  sendSignedRequest<Reply>(path, fields, canonicalText(fields), key, std::move(completion));
}

void APIService::classifyID(const platform::ImagePtr& image, const std::string& key,
                            NetworkCompletion<IDClassifyResponse> completion) const {
  uploadDocumentImage("/ClassifyIDNew", image, key, std::move(completion));
}

void APIService::classifyCropAndScanID(const platform::ImagePtr& image, const std::string& key,
                                       NetworkCompletion<QIDDetailResponse> completion) const {
  // The reply feeds IDCardScannerAPIManager::frontOpticalResult, which needs the submitted image
  // again as a fallback.
  uploadDocumentImage("/ClassifyCropAndScanIDNew", image, key, std::move(completion));
}

void APIService::scanAndCropBackQID(const platform::ImagePtr& image, const std::string& key,
                                    NetworkCompletion<QIDDetailBackResponse> completion) const {
  uploadDocumentImage("/ScanAndCropBackQID", image, key, std::move(completion));
}

void APIService::scanMRID(const platform::ImagePtr& image, const std::string& key,
                          NetworkCompletion<MRZDetailResponse> completion) const {
  // Shares its reply type with the passport endpoint; MRZDetailResponse::opticalResult tells the
  // documents apart later by document code.
  uploadDocumentImage("/ScanMRIDNew", image, key, std::move(completion));
}

void APIService::classifyCropDetectAndScanPassport(const platform::ImagePtr& image, const std::string& key,
                                                   NetworkCompletion<MRZDetailResponse> completion) const {
  uploadDocumentImage("/ClassifyCropDetectAndScanPassportNew", image, key, std::move(completion));
}

}  // namespace ardenlume
