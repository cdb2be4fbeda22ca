/*
 * Checks barcode scanning from picture file to parsed data. Each case draws a code, saves it as a
 * PNG and replays it through the OpenCV camera; the ZXing detector reads the frames, and the
 * scanner screen parses the payload and reports to an Owner. The run loop is driven on the test's
 * own thread until that report arrives, so the wait ends on data or on an error.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "ardenlume/platform/main_run_loop.hpp"
#include "barcode/barcode_scanner_view_controller.hpp"
#include "devkit/synthetic_barcode.hpp"
#include "devkit/synthetic_document.hpp"
#include "platform/headless_user_interface.hpp"
#include "platform/opencv_camera.hpp"
#include "platform/zxing_barcode_detector.hpp"

namespace ardenlume {
namespace {

using platform::BarcodeFormat;

// Records what the screen reports. Errors are counted, so that a failure ends the wait at once
// instead of running into the time limit.
struct Owner : BarcodeScannerControllerDelegate {
  void handleBarcodeData(std::shared_ptr<BarcodeData> d) override { data.push_back(std::move(d)); }
  void didFailWithError(ArdenlumeError) override { ++failures; }
  std::vector<std::shared_ptr<BarcodeData>> data;
  int failures = 0;
};

class BarcodeCameraEndToEndTest : public ::testing::Test {
 protected:
  BarcodeCameraEndToEndTest() { std::filesystem::create_directories(dir); }
  ~BarcodeCameraEndToEndTest() override { std::filesystem::remove_all(dir); }

  // The process ID keeps test processes running side by side out of each other's directory, which
  // the destructor deletes with its contents.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("ardenlume-barcode-" + std::to_string(::getpid()));
};

// The card held before a replayed camera: the real detector reads the code,
// the screen parses its bytes.
TEST_F(BarcodeCameraEndToEndTest, CodesInReplayedFramesAreReadAndParsed) {
  struct Case {
    const char* name;
    BarcodeFormat format;
    std::string state;
    std::string payload;
    int moduleSize;
    std::string arabicName;
    // nullopt means the parsed data must carry no number at all, not an empty one.
    std::optional<std::string> documentNumber;
  };
  // The expected values follow the order of the payload's fields. The Syrian name joins fields
  // one, three and two, and its number is field nine; the Omani name joins fields four and three,
  // and its number is field five. The EAN digits hold no separator, so a lone space is expected as
  // the name.
  const std::vector<Case> cases = {
      {"QR on a Syrian card", BarcodeFormat::qr, "SYR",
       "أحمد#حداد#عمر#ليلى#1990-01-02#دمشق#2015-03-04#2025-03-04#N0123456#01234567890", 4, "أحمد عمر حداد",
       "N0123456"},
      {"PDF417 on an Omani card", BarcodeFormat::pdf417, "OMN",
       "ID;OMN;البلوشي;سعيد;12345678;01/02/1985;M;01/02/2030", 4, "سعيد البلوشي", "12345678"},
      {"EAN-13 read as a one-part Omani payload", BarcodeFormat::ean13, "OMN", "4006381333931", 6, " ",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto frame = devkit::photographedBarcode(c.format, devkit::bytesOf(c.payload), c.moduleSize);
    ASSERT_TRUE(frame);
    // Named after the format's number, which is enough because each format occurs in one case
    // only.
    const auto picture = dir / (std::to_string(static_cast<int>(c.format)) + ".png");
    ASSERT_TRUE(devkit::writeImage(frame, picture));

    // Loop, environment, owner and screen are built anew for each case, so nothing delivered in
    // one case can satisfy the next.
    auto loop = std::make_shared<platform::MainRunLoop>();
    auto env = std::make_shared<platform::Environment>();
    env->dispatcher = loop;
    env->device = platform::DeviceInfo::current();
    env->files = std::make_shared<platform::LocalFileSystem>();
    env->barcodeDetector = std::make_shared<platform::ZxingBarcodeDetector>();
    env->camera = std::make_shared<platform::OpenCvCameraSystem>(
        loop, std::vector{platform::OpenCvCameraSource::parse(picture.string() + "?fps=15")});
    auto ui = std::make_shared<platform::HeadlessUserInterface>(loop);
    env->ui = ui;
    auto owner = std::make_shared<Owner>();
    auto screen = std::make_shared<BarcodeScannerViewController>(env);
    screen->setIssuingState(c.state);
    screen->setScannerDelegate(owner);
    screen->loadViewIfNeeded();
    screen->view()->setFrame({0, 0, 390, 844});
    ui->setRootViewController(screen);
    loop->runUntil([&] { return !owner->data.empty() || owner->failures > 0; }, std::chrono::seconds(60));
    // Comes before the checks, because a failing ASSERT leaves the test body at once and would
    // skip it.
    screen->stopScanning();

    EXPECT_EQ(owner->failures, 0);
    // Has to be an ASSERT: after a timeout the vector is empty, and the lines below read its first
    // element.
    ASSERT_EQ(owner->data.size(), 1u);
    EXPECT_EQ(owner->data[0]->arabicName, c.arabicName);
    EXPECT_EQ(owner->data[0]->documentNumber, c.documentNumber);
  }
}

}  // namespace
}  // namespace ardenlume
