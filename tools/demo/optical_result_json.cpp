#include "optical_result_json.hpp"

#include "platform/date_format.hpp"

namespace ardenlume::demo {
namespace {

nlohmann::ordered_json value(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json();
}

nlohmann::ordered_json value(const std::optional<Date>& date) {
  return date ? nlohmann::ordered_json(platform::formatDate(*date, "yyyy-MM-dd")) : nlohmann::ordered_json();
}

nlohmann::ordered_json value(const std::optional<double>& number) {
  return number ? nlohmann::ordered_json(*number) : nlohmann::ordered_json();
}

nlohmann::ordered_json value(const platform::ImagePtr& image) {
  if (!image) return nullptr;
  return {{"width", image->width()}, {"height", image->height()}};
}

nlohmann::ordered_json value(const std::optional<ImageList>& images) {
  if (!images) return nullptr;
  auto out = nlohmann::ordered_json::array();
  for (const auto& image : *images) out.push_back(value(image));
  return out;
}

}  // namespace

nlohmann::ordered_json toJson(const ElectronicResult& r) {
  nlohmann::ordered_json out;
  out["documentType"] = value(r.documentType);
  out["documentNumber"] = value(r.documentNumber);
  out["givenNames"] = value(r.givenNames);
  out["surname"] = value(r.surname);
  out["gender"] = value(r.gender);
  out["dateOfBirth"] = value(r.dateOfBirth);
  out["dateOfExpiry"] = value(r.dateOfExpiry);
  out["nationality"] = value(r.nationality);
  out["issuingState"] = value(r.issuingState);
  out["mrz"] = value(r.mrz);
  out["faceImage"] = value(r.faceImage);
  out["signatures"] = value(r.signatures);
  out["verification"] = r.forgeryResult ? toJson(*r.forgeryResult) : nlohmann::ordered_json();
  return out;
}

nlohmann::ordered_json toJson(const ForgeryResults& r) {
  nlohmann::ordered_json out;
  out["chipCheckResult"] = value(r.chipCheckResult);
  out["forgeryScore"] = value(r.forgeryScore);
  out["counterForgeryScore"] = value(r.counterForgeryScore);
  out["recaptureScore"] = value(r.recaptureScore);
  out["isChipAuthenticated"] = r.isChipAuthenticated;
  out["isActiveAuthenticated"] = r.isActiveAuthenticated;
  if (r.hashVerifications) {
    nlohmann::ordered_json hashes;
    for (const auto& [group, match] : *r.hashVerifications) hashes["DG" + std::to_string(group)] = match;
    out["hashVerifications"] = hashes;
  } else {
    out["hashVerifications"] = nullptr;
  }
  out["mrzMatch"] = r.mrzMatch;
  // The signer is trusted by the server and every data group matches its hash.
  bool hashesMatch = r.hashVerifications && !r.hashVerifications->empty();
  if (r.hashVerifications) {
    for (const auto& entry : *r.hashVerifications) hashesMatch = hashesMatch && entry.second;
  }
  out["passiveAuthentication"] = !r.hashVerifications                                ? nlohmann::ordered_json()
                                 : r.chipCheckResult == "Verified" && hashesMatch ? "passed"
                                                                                  : "not passed";
  return out;
}

nlohmann::ordered_json toJson(const OpticalResult& r) {
  nlohmann::ordered_json out;
  out["documentType"] = value(r.documentType);
  out["documentNumber"] = value(r.documentNumber);
  out["givenNames"] = value(r.givenNames);
  out["surname"] = value(r.surname);
  out["fullName"] = value(r.fullName);
  out["ararbicName"] = value(r.ararbicName);
  out["gender"] = value(r.gender);
  out["dateOfBirth"] = value(r.dateOfBirth);
  out["dateOfExpiry"] = value(r.dateOfExpiry);
  out["nationality"] = value(r.nationality);
  out["issuingState"] = value(r.issuingState);
  out["personalNumber"] = value(r.personalNumber);
  out["optionalField1"] = value(r.optionalField1);
  out["optionalField2"] = value(r.optionalField2);
  out["mrz"] = value(r.mrz);
  out["isEPassport"] = r.isEPassport;
  out["classificationCountry"] = value(r.classificationCountry);
  out["classificationScore"] = value(r.classificationScore);
  out["uniqueID"] = value(r.uniqueID());
  out["faceImage"] = value(r.faceImage);
  out["documentImage"] = value(r.documentImage);
  out["documentBackImage"] = value(r.documentBackImage);
  if (r.forgeryResult) {
    out["forgeryResult"] = {{"forgeryScore", value(r.forgeryResult->forgeryScore)},
                            {"counterForgeryScore", value(r.forgeryResult->counterForgeryScore)},
                            {"recaptureScore", value(r.forgeryResult->recaptureScore)}};
  } else {
    out["forgeryResult"] = nullptr;
  }
  return out;
}

}  // namespace ardenlume::demo
