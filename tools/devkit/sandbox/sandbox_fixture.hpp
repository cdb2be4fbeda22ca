#pragma once
// What the sandbox verification server answers with: the holder of the
// documents, the server's scores and the face images. Deterministic, and
// loadable from a small JSON file so a demo or test can change any value.

#include <filesystem>
#include <optional>
#include <string>

#include "ardenlume/platform/image.hpp"
#include "devkit/synthetic_document.hpp"

namespace ardenlume::devkit {

struct SandboxFixture {
  DocumentHolder passportHolder;  // "/ClassifyCropDetectAndScanPassportNew"
  DocumentHolder cardHolder;      // "/ScanMRIDNew", the identity-card back side
  std::string arabicName = "آنا ماريا إريكسون";
  bool electronicPassport = true;

  // Qatar identity card ("/ClassifyCropAndScanIDNew", "/ScanAndCropBackQID").
  std::string qid = "28463400123";
  std::string qidName = "ANNA MARIA ERIKSSON";
  std::string qidBirthDate = "12/08/1974";   // dd/MM/yyyy
  std::string qidExpiryDate = "15/04/2032";  // dd/MM/yyyy
  std::string qidNationality = "SWE";
  std::string qidPassportNumber = "L898902C3";
  std::string classifiedCountry = "QAT";  // "/ClassifyIDNew"

  std::string classificationScore = "0.97";
  std::string forgeryScore = "0.02";
  std::string counterForgeryScore = "0.01";
  std::string recaptureScore = "0.03";

  float matchScore = 0.91f;
  bool live = true;
  bool icaoCompliant = true;

  // The country signing certificates (PEM) "/DSChecker" trusts a document
  // signer under; empty: any readable certificate. By default the chip
  // fixture builder's own.
  std::string cscaPem;

  // The holder's face, returned in "Face" and, when no selfie image comes
  // with a match, in "Frame".
  platform::ImagePtr face;

  // The built-in values, with the devkit's portrait (or a grey square) as face.
  [[nodiscard]] static SandboxFixture standard();
  // The built-in values overridden by the members a JSON file names
  // ("passportHolder": {"surname": ...}, "matchScore": 0.5, "face": "path.jpg"...).
  // Nothing when the file cannot be read or is not such a JSON object.
  [[nodiscard]] static std::optional<SandboxFixture> load(const std::filesystem::path& file);
};

}  // namespace ardenlume::devkit
