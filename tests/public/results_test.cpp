/*
 * Pins the starting values of the public result, settings and configuration types, together with
 * the small conversions around them. Result objects are created under a LogCapture, which counts
 * the line each constructor writes. Further tests turn errors into the code and message handed to
 * the caller, map type texts to document codes and parse colours. Settings live in one shared
 * instance, so the test that changes them resets them before and after.
 */
#include <gtest/gtest.h>

#include "ardenlume/ardenlume.hpp"
#include "public/ardenlume_result.hpp"
#include "support/log_capture.hpp"

namespace ardenlume {
namespace {

TEST(ForgeryResultsTest, FreshValuesAndLogLine) {
  testing::LogCapture capture(LogLevel::info);
  ForgeryResults r;
  // The integer checks start at -1, which keeps "not done" apart from 0 and 1, while the scores
  // start absent.
  EXPECT_EQ(r.isChipAuthenticated, -1);
  EXPECT_EQ(r.isActiveAuthenticated, -1);
  EXPECT_EQ(r.mrzMatch, -1);
  EXPECT_FALSE(r.chipCheckResult || r.forgeryScore || r.counterForgeryScore || r.recaptureScore || r.hashVerifications);
  EXPECT_EQ(capture.count("ForgeryResults initialized."), 1);
}

// All three scores are assigned, present or not: the source has no recapture score, so the
// target's 0.9 is cleared and not kept. A null source clears all three. The MRZ match, hash checks
// and chip text are never touched.
TEST(ForgeryResultsTest, CopyScoresReplacesOnlyTheThreeScores) {
  ForgeryResults target;
  target.forgeryScore = 0.1;
  target.recaptureScore = 0.9;
  target.mrzMatch = 1;
  target.hashVerifications = std::map<int, bool>{{1, true}};
  target.chipCheckResult = "Verified";
  auto source = std::make_shared<ForgeryResults>();
  source->forgeryScore = 0.7;
  target.copyScores(source);
  // Exact comparison is fine because the number is copied without any arithmetic.
  EXPECT_EQ(target.forgeryScore, 0.7);
  EXPECT_FALSE(target.recaptureScore);
  EXPECT_EQ(target.mrzMatch, 1);
  EXPECT_EQ(target.hashVerifications->at(1), true);
  EXPECT_EQ(target.chipCheckResult, "Verified");
  target.copyScores(nullptr);
  EXPECT_FALSE(target.forgeryScore || target.counterForgeryScore || target.recaptureScore);
  EXPECT_EQ(target.chipCheckResult, "Verified");
}

TEST(ResultObjectsTest, FreshElectronicBiometricBarcode) {
  testing::LogCapture capture(LogLevel::info);
  ElectronicResult e;
  EXPECT_FALSE(e.surnames() || e.faceImageB64() || e.uniqueID());
  EXPECT_EQ(e.documentCode(), DocumentCode::undefined);
  e.surname = "DOE";
  // The surnames follow a field set after construction, so they are worked out at the call and not
  // stored earlier.
  EXPECT_EQ(e.surnames(), "DOE");
  BiometricResult b;
  EXPECT_FALSE(b.isLive);
  // Starts at -1, below a score of 0, so a comparison that never ran can't be taken for a poor
  // match.
  EXPECT_FLOAT_EQ(b.matchScore, -1.0f);
  EXPECT_FALSE(b.enrollmentImage || b.enrollmentMessage || b.capturedImage || b.headPositionCompliance);
  BarcodeData d;
  EXPECT_FALSE(d.mrz || d.type || d.arabicName);
  EXPECT_EQ(capture.count("ElectronicResult initialized."), 1);
  EXPECT_EQ(capture.count("BiometricResult initialized."), 1);
  EXPECT_EQ(capture.count("BarcodeData initialized."), 1);
}

TEST(ResultHandOverTest, ArdenlumeResultCarriesCodeAndMessage) {
  testing::LogCapture capture(LogLevel::info);
  ArdenlumeResult canceled(ArdenlumeError::canceled());
  EXPECT_EQ(canceled.code, -1);
  EXPECT_EQ(canceled.message, "The operation was canceled by the user");
  // The error member stays empty even though the object was built from an error; only its code and
  // message are taken over.
  EXPECT_FALSE(canceled.opticalResult || canceled.electronicResult || canceled.forgeryResult ||
               canceled.biometricResult || canceled.barcodeData || canceled.error);
  // This line has no full stop, unlike those of the other types, and count compares whole
  // messages.
  EXPECT_EQ(capture.count("ArdenlumeNetworkResult initialized"), 1);
  ArdenlumeResult done(ArdenlumeError::success(SuccessService::documentScan));
  EXPECT_EQ(done.code, 1);
  EXPECT_EQ(done.message, "Document scanned successfully");
  ArdenlumeResult silent(ArdenlumeError::message(std::nullopt));
  // A result always needs something to show here, so an error without text gets the generic one.
  EXPECT_EQ(silent.message, kGenericErrorText);
}

TEST(ResultHandOverTest, FinalResultInitialisers) {
  testing::LogCapture capture(LogLevel::info);
  FinalResult plain;
  // The same -1 is the code for a cancelled operation; a default result differs from that by
  // having no message.
  EXPECT_EQ(plain.errorCode, -1);
  EXPECT_FALSE(plain.message);
  EXPECT_EQ(capture.count("FinalResult initialized."), 1);
  FinalResult fromError(ArdenlumeError::timeOut());
  EXPECT_EQ(fromError.errorCode, -3);
  EXPECT_EQ(fromError.message, "Scan timeout");
  EXPECT_EQ(capture.count("FinalResult initialized."), 2);
  FinalResult pair(1, std::string("Document scanned successfully"));
  EXPECT_EQ(capture.count("FinalResult initialized."), 2) << "the pair initialiser logs nothing";
}

// The first character decides, in either case, and what follows is ignored: "PN" is a passport and
// "ir" an ID. Nothing is skipped to find a letter, so " P" and "1P" stay undefined, like empty and
// absent text.
TEST(DocumentCodeTest, FromTypeText) {
  struct Case {
    std::optional<std::string> type;
    DocumentCode code;
  };
  for (const auto& c : std::vector<Case>{{"P", DocumentCode::passport}, {"I", DocumentCode::id}, {"V", DocumentCode::visa},
                                         {"PN", DocumentCode::passport}, {"ir", DocumentCode::id}, {"IL", DocumentCode::id},
                                         {"vx", DocumentCode::visa}, {"A", DocumentCode::undefined},
                                         {" P", DocumentCode::undefined}, {"1P", DocumentCode::undefined},
                                         {"", DocumentCode::undefined}, {std::nullopt, DocumentCode::undefined}}) {
    EXPECT_EQ(documentCodeFromType(c.type), c.code) << c.type.value_or("<absent>");
  }
  EXPECT_EQ(value(DocumentCode::undefined), "Unknown");
  EXPECT_EQ(value(DocumentCode::id), "ID");
  // Undefined comes last in the list, which code that walks or shows the codes can depend on.
  EXPECT_EQ(kAllDocumentCodes.back(), DocumentCode::undefined);
  EXPECT_EQ(fromRawValue<OrvGallery>("GM1"), OrvGallery::gallery1);
  // Raw values are matched with their exact case, unlike the document types above.
  EXPECT_FALSE(fromRawValue<OrvGallery>("gm1"));
  EXPECT_EQ(rawValue(LogicalExtractor::extractor000), "Orvextractor_000");
}

// Country tests take the three-letter code in any case, so "are" is the Emirates, but the common
// short form "UAE" is not. Qatar is also accepted by its name.
TEST(DocumentResultTypeTest, IssuingStateTests) {
  ElectronicResult r;
  EXPECT_FALSE(r.isQatar() || r.isUAE() || r.isFrench());
  r.issuingState = "are";
  EXPECT_TRUE(r.isUAE());
  r.issuingState = "UAE";
  EXPECT_FALSE(r.isUAE());
  r.issuingState = "Qatar";
  EXPECT_EQ(r.userIDPrefix(), "QID_");
}

TEST(SettingsTest, DefaultsAndSharedInstance) {
  // Taken by reference; a copy would fail the address check and leave the shared settings
  // unchanged.
  auto& settings = ArdenlumeConfiguration();
  // Another test in the same process may have changed the shared settings, so the defaults are
  // restored before they are read.
  settings.resetToDefaults();
  EXPECT_EQ(&settings, &ArdenlumeConfigurationManager::shared());
  EXPECT_FALSE(settings.showLogo);
  EXPECT_TRUE(settings.showGuidelines);
  EXPECT_EQ(settings.logLevel(), LogLevel::release);
  EXPECT_EQ(settings.loggerLevel(), LogLevel::release);
  EXPECT_FALSE(settings.dismissButtonImage || settings.dismissButtonTintColor || settings.dismissButtonTitle);
  EXPECT_DOUBLE_EQ(settings.scanTimeout, 60.0);
  EXPECT_DOUBLE_EQ(settings.networkTimeout(), 60.0);
  EXPECT_TRUE(settings.keyExchangeKey.empty()) << "no built-in key";
  EXPECT_FLOAT_EQ(ArdenlumeConfigurationManager::faceMatchScore, 0.36f);
  EXPECT_STREQ(ardenlumeVersion, "1.3.1");
  // Written through one accessor and read through the other, to show that both reach the same
  // object.
  ArdenlumeConfigurationManager::shared().showLogo = true;
  EXPECT_TRUE(ArdenlumeConfiguration().showLogo);
  settings.resetToDefaults();
}

TEST(ConfigurationTest, Defaults) {
  IDCardScannerConfiguration id("https://drs.example", "kiosk", "ID");
  EXPECT_EQ(id.scannerSource, ScannerSource::camera);
  EXPECT_EQ(id.scannerFlow, IDScanFlow::doubleSide);
  EXPECT_EQ(id.scanSide, IDScanSides::front);
  EXPECT_TRUE(id.isEnabledAutoCropping);
  EXPECT_EQ(id.idScanningType, IDScanningType::optical);
  // Channels run from 0 to 1, so 0x78, which is 120, becomes about 0.47. The division has to match
  // the one in the code exactly, as the colours are compared for equality.
  const auto tint = platform::Color{0x78 / 255.0, 0x17 / 255.0, 0x4C / 255.0, 1.0};
  EXPECT_EQ(id.buttonTitleColor, tint);
  EXPECT_EQ(id.buttonImageTintColor, tint);
  EXPECT_EQ(id.buttonBackgroundColor, platform::Color::clear());
  // Zero is a set radius and not a missing one, and the value is dereferenced on the next line.
  ASSERT_TRUE(id.buttonCornerRadius);
  EXPECT_DOUBLE_EQ(*id.buttonCornerRadius, 0.0);
  EXPECT_EQ(id.buttonTitleFont->size, 16);
  EXPECT_FALSE(id.retakeButtonTitle || id.doneButtonImage);

  PassportScannerConfiguration passport("https://drs.example", "kiosk", "Passport", ScannerSource::gallery,
                                        PassportScanningType::chip);
  EXPECT_EQ(passport.scannerSource, ScannerSource::gallery);
  EXPECT_EQ(passport.passportScanningType, PassportScanningType::chip);
  // An address passed as text stays text; it is not parsed into a URL on the way in.
  EXPECT_FALSE(passport.url.isURLValue());

  OrvMatcherConfiguration matcher("https://drs.example", "kiosk", "Match");
  EXPECT_TRUE(matcher.isEnabledLivenessCheck);
  EXPECT_FALSE(matcher.isEnabledEnrolling || matcher.isEnabledForceEnrolling || matcher.isEnabledICAOCompliantCheck);
  EXPECT_EQ(matcher.mediaType, MatcherInputMediaType::photo);
}

TEST(ColorTest, FromHexText) {
  struct Case {
    const char* text;
    int r, g, b;
  };
  // Space and a leading # are dropped, and reading stops at the first character that is not a hex
  // digit. "12G" therefore gives 0x000012, which is red 0, green 0, blue 18. With eight digits the
  // low 24 bits count, so the leading FF is ignored and does not become the alpha, which comes
  // from the second argument.
  for (const auto& c : std::vector<Case>{{"78174C", 0x78, 0x17, 0x4C}, {" #78174c\n", 0x78, 0x17, 0x4C},
                                         {"zz", 0, 0, 0}, {"", 0, 0, 0}, {"FF78174C", 0x78, 0x17, 0x4C},
                                         {"12G", 0, 0, 0x12}}) {
    auto color = platform::Color::fromHex(c.text, 0.5);
    EXPECT_EQ(color, (platform::Color{c.r / 255.0, c.g / 255.0, c.b / 255.0, 0.5})) << c.text;
  }
}

}  // namespace
}  // namespace ardenlume
