/*
 * Builds the pieces an ID-card flow test is put together from: solid-colour card images, JSON
 * reply bodies and a harness that plays the user and the server. A test makes a scanner, which
 * gets the harness's host, environment and delegate, then alternates user steps with server
 * replies, and outcomes collect in the shared delegate. The step helpers find their target through
 * the controller the host currently presents, so the flow must be on screen before they are
 * called. They run the loop themselves, so queued work is done between steps.
 */
#pragma once
// What the ID-card flow tests share: the passport flow's harness (virtual
// clock, scripted HTTP and camera, recording delegate) with an ID-card entry
// object, the server's ID replies, and the user's steps on the flow's screens.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "ardenlume/id_card_scanner.hpp"
#include "capture/document_preview_view_controller.hpp"
#include "idcard/id_card_scanner_controller.hpp"
#include "passport/passport_flow_fixture.hpp"

namespace ardenlume::testing {

// The buffer holds 400 * 252 * 3 bytes, one per channel of each pixel, and has to match the
// dimensions passed before it. Different shades give images that can be told apart, as the front
// face at 90 and the back face at 60.
inline platform::ImagePtr cardImage(std::uint8_t shade = 180) {
  return std::make_shared<const platform::Image>(400, 252, 3, std::vector<std::uint8_t>(400 * 252 * 3, shade));
}

// A failed JPEG encoding yields an empty string, so the reply then carries an empty image field
// instead of stopping the test.
inline std::string faceBase64(std::uint8_t shade) {
  auto jpeg = cardImage(shade)->jpegData(0.9);
  return jpeg ? platform::base64Encode(*jpeg) : std::string();
}

// Lies 20 pixels inside each edge of the 400 x 252 card: 400 - 20 = 380 and 252 - 20 = 232.
// Corners run clockwise from the top left.
inline Quadrilateral cardOutline() { return Quadrilateral{{20, 20}, {380, 20}, {380, 232}, {20, 232}}; }

inline std::string classification(const std::string& country, const std::string& status = "true") {
  nlohmann::json reply = {{"Status", status}, {"ClassificationScore", "0.93"}, {"ForgeryScore", "0.1"},
                          {"CounterForgeryScore", "0.2"}, {"RecaptureScore", "0.3"}};
  // An empty country leaves the key out of the reply altogether, which is different from sending
  // it with an empty value.
  if (!country.empty()) reply["ClassificationCountry"] = country;
  return reply.dump();
}

inline std::string qatarFront(const std::string& nationality = "Qatar") {
  return nlohmann::json{{"Status", "true"},        {"DocumentCode", "ID"},   {"QID", "28963400123"},
                        {"Name", "AHMED ALI"},     {"DateOfBirth", "1989-06-12"},
                        {"DateOfExpiry", "2030-12-31"}, {"IssuingState", "QAT"},
                        {"Nationality", nationality},   {"Face", faceBase64(90)},
                        {"Document", faceBase64(200)}}
      .dump();
}

inline std::string qatarBack(const std::string& passportNumber = "P1234567") {
  return nlohmann::json{{"Status", "true"},
                        {"PassportNumber", passportNumber},
                        {"Face", faceBase64(60)},
                        {"Document", faceBase64(210)}}
      .dump();
}

inline std::string mrzBack() {
  return nlohmann::json{{"Status", "true"},          {"DocumentCode", "ID"},        {"DocumentNo", "X4RTBPFW4"},
                        {"GivenNames", "MARIANNE"},  {"Surname", "DUPONT"},         {"Sex", "F"},
                        {"DateOfBirth", "900101"},   {"DateOfExpiry", "300101"},    {"IssuingStateCode", "FRA"},
                        {"NationalityCode", "FRA"}}
      .dump();
}

struct IDFlowHarness : FlowHarness {
  std::shared_ptr<IDCardScanner> makeIDScanner(IDScanFlow flow = IDScanFlow::doubleSide,
                                               IDScanSides side = IDScanSides::front,
                                               ScannerSource source = ScannerSource::camera) {
    IDCardScannerConfiguration configuration("https://verify.example", "client-A", "ID card");
    configuration.scannerSource = source;
    configuration.scannerFlow = flow;
    configuration.scanSide = side;
    return makeIDScanner(configuration);
  }
  std::shared_ptr<IDCardScanner> makeIDScanner(const IDCardScannerConfiguration& configuration) {
    auto scanner = IDCardScanner::make(host, configuration, t.env);
    scanner->setDelegate(delegate);
    return scanner;
  }

  // Null when nothing is presented or when the presented controller is of another type, so it also
  // tells whether the flow is up.
  [[nodiscard]] std::shared_ptr<IDCardScannerController> idFlow() const {
    return std::dynamic_pointer_cast<IDCardScannerController>(host->presentedViewController());
  }

  // The picker on top hands over `image` with `outline`, as a capture does.
  void pick(platform::ImagePtr image = cardImage(), std::optional<Quadrilateral> outline = cardOutline()) {
    auto controller = idFlow();
    auto picker = std::dynamic_pointer_cast<DocumentPickableController>(controller->topViewController());
    // A fatal assertion in a void helper only leaves the helper; the calling test carries on with
    // its next line.
    ASSERT_TRUE(picker) << "no picker on top";
    controller->didPickImage(*picker, std::move(image), outline);
    t.loop->runUntilIdle();
  }

  void answer(const std::string& path, const std::string& body) {
    // Requests queued by the previous step go out first, so there is one to answer when the reply
    // is handed over.
    t.loop->runUntilIdle();
    http->answer(path, body);
  }

  void tapProceed() {
    auto preview = std::dynamic_pointer_cast<DocumentPreviewViewController>(idFlow()->topViewController());
    ASSERT_TRUE(preview) << "no preview on top";
    preview->proceedAction();
    t.loop->runUntilIdle();
  }
};

}  // namespace ardenlume::testing
