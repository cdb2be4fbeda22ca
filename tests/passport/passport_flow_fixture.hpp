/*
 * FlowHarness puts scripted devices into a test environment, and a test drives a whole scan
 * through it. The usual path is makeScanner, then handshake, then further scripted answers and
 * clock steps, after which the test reads delegate->calls. The scripted devices and the delegate
 * share the environment's virtual dispatcher, so time moves when a test moves it. The
 * ArdenlumeConfiguration settings outlive a harness, which is why it sets them on construction and
 * puts back the ones tests vary on destruction.
 */
#pragma once
// What the passport flow tests share: a virtual-clock environment with a
// scripted camera, chip reader and HTTP client, a host screen, and a delegate
// that records each call with its virtual time.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ardenlume/ardenlume_configuration.hpp"
#include "ardenlume/passport_scanner.hpp"
#include "devkit/chip_file_id.hpp"
#include "devkit/chip_fixture.hpp"
#include "passport/nfc_passport_model.hpp"
#include "passport/reader_data_groups.hpp"
#include "platform/headless_user_interface.hpp"
#include "support/scripted_camera.hpp"
#include "support/scripted_chip_reader.hpp"
#include "support/scripted_http_client.hpp"
#include "support/test_environment.hpp"

namespace ardenlume::testing {

// The code and message are copied out of the final result at the time of the call. The other parts
// are shared pointers, so a later change to one of those objects would be visible here.
struct DelegateCall {
  double at = 0;
  std::int64_t code = 0;
  std::optional<std::string> message;
  std::shared_ptr<OpticalResult> optical;
  std::shared_ptr<ElectronicResult> electronic;
  std::shared_ptr<ForgeryResults> forgery;
  std::shared_ptr<BarcodeData> barcode;
};

class RecordingDelegate final : public ArdenlumeDelegate {
 public:
  explicit RecordingDelegate(std::shared_ptr<platform::VirtualDispatcher> loop) : loop_(std::move(loop)) {}
  void scanner(ScannerType&, std::shared_ptr<FinalResult> result, std::shared_ptr<OpticalResult> optical,
               std::shared_ptr<ElectronicResult> electronic, std::shared_ptr<ForgeryResults> forgery,
               std::shared_ptr<BarcodeData> barcode) override {
    // Checked on every call, so each flow test also verifies that results are delivered on the
    // main thread.
    EXPECT_TRUE(loop_->isMainThread());
    calls.push_back({loop_->elapsed(), result->errorCode, result->message, optical, electronic, forgery, barcode});
  }
  // Fails the running test by itself, without the test having to look for a match.
  void matcher(ScannerType&, std::shared_ptr<FinalResult>, std::shared_ptr<OpticalResult>,
               std::shared_ptr<ElectronicResult>, std::shared_ptr<BiometricResult>) override {
    ADD_FAILURE() << "a passport flow never ends as a match";
  }
  std::vector<DelegateCall> calls;

 private:
  std::shared_ptr<platform::VirtualDispatcher> loop_;
};

inline const std::string kFlowKey = "7d0c1b2a39485766a5b4c3d2e1f00f1e";
// Both 44-character lines of a passport MRZ joined without a break. The second starts with number
// L898902C3 and its check digit 6, then UTO, birth date 740812 with 2, sex F and expiry 120415
// with 9. For the birth date, weights 7, 3, 1 give 49+12+0+56+3+2 = 122, hence 2.
inline const std::string kMrz =
    "P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<L898902C36UTO7408122F1204159ZE184226B<<<<<10";

// The server's reply to the passport page: a passport of `state`.
inline std::string classifyReply(const std::string& mrz = kMrz, const std::string& isEPass = "true",
                                 const std::string& documentCode = "P", const std::string& state = "UTO") {
  // Dates depend on the document code: "P" gets the long form such as 1974-08-12, other codes the
  // six-digit MRZ form 740812. Flags and scores are strings, not JSON booleans or numbers.
  nlohmann::json reply = {{"Status", "true"},          {"Message", "Done Parsing MRZ"},
                          {"DocumentCode", documentCode}, {"DocumentNo", "L898902C3"},
                          {"GivenNames", "ANNA MARIA"}, {"Surname", "ERIKSSON"},
                          {"Sex", "F"},                  {"DateOfBirth", documentCode == "P" ? "1974-08-12" : "740812"},
                          {"DateOfExpiry", documentCode == "P" ? "2012-04-15" : "120415"},
                          {"IssuingStateCode", state},   {"NationalityCode", "UTO"},
                          {"ClassificationScore", "0.97"}, {"ForgeryScore", "0.02"},
                          {"CounterForgeryScore", "0.01"}, {"RecaptureScore", "0.03"},
                          {"isEPass", isEPass}};
  // An empty `mrz` leaves the field out of the reply instead of sending it blank.
  if (!mrz.empty()) reply["MRZ"] = mrz;
  return reply.dump();
}

// A chip read of the fixture builder's chip, with `mrz` in DG1.
inline std::shared_ptr<NFCPassportModel> chipModel(const std::string& mrz = kMrz, bool faceDecodable = true) {
  auto fixture = devkit::buildChipFixture({.mrz = mrz});
  auto model = std::make_shared<NFCPassportModel>();
  for (const auto& file : fixture.files()) EXPECT_TRUE(storeChipFile(*model, devkit::chipFileIdOf(file), file).ok());
  // As a reader does at the end of a read.
  auto masterList = MasterList::fromPem(fixture.masterListPem);
  // If the list cannot be parsed, null is passed and the chain check is skipped, so no signing
  // certificate is kept. The false selects the signature check that does not use OpenSSL's.
  model->runPassiveAuthentication(masterList ? &*masterList : nullptr, false);
  // Replaced after authentication on purpose: the hash verdicts for DG2 stay good while its face
  // can no longer be decoded. Doing it earlier would leave the order of cause and effect unclear
  // to a reader.
  if (!faceDecodable) model->dataGroup<DataGroup2>(DataGroupId::DG2)->imageData = {0x00, 0x00, 0x00, 0x0C, 0x6A};
  return model;
}

// A plain page of 640 by 450 pixels with 3 channels, so the buffer must hold 864,000 bytes, all
// set to 200.
inline platform::ImagePtr pageImage() {
  return std::make_shared<const platform::Image>(640, 450, 3, std::vector<std::uint8_t>(640 * 450 * 3, 200));
}

// Owns the environment and its scripted parts. The devices are installed before the host is
// created from the environment, so a flow presented on that host finds them in place.
struct FlowHarness {
  FlowHarness() {
    ArdenlumeConfiguration().keyExchangeKey = "exchange-key";
    ArdenlumeConfiguration().scanTimeout = 60;
    ArdenlumeConfiguration().showGuidelines = true;
    // The test machine's own architecture name would read as a simulator.
    t.env->device.modelIdentifier = "test-device";
    cameras = std::make_shared<ScriptedCameraSystem>(t.loop);
    cameras->addDevice();
    t.env->camera = cameras;
    http = std::make_shared<ScriptedHttpClient>(t.loop);
    t.env->http = http;
    chip = std::make_shared<ScriptedChipReader>(t.loop);
    t.env->chipReader = chip;
    host = std::make_shared<platform::ViewController>(t.env);
    t.ui->setRootViewController(host);
    delegate = std::make_shared<RecordingDelegate>(t.loop);
  }
  // Tests may change these two settings, and the next test in the same process would otherwise
  // inherit the change.
  ~FlowHarness() {
    ArdenlumeConfiguration().scanTimeout = 60;
    ArdenlumeConfiguration().showGuidelines = true;
  }

  // The caller must keep the returned scanner, since the harness stores no reference to it. The
  // recording delegate is attached before it is handed over.
  std::shared_ptr<PassportScanner> makeScanner(PassportScanningType type, ScannerSource source = ScannerSource::camera,
                                               std::string url = "https://verify.example") {
    auto scanner = PassportScanner::make(host, PassportScannerConfiguration(std::move(url), "client-A", "Passport",
                                                                            source, type),
                                         t.env);
    scanner->setDelegate(delegate);
    return scanner;
  }

  // The presented flow.
  [[nodiscard]] std::shared_ptr<platform::NavigationController> flow() const {
    // Null when nothing is presented, and also when what is presented is not a navigation
    // controller.
    return std::dynamic_pointer_cast<platform::NavigationController>(host->presentedViewController());
  }
  // The flow's topmost screen as a T. It is null if there is no flow or another kind of screen is
  // on top, so a test can use it to ask which screen is showing.
  template <typename T>
  [[nodiscard]] std::shared_ptr<T> top() const {
    auto nav = flow();
    return nav ? std::dynamic_pointer_cast<T>(nav->topViewController()) : nullptr;
  }

  // Answers the handshake: version, then key; presses "OK" on guidance.
  void handshake() {
    // Lets the flow send its first request before the script answers it.
    t.loop->runUntilIdle();
    http->answer("/drsVersion", "DRS WS Version 4.2");
    http->answer("/GetKey", nlohmann::json{{"Status", "true"}, {"Key", kFlowKey}}.dump());
    // The return value is ignored, so the handshake also works for flows that show no guidance
    // alert.
    pressGuidelinesOK();
  }
  bool pressGuidelinesOK() { return pressAlert("Guidelines"); }
  // Presses `action` on the flow's alert titled `title`; false when there is no such alert or action.
  bool pressAlert(const std::string& title, const std::string& action = "OK") {
    auto nav = flow();
    auto alert = nav ? std::dynamic_pointer_cast<platform::AlertController>(nav->presentedViewController()) : nullptr;
    if (!alert || alert->title != std::optional<std::string>(title)) return false;
    const bool pressed = alert->pressAction(action);
    // Runs what the alert's action queued, so the caller sees the flow after the press has taken
    // effect.
    t.loop->runUntilIdle();
    return pressed;
  }

  // Declared first, so it is built before the other members and destroyed after them. The
  // constructor and derived harnesses rely on t.loop and t.env being ready.
  TestEnvironment t;
  std::shared_ptr<ScriptedCameraSystem> cameras;
  std::shared_ptr<ScriptedHttpClient> http;
  std::shared_ptr<ScriptedChipReader> chip;
  std::shared_ptr<platform::ViewController> host;
  std::shared_ptr<RecordingDelegate> delegate;
};

}  // namespace ardenlume::testing
