// The Emirates ID reader against a scripted toolkit and NFC session on the
// virtual clock.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "passport/emirates_id_card_reading.hpp"
#include "passport/ica_id_card_reader.hpp"
#include "platform/date_format.hpp"
#include "support/log_capture.hpp"
#include "support/test_environment.hpp"

namespace ardenlume {
namespace {

using platform::ToolkitError;

// Runs the card reader without hardware: the fixture puts a scripted toolkit and a fake tag reader
// into the test environment, and each test then plays the platform. A test prepares the reader,
// calls the session's delegate by hand with a detected tag or an invalidation, and runs the
// virtual loop before it looks at the recorded outcomes, alerts and counters. The session pointer
// stays null until the reader asks for a session, so delegate calls must come after readCardData.
// The last two tests need no session and check the card conversion and the request key directly.
class FakeSession final : public platform::NfcTagSession {
 public:
  void setAlertMessage(const std::string& message) override { alerts.push_back(message); }
  void begin() override { ++begun; }
  void restartPolling() override { ++restarts; }
  // The platform answers the app's own end with the user-cancel invalidation.
  void invalidate() override {
    ++invalidated;
    // The delegate is called before invalidate returns, so a reader that ends its own session
    // hears a code 200 cancel in the middle of its own call. The tests that expect exactly one
    // outcome depend on this.
    if (auto d = delegate.lock()) d->tagReaderSessionDidInvalidate(*this, {true, 200, "cancel", "Session invalidated"});
  }
  // Weak, so the session does not keep the reader alive; once the reader is gone, lock gives null
  // and invalidate only counts.
  std::weak_ptr<platform::NfcTagSessionDelegate> delegate;
  std::vector<std::string> alerts;
  int begun = 0, restarts = 0, invalidated = 0;
};

class FakeTagReader final : public platform::NfcTagReader {
 public:
  bool readingAvailable() const override { return true; }
  std::shared_ptr<platform::NfcTagSession> makeSession(std::weak_ptr<platform::NfcTagSessionDelegate> d) override {
    // Each request replaces the session, so the counters and alerts a test reads belong to the
    // latest one.
    session = std::make_shared<FakeSession>();
    session->delegate = std::move(d);
    return session;
  }
  std::shared_ptr<FakeSession> session;
};

class ScriptedDevice final : public platform::IDCardReaderDevice {
 public:
  bool isConnected() override { return true; }
  platform::ToolkitResult<platform::ToolkitDone> connect() override { return platform::ToolkitDone{}; }
  platform::ToolkitResult<platform::ToolkitDone> setNfcAuthenticationParameters(const std::string& number,
                                                                                const std::string& birth,
                                                                                const std::string& expiry) override {
    // The three values are joined so that one comparison checks their order as well as their
    // format.
    access = number + "/" + birth + "/" + expiry;
    return platform::ToolkitDone{};
  }
  platform::ToolkitResult<std::shared_ptr<platform::CardPublicData>> readPublicData(const std::string& id) override {
    // Recorded before the scripted failure is returned, so an empty requestId means the read was
    // never reached, not that it failed.
    requestId = id;
    if (readFailure) return *readFailure;
    return data;
  }
  std::optional<ToolkitError> readFailure;
  // Shared with the reader, so a test fills in the card through this pointer before the read
  // starts.
  std::shared_ptr<platform::CardPublicData> data = std::make_shared<platform::CardPublicData>();
  std::string access, requestId;
};

// One object plays both the toolkit and the instance it creates, so everything the reader passes
// in can be inspected in one place.
class ScriptedToolkit final : public platform::IDCardToolkit, public platform::IDCardToolkitInstance {
 public:
  std::optional<platform::ToolkitResult<std::shared_ptr<platform::IDCardToolkitInstance>>> create(
      bool, const std::string& params) override {
    configParams = params;
    // This shared pointer points at the instance base of this object but shares ownership with
    // self. If self were not set first, the pointer would own nothing and could outlive the
    // toolkit.
    return platform::ToolkitResult<std::shared_ptr<platform::IDCardToolkitInstance>>(
        std::shared_ptr<platform::IDCardToolkitInstance>(self.lock(), this));
  }
  platform::ToolkitResult<std::vector<std::string>> listReaders() override { return std::vector<std::string>{"nfc"}; }
  platform::ToolkitResult<platform::ToolkitDone> setNfcTag(platform::NfcTagSession&, const platform::NfcTag&) override {
    return platform::ToolkitDone{};
  }
  platform::ToolkitResult<std::shared_ptr<platform::IDCardReaderDevice>> getReaderWithEmiratesId() override {
    return std::shared_ptr<platform::IDCardReaderDevice>(device);
  }
  // Weak because a strong pointer to itself would keep the toolkit from ever being destroyed.
  std::weak_ptr<ScriptedToolkit> self;
  std::shared_ptr<ScriptedDevice> device = std::make_shared<ScriptedDevice>();
  // Stays empty until create is called, which lets a test prove that the toolkit was not started.
  std::string configParams;
};

class ICAIDCardReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    toolkit->self = toolkit;
    t.env->idCardToolkit = toolkit;
    t.env->nfcTagReader = tags;
  }

  // Brings a reader to the point where it waits for a card: access data set, toolkit initialized,
  // read requested. The caller must hold the returned pointer, because the session keeps its
  // delegate only weakly.
  std::shared_ptr<ICAIDCardReader> preparedReader() {
    auto reader = std::make_shared<ICAIDCardReader>(t.env);
    auto document = std::make_shared<ElectronicResult>();
    document->documentNumber = "784198012345671";
    // The reader later hands these dates to the device as yyMMdd, so 01/02/1980 becomes 800201 and
    // 31/12/2030 becomes 301231.
    document->dateOfBirth = platform::parseDate("01/02/1980", "dd/MM/yyyy");
    document->dateOfExpiry = platform::parseDate("31/12/2030", "dd/MM/yyyy");
    reader->documentResult = document;
    bool ready = false;
    reader->initializeToolkit([&](std::optional<ArdenlumeError> error) { ready = !error; });
    // The completion may be waiting on the loop, and it writes to a local, so the loop runs before
    // ready is checked and goes out of scope.
    t.loop->runUntilIdle();
    EXPECT_TRUE(ready);
    // Outcomes are appended rather than overwritten, so a read that reports twice shows up as a
    // size of two.
    reader->readCardData([this](ICAIDCardReader::CardResult result) { outcomes.push_back(std::move(result)); });
    return reader;
  }

  testing::TestEnvironment t;
  std::shared_ptr<ScriptedToolkit> toolkit = std::make_shared<ScriptedToolkit>();
  std::shared_ptr<FakeTagReader> tags = std::make_shared<FakeTagReader>();
  std::vector<ICAIDCardReader::CardResult> outcomes;
};

TEST_F(ICAIDCardReaderTest, ASecondCreationCopiesNothingAndLogsEachFileAsExisting) {
  (void)std::make_shared<ICAIDCardReader>(t.env);
  for (const auto& name : ICAIDCardReader::configurationFiles()) {
    EXPECT_TRUE(std::filesystem::exists(t.documents / name)) << name;
    // The marker text differs from the packaged file, so a second copy would overwrite it and be
    // noticed below.
    std::ofstream(t.documents / name) << "kept";
  }
  // The capture starts after the first creation, so only the second one's messages are compared,
  // in the order of configurationFiles.
  testing::LogCapture log;
  (void)std::make_shared<ICAIDCardReader>(t.env);
  std::vector<std::string> expected;
  for (const auto& name : ICAIDCardReader::configurationFiles()) expected.push_back(name + " exist in document directory");
  EXPECT_EQ(log.messages(), expected);
  std::ifstream kept(t.documents / "config_ag");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
}

TEST_F(ICAIDCardReaderTest, ConfigurationTextNamesDocumentsForConfigurationAndLogs) {
  auto reader = std::make_shared<ICAIDCardReader>(t.env);
  const std::string d = t.documents.string();
  // The text is compared exactly, including the space before log_directory and the slash that only
  // the log path ends with.
  EXPECT_EQ(reader->toolkitConfigParams(), "config_directory = " + d + "\n log_directory = " + d + "/\n");
}

TEST_F(ICAIDCardReaderTest, TheScreensReaderOnThisPlatformReportsTheToolkitUnavailable) {
  // Replaces the scripted toolkit that SetUp installed.
  t.env->idCardToolkit = std::make_shared<platform::UnavailableIDCardToolkit>();
  auto reader = makeEmiratesIDCardReader(t.env);
  std::vector<ArdenlumeError> errors;
  reader->initializeToolkit([&](std::optional<ArdenlumeError> e) {
    if (e) errors.push_back(*e);
  });
  t.loop->runUntilIdle();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].errorCode(), -12);
  EXPECT_EQ(errors[0].localizedDescription(), "Toolkit Initialization failed");
}

TEST_F(ICAIDCardReaderTest, TheScreensReaderHandsOverTheCardAsAnElectronicResult) {
  toolkit->device->data->idNumber = "784198012345671";
  // The expiry date comes before the birth date in this structure; swapping them would still
  // compile, as both are text.
  toolkit->device->data->nonModifiablePublicData =
      platform::NonModifiablePublicData{"31/12/2030", "01/02/1980", "AHMED,,ALI", "UAE", "M"};
  auto reader = makeEmiratesIDCardReader(t.env);
  auto document = std::make_shared<ElectronicResult>();
  document->documentNumber = "784198012345671";
  document->dateOfBirth = platform::parseDate("01/02/1980", "dd/MM/yyyy");
  document->dateOfExpiry = platform::parseDate("31/12/2030", "dd/MM/yyyy");
  reader->documentResult = document;
  std::vector<ArdenlumeNetworkResult<std::shared_ptr<ElectronicResult>>> cards;
  reader->initializeToolkit([&](std::optional<ArdenlumeError> error) {
    ASSERT_FALSE(error);
    // The read is requested inside the initialization callback, so one run of the loop covers both
    // steps and leaves a session ready for the tag.
    reader->readCardData([&](auto card) { cards.push_back(std::move(card)); });
  });
  t.loop->runUntilIdle();
  tags->session->delegate.lock()->tagReaderSessionDidDetect(*tags->session, {{true, "tag", "04A1", "A000"}});
  t.loop->runUntilIdle();
  ASSERT_EQ(cards.size(), 1u);
  ASSERT_TRUE(cards[0].isSuccess());
  EXPECT_EQ(cards[0].value()->documentNumber, "784198012345671");
  // The name is split at commas, empty parts are dropped and each remaining part is followed by a
  // space, hence the trailing one.
  EXPECT_EQ(cards[0].value()->fullName, "AHMED ALI ");
  EXPECT_EQ(cards[0].value()->nationality, "UAE");
}

TEST_F(ICAIDCardReaderTest, AMissingConfigurationResourceFailsTheToolkitCleanly) {
  // A kit packaged without its last configuration file.
  const auto kit = t.documents / "kit";
  std::filesystem::create_directories(kit);
  for (const auto& name : ICAIDCardReader::configurationFiles()) {
    if (name != "config_ap") std::filesystem::copy_file(testing::resourceDirectory() / name, kit / name);
  }
  // A copy of the environment keeps the changed file system out of the fixture's own, while the
  // loop and the toolkit are still shared through their pointers.
  auto env = std::make_shared<platform::Environment>(*t.env);
  env->files = std::make_shared<platform::LocalFileSystem>(kit, t.documents / "docs");
  auto reader = std::make_shared<ICAIDCardReader>(env);
  std::optional<ArdenlumeError> error;
  // The reader can be constructed although a file could not be copied; the failure surfaces only
  // here, as an initialization error.
  reader->initializeToolkit([&](std::optional<ArdenlumeError> e) { error = e; });
  t.loop->runUntilIdle();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCode(), -12);
  EXPECT_TRUE(std::filesystem::exists(t.documents / "docs" / "config_ag"));
  EXPECT_FALSE(std::filesystem::exists(t.documents / "docs" / "config_ap"));
  EXPECT_EQ(toolkit->configParams, "");  // never asked to start
}

TEST_F(ICAIDCardReaderTest, ASuccessfulReadReportsOnceAlthoughTheReaderEndsItsSession) {
  auto reader = preparedReader();
  tags->session->delegate.lock()->tagReaderSessionDidDetect(*tags->session, {{true, "tag", "04A1", "A000"}});
  t.loop->runUntilIdle();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(outcomes[0].isSuccess());
  EXPECT_EQ(toolkit->device->access, "784198012345671/800201/301231");
  // The request id is 40 random bytes in base64: 14 groups of four characters make 56.
  EXPECT_EQ(toolkit->device->requestId.size(), 56u);
  // The reader ends the session itself, and the fake answers with a cancel that must not become a
  // second outcome.
  EXPECT_EQ(tags->session->invalidated, 1);
  EXPECT_EQ(tags->session->alerts.back(), "Reading Completed!");
  // A later end of the session by the platform reports nothing more.
  tags->session->delegate.lock()->tagReaderSessionDidInvalidate(*tags->session, {true, 201, "timeout", "Timed out"});
  t.loop->runUntilIdle();
  EXPECT_EQ(outcomes.size(), 1u);
}

TEST_F(ICAIDCardReaderTest, AFailedRandomSourceFailsTheReadAsAToolkitFault) {
  class Failing final : public platform::RandomSource {
    // Private here, yet callable, because callers reach it through the RandomSource base.
    std::optional<std::vector<std::uint8_t>> bytes(std::size_t) override { return std::nullopt; }
  };
  t.env->random = std::make_shared<Failing>();
  auto reader = preparedReader();
  tags->session->delegate.lock()->tagReaderSessionDidDetect(*tags->session, {{true, "tag", "04A1", "A000"}});
  t.loop->runUntilIdle();
  ASSERT_EQ(outcomes.size(), 1u);
  ASSERT_FALSE(outcomes[0].isSuccess());
  // The same code as a failed initialization, unlike the -9 that a failing card read gives.
  EXPECT_EQ(outcomes[0].error().errorCode(), -12);
  EXPECT_EQ(toolkit->device->requestId, "");  // the card was never read
  EXPECT_EQ(tags->session->invalidated, 1);
}

TEST_F(ICAIDCardReaderTest, TwoTagsShowTheAlertAndPollAgainAfterHalfASecond) {
  auto reader = preparedReader();
  tags->session->delegate.lock()->tagReaderSessionDidDetect(*tags->session, {{}, {}});
  t.loop->runUntilIdle();
  EXPECT_EQ(tags->session->alerts.back(), "More than 1 tag is detected, please try again");
  // The two steps add up to 0.51 seconds, so they fall on either side of the half-second delay: no
  // restart at 0.49, exactly one after it.
  t.loop->advance(0.49);
  EXPECT_EQ(tags->session->restarts, 0);
  t.loop->advance(0.02);
  EXPECT_EQ(tags->session->restarts, 1);
  // Two tags do not end the read; it stays pending for the next detection.
  EXPECT_TRUE(outcomes.empty());
}

TEST_F(ICAIDCardReaderTest, AFailingCardReadStopsTheProgressAndEndsTheSession) {
  // The first text is the one that reaches the caller as the localized description.
  toolkit->device->readFailure = ToolkitError{"card removed", "ToolkitError(card removed)"};
  auto reader = preparedReader();
  tags->session->delegate.lock()->tagReaderSessionDidDetect(*tags->session, {{true, "tag", "04A1", "A000"}});
  t.loop->runUntilIdle();
  ASSERT_EQ(outcomes.size(), 1u);
  ASSERT_FALSE(outcomes[0].isSuccess());
  EXPECT_EQ(outcomes[0].error().errorCode(), -9);
  EXPECT_EQ(outcomes[0].error().localizedDescription(), "card removed");
  EXPECT_FALSE(reader->isAnimating());
  EXPECT_EQ(tags->session->invalidated, 1);
  // Two virtual seconds without a new alert show that the progress has stopped, not merely that
  // isAnimating says so.
  const auto alerts = tags->session->alerts.size();
  t.loop->advance(2.0);
  EXPECT_EQ(tags->session->alerts.size(), alerts);  // no progress tick after the failure
  EXPECT_EQ(outcomes.size(), 1u);
}

TEST_F(ICAIDCardReaderTest, TheUsersCancelBeforeACardIsOneCancel) {
  auto reader = preparedReader();
  tags->session->delegate.lock()->tagReaderSessionDidInvalidate(*tags->session, {true, 200, "cancel", "cancelled"});
  t.loop->runUntilIdle();
  ASSERT_EQ(outcomes.size(), 1u);
  // The session's cancel code 200 reaches the caller as -1.
  EXPECT_EQ(outcomes[0].error().errorCode(), -1);
}

TEST(CardPublicDataResult, NamesAndDatesOfTheCard) {
  struct Case {
    const char* fullName;
    const char* expiry;
    const char* name;
    bool expiryParsed;
  };
  // The second date is valid but in another layout, and the third has the right layout but names a
  // day that does not exist; both leave the expiry empty without failing the conversion. A name
  // made only of commas gives an empty name, not spaces.
  const Case cases[] = {
      {"AHMED,,ALI", "31/12/2030", "AHMED ALI ", true},
      {"AHMED,ALI", "2030-12-31", "AHMED ALI ", false},
      {",,", "31/02/2030", "", false},
  };
  for (const auto& c : cases) {
    platform::CardPublicData data;
    data.idNumber = "784";
    data.nonModifiablePublicData = platform::NonModifiablePublicData{c.expiry, "01/02/1980", c.fullName, "UAE", "M"};
    auto result = electronicResult(data);
    EXPECT_EQ(result->fullName, c.name) << c.fullName;
    EXPECT_EQ(result->givenNames, c.name) << c.fullName;
    EXPECT_EQ(result->dateOfExpiry.has_value(), c.expiryParsed) << c.expiry;
    if (c.expiryParsed) {
      EXPECT_EQ(platform::formatDate(*result->dateOfExpiry, "yyyy-MM-dd"), "2030-12-31");
    }
  }
}

TEST(SecureKey, FortyRandomBytesAsBase64AndNothingWhenTheSourceFails) {
  testing::SeededRandom random(7);
  const std::string first = generateSecureKey(random);
  EXPECT_EQ(first.size(), 56u);
  // 40 bytes are 13 groups of three with one byte over, and a single leftover byte is padded with
  // two equals signs.
  EXPECT_EQ(first.substr(54), "==");
  // The seeded source moves on with each call, so a repeated key would mean the bytes were not
  // drawn afresh.
  EXPECT_NE(generateSecureKey(random), first);
  class Failing final : public platform::RandomSource {
    std::optional<std::vector<std::uint8_t>> bytes(std::size_t) override { return std::nullopt; }
  } failing;
  EXPECT_EQ(generateSecureKey(failing), "");
}

}  // namespace
}  // namespace ardenlume
