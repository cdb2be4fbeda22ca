// Every reply model of the verification server through the reply validator,
// the decoder and the conversions the managers apply. The selector byte
// picks the status code and content type; the rest is the body.

#include "fuzz_input.hpp"
#include "network/certificate_check_response.hpp"
#include "network/get_key_response.hpp"
#include "network/id_card_scanner_api_manager.hpp"
#include "network/id_classify_response.hpp"
#include "network/j2k_image_response.hpp"
#include "network/mrz_detail_response.hpp"
#include "network/nfc_scanner_api_manager.hpp"
#include "network/orv_matcher_api_manager.hpp"
#include "network/orv_matcher_icao_response.hpp"
#include "network/passport_scanner_api_manager.hpp"
#include "network/qid_detail_back_response.hpp"
#include "network/qid_detail_response.hpp"
#include "network/reply_reader.hpp"
#include "network/reply_validation.hpp"
#include "quiet_log.hpp"

using namespace ardenlume;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quietLog();
  fuzz::FuzzInput input(data, size);
  const std::uint8_t selector = input.take();
  static const std::optional<std::string> kTypes[] = {"text/html", "text/html; charset=utf-8", "application/json",
                                                      std::nullopt};
  platform::HttpOutcome outcome;
  outcome.response =
      platform::HttpResponse{(selector & 0x10) != 0 ? 500 : 200, kTypes[selector & 0x03], input.restText()};
  const auto reply = validateReply(outcome);
  if (!reply.body) return 0;
  const std::string& body = *reply.body;

  // A body that is not JSON fails every model at the same parse, before any
  // model is reached: it is decoded once, and must fail as such. Only JSON
  // goes on through every model (most inputs are not JSON, and nine parses
  // of each were most of the work).
  if (!body.empty() && !nlohmann::json::accept(body)) {
    const auto failed = decodeReply<GetKeyResponse>(body);
    if (failed.isSuccess() || failed.error().localizedDescription() !=
                                  std::string("Network Error: ") + kDecodingFailurePrefix +
                                      "The given data was not valid JSON.") {
      __builtin_trap();
    }
    return 0;
  }
  const auto page = std::make_shared<const platform::Image>(4, 4, 3, std::vector<std::uint8_t>(48, 128));
  if (auto key = decodeReply<GetKeyResponse>(body); key.isSuccess()) (void)key.value().keyResult();
  (void)decodeReply<CertificateCheckResponse>(body);
  if (auto classified = decodeReply<IDClassifyResponse>(body); classified.isSuccess()) {
    (void)classified.value().opticalResult();
    (void)classified.value().isForeignDocument();
  }
  PassportScannerAPIManager passport;
  (void)passport.makeOpticalResult(decodeReply<MRZDetailResponse>(body), page);
  if (auto mrz = decodeReply<MRZDetailResponse>(body); mrz.isSuccess()) (void)mrz.value().forgeryResults();
  IDCardScannerAPIManager card;
  (void)card.frontOpticalResult(decodeReply<QIDDetailResponse>(body), page);
  (void)card.backOpticalResult(decodeReply<QIDDetailBackResponse>(body), page);
  OrvMatcherAPIManager matcher;
  (void)matcher.mapMatchResult(decodeReply<OrvMatcherICAOResponse>(body));
  NFCScannerAPIManager chip;
  chip.faceImageResult(decodeReply<J2KimageResponse>(body), [](const platform::ImagePtr&) {});
  return 0;
}
