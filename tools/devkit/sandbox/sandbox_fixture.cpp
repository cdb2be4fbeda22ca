/*
 * Builds the values the sandbox answers with. The built-in set comes first, and a JSON file then
 * overwrites the members it names, so a file can be as short as one value. Reading helpers throw
 * on a wrong type, and load() turns every such exception into an empty result, so a caller never
 * sees a half-applied fixture.
 */
#include "devkit/sandbox/sandbox_fixture.hpp"

#include <fstream>
#include <stdexcept>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "devkit/chip_fixture.hpp"

namespace ardenlume::devkit {
namespace {

// Null means no usable picture, and the callers differ on it: standard() falls back to a grey
// face, load() gives up.
platform::ImagePtr readFace(const std::filesystem::path& path) {
  if (path.empty()) return nullptr;
  cv::Mat picture = cv::imread(path.string(), cv::IMREAD_COLOR);
  if (picture.empty()) return nullptr;
  // A passport-photo sized face keeps the replies small.
  const double scale = std::min(1.0, 240.0 / std::max(picture.cols, picture.rows));
  // A 480 x 640 picture has a scale of 240 / 640 = 0.375 and becomes 180 x 240. The cap at 1
  // leaves smaller pictures as they are.
  if (scale < 1.0) cv::resize(picture, picture, cv::Size(), scale, scale, cv::INTER_AREA);
  // The pixels are copied because the matrix frees its buffer on return. It is one continuous
  // block, so the total times 3 bytes covers it.
  std::vector<std::uint8_t> pixels(picture.data, picture.data + picture.total() * picture.elemSize());
  return std::make_shared<const platform::Image>(picture.cols, picture.rows, 3, std::move(pixels));
}

platform::ImagePtr greyFace() {
  return std::make_shared<const platform::Image>(120, 160, 3, std::vector<std::uint8_t>(120 * 160 * 3, 160));
}

void readHolder(const nlohmann::json& json, DocumentHolder& holder) {
  // A missing key keeps the built-in value; a value that is not a string throws.
  auto text = [&](const char* key, std::string& field) {
    if (json.contains(key)) field = json.at(key).get<std::string>();
  };
  text("documentCode", holder.documentCode);
  text("issuingState", holder.issuingState);
  text("surname", holder.surname);
  text("givenNames", holder.givenNames);
  text("documentNumber", holder.documentNumber);
  text("nationality", holder.nationality);
  text("birthDate", holder.birthDate);
  text("expiryDate", holder.expiryDate);
  text("optionalData", holder.optionalData);
  if (json.contains("sex")) {
    const auto sex = json.at("sex").get<std::string>();
    // Also rejects an empty string before its first character is read.
    if (sex.size() != 1) throw std::invalid_argument("\"sex\" is one letter");
    holder.sex = sex[0];
  }
}

}  // namespace

SandboxFixture SandboxFixture::standard() {
  SandboxFixture fixture;
  // Both holders start from the same defaults, so the card differs from the passport only in its
  // code and number.
  fixture.cardHolder.documentCode = "ID";
  fixture.cardHolder.documentNumber = "D23145890";
  fixture.face = readFace(facePhotoPath());
  if (!fixture.face) fixture.face = greyFace();
  fixture.cscaPem = fixtureCscaPem();
  return fixture;
}

std::optional<SandboxFixture> SandboxFixture::load(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  try {
    const auto json = nlohmann::json::parse(in);
    // An array would otherwise pass as a file that overrides nothing.
    if (!json.is_object()) return std::nullopt;
    auto fixture = standard();
    if (json.contains("passportHolder")) readHolder(json.at("passportHolder"), fixture.passportHolder);
    if (json.contains("cardHolder")) readHolder(json.at("cardHolder"), fixture.cardHolder);
    // These scores are strings, so a bare 0.02 for "forgeryScore" fails the whole load, while
    // "matchScore" below has to be a number.
    auto text = [&](const char* key, std::string& field) {
      if (json.contains(key)) field = json.at(key).get<std::string>();
    };
    text("arabicName", fixture.arabicName);
    text("qid", fixture.qid);
    text("qidName", fixture.qidName);
    text("qidBirthDate", fixture.qidBirthDate);
    text("qidExpiryDate", fixture.qidExpiryDate);
    text("qidNationality", fixture.qidNationality);
    text("qidPassportNumber", fixture.qidPassportNumber);
    text("classifiedCountry", fixture.classifiedCountry);
    text("classificationScore", fixture.classificationScore);
    text("forgeryScore", fixture.forgeryScore);
    text("counterForgeryScore", fixture.counterForgeryScore);
    text("recaptureScore", fixture.recaptureScore);
    if (json.contains("electronicPassport")) fixture.electronicPassport = json.at("electronicPassport").get<bool>();
    if (json.contains("matchScore")) fixture.matchScore = json.at("matchScore").get<float>();
    if (json.contains("live")) fixture.live = json.at("live").get<bool>();
    if (json.contains("icaoCompliant")) fixture.icaoCompliant = json.at("icaoCompliant").get<bool>();
    if (json.contains("face")) {
      std::filesystem::path face = json.at("face").get<std::string>();
      // A relative path counts from the fixture file, not the working directory: "face.jpg" named
      // in demo/a.json is demo/face.jpg.
      if (face.is_relative()) face = file.parent_path() / face;
      fixture.face = readFace(face);
      // A face that is named but unreadable is an error, not a reason to keep the default
      // portrait.
      if (!fixture.face) return std::nullopt;
    }
    return fixture;
  } catch (const std::exception&) {
    // Mistyped values and values out of their range alike.
    return std::nullopt;
  }
}

}  // namespace ardenlume::devkit
