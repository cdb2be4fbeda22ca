/*
 * Drives scripted camera frames through a metadata output into a recording delegate, on a virtual
 * clock. Frames come either from the session, once it runs and the clock is advanced, or from
 * direct calls to the output; the scripted detector answers with preset codes, and the recorder
 * keeps each batch with the name of the queue it arrived on. The tests cover filtering by type,
 * scaling of bounds, silence when there is nothing to report, and dropping of frames while one is
 * pending.
 */
#include "ardenlume/platform/metadata_output.hpp"

#include <gtest/gtest.h>

#include "support/scripted_barcode_detector.hpp"
#include "support/scripted_camera.hpp"
#include "support/test_environment.hpp"

namespace ardenlume::platform {
namespace {

struct BatchRecorder : MetadataOutputObjectsDelegate {
  explicit BatchRecorder(std::shared_ptr<VirtualDispatcher> dispatcher) : loop(std::move(dispatcher)) {}
  void didOutputMetadataObjects(const MetadataObjects& objects) override {
    batches.push_back(objects);
    // Taken inside the callback, since the current queue is known only while the delegate is being
    // called.
    queues.push_back(loop->currentQueue());
  }
  std::shared_ptr<VirtualDispatcher> loop;
  std::vector<MetadataObjects> batches;
  std::vector<std::string> queues;
};

class MetadataOutputTest : public ::testing::Test {
 protected:
  // Wires input, output and delegate but neither sets types nor starts the session, so each test
  // chooses when examination begins. The queue's name, "codes", is what the recorder should see.
  MetadataOutputTest() {
    session->addInput(DeviceInput::make(device).value_or(nullptr));
    session->addOutput(output);
    output->setMetadataObjectsDelegate(recorder, t.loop->makeSerialQueue("codes"));
  }

  // Declared first because members are initialised in declaration order and those below take
  // `t.loop`; `device` and `session` likewise need `cameras`.
  testing::TestEnvironment t;
  std::shared_ptr<testing::ScriptedCameraSystem> cameras = std::make_shared<testing::ScriptedCameraSystem>(t.loop);
  std::shared_ptr<testing::ScriptedCameraDevice> device = cameras->addDevice();
  std::shared_ptr<CameraSession> session = cameras->makeSession();
  std::shared_ptr<testing::ScriptedBarcodeDetector> detector = std::make_shared<testing::ScriptedBarcodeDetector>();
  std::shared_ptr<MetadataOutput> output = std::make_shared<MetadataOutput>(detector);
  std::shared_ptr<BatchRecorder> recorder = std::make_shared<BatchRecorder>(t.loop);
};

TEST_F(MetadataOutputTest, ReportsTheWantedCodesOfEachFrameOnTheDelegateQueue) {
  // A face has no barcode format, so it drops out of the stored list and the detector is later
  // asked for just the two remaining formats, in the order given.
  output->setMetadataObjectTypes({MetadataObjectType::face, MetadataObjectType::qrCode, MetadataObjectType::ean13Code});
  EXPECT_EQ(output->metadataObjectTypes(),
            (std::vector<MetadataObjectType>{MetadataObjectType::qrCode, MetadataObjectType::ean13Code}))
      << "a type the output cannot report is left out";
  // The detector returns a PDF417 code although it was not asked for one, so the output itself
  // must filter by type: two codes in, one object out.
  detector->setCodes({testing::scriptedCode(BarcodeFormat::pdf417, "not wanted"),
                      testing::scriptedCode(BarcodeFormat::qr, "Q\u00D8")});
  // Width and height differ so that a mix-up of the axes would show: 100 across is 100/1000 = 0.1,
  // while 100 down is 100/500 = 0.2.
  device->scriptFrame(0.1, testing::solidImage(1000, 500));
  device->scriptFrame(0.2, testing::solidImage(1000, 500));
  session->startRunning();
  t.loop->advance(0.25);

  ASSERT_EQ(recorder->batches.size(), 2u);
  EXPECT_EQ(recorder->queues, (std::vector<std::string>{"codes", "codes"}));
  EXPECT_EQ(detector->lastFormats(), (std::vector<BarcodeFormat>{BarcodeFormat::qr, BarcodeFormat::ean13}));
  ASSERT_EQ(recorder->batches[0].size(), 1u);
  const auto code = std::dynamic_pointer_cast<const MachineReadableCodeObject>(recorder->batches[0][0]);
  ASSERT_TRUE(code);
  EXPECT_EQ(code->type(), MetadataObjectType::qrCode);
  EXPECT_EQ(code->stringValue(), "Q\u00D8");
  // Corners (100,100)-(300,200) of a 1000 x 500 frame.
  EXPECT_EQ(code->bounds(), (Rect{0.1, 0.2, 0.2, 0.2}));
}

TEST_F(MetadataOutputTest, NothingIsExaminedWithoutTypesAndNothingReportedWithoutCodes) {
  device->scriptFrame(0.1, testing::solidImage(64, 64));
  device->scriptFrame(0.2, testing::solidImage(64, 64));
  session->startRunning();
  // Stops between the two frames: the one at 0.1 has passed, the one at 0.2 has not.
  t.loop->advance(0.15);
  EXPECT_EQ(detector->detectCount(), 0) << "no types asked for";
  output->setMetadataObjectTypes({MetadataObjectType::qrCode});
  // Brings the clock to 0.25, past the second frame. A count of 1 shows that the earlier frame was
  // not kept back for examination once types were set.
  t.loop->advance(0.1);
  EXPECT_EQ(detector->detectCount(), 1);
  EXPECT_TRUE(recorder->batches.empty()) << "an empty batch is not reported";

  // With no detector there is nothing that could read a code, so no type is offered.
  MetadataOutput blind(nullptr);
  EXPECT_TRUE(blind.availableMetadataObjectTypes().empty());
}

TEST_F(MetadataOutputTest, FramesArrivingWhileOneIsExaminedAreDropped) {
  output->setMetadataObjectTypes({MetadataObjectType::qrCode});
  detector->setCodes({testing::scriptedCode(BarcodeFormat::qr, "x")});
  // Three frames before the queue gets to run: the first is examined.
  output->sessionDidOutputFrame(testing::solidImage(64, 64), 0, VideoOrientation::landscapeRight);
  output->sessionDidOutputFrame(testing::solidImage(64, 64), 0, VideoOrientation::landscapeRight);
  output->sessionDidOutputFrame(testing::solidImage(64, 64), 0, VideoOrientation::landscapeRight);
  // The virtual loop runs the queued examination only now, so the second and third frames found
  // the first still pending: one batch, two drops.
  t.loop->runUntilIdle();
  EXPECT_EQ(recorder->batches.size(), 1u);
  EXPECT_EQ(output->droppedFrameCount(), 2u);
  // A lone frame after the queue has drained must get through; an output that never cleared its
  // busy state would stay at one batch.
  output->sessionDidOutputFrame(testing::solidImage(64, 64), 0, VideoOrientation::landscapeRight);
  t.loop->runUntilIdle();
  EXPECT_EQ(recorder->batches.size(), 2u) << "free again once the frame was examined";
}

}  // namespace
}  // namespace ardenlume::platform
