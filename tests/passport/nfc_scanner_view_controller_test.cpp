/*
 * The tests present the chip reading screen on a virtual clock and check which reader it starts,
 * what it reports and when. A scan result goes in through ChipScreenHarness, presenting the screen
 * starts the read, and the scripted chip reader or scripted Emirates reader answers it. The
 * outcome comes back through a recording delegate that stamps it with virtual time, so delays can
 * be checked exactly. The harness sets the screen's properties before presenting it, because the
 * read begins during presentation.
 */
#include "passport/nfc_scanner_view_controller.hpp"

#include <gtest/gtest.h>

#include "extensions/instantiate.hpp"
#include "passport/passport_scanner_storyboard.hpp"
#include "passport_flow_fixture.hpp"

namespace ardenlume {
namespace {

// Keeps the outcomes in arrival order. The dispatcher is shared with the harness, so the recorded
// times and the test's own clock readings come from the same source.
class RecordingChipDelegate final : public NFCScannerControllerDelegate {
 public:
  explicit RecordingChipDelegate(std::shared_ptr<platform::VirtualDispatcher> loop) : loop_(std::move(loop)) {}
  void didReadElectronicResult(NFCScannerControllerType&, std::shared_ptr<ElectronicResult> result) override {
    results.push_back({loop_->elapsed(), result, std::nullopt});
  }
  void didFailWithError(NFCScannerControllerType&, ArdenlumeError error) override {
    results.push_back({loop_->elapsed(), nullptr, error});
  }
  // One callback. A success leaves `error` empty and a failure leaves `result` null, so tests
  // check which one is set before dereferencing it.
  struct Outcome {
    double at;
    std::shared_ptr<ElectronicResult> result;
    std::optional<ArdenlumeError> error;
  };
  std::vector<Outcome> results;

 private:
  std::shared_ptr<platform::VirtualDispatcher> loop_;
};

// Records what the screen asks of the Emirates reader and answers as told.
class ScriptedEmiratesReader final : public EmiratesIDCardReading {
 public:
  // Completes inside the call and without an error, so the screen can go on to readCardData with
  // no clock movement.
  void initializeToolkit(std::function<void(std::optional<ArdenlumeError>)> completion) override {
    ++initializations;
    completion(std::nullopt);
  }
  void readCardData(
      std::function<void(ArdenlumeNetworkResult<std::shared_ptr<ElectronicResult>>)> completion) override {
    // The result is blank on purpose: whatever document type or state the delegate later sees was
    // filled in by the screen.
    completion(ArdenlumeNetworkResult<std::shared_ptr<ElectronicResult>>::success(std::make_shared<ElectronicResult>()));
  }
  int initializations = 0;
};

// FlowHarness is the base so that `t` exists before the default initializer of `receiver` uses
// t.loop.
struct ChipScreenHarness : testing::FlowHarness {
  std::shared_ptr<NFCScannerViewController> screen;
  std::shared_ptr<RecordingChipDelegate> receiver = std::make_shared<RecordingChipDelegate>(t.loop);
  std::shared_ptr<ScriptedEmiratesReader> emirates = std::make_shared<ScriptedEmiratesReader>();

  explicit ChipScreenHarness(std::shared_ptr<DocumentResultType> document) {
    screen = instantiate<NFCScannerViewController>(passportScannerStoryboard(t.env));
    screen->scanResult = std::move(document);
    screen->scannerDelegate = receiver;
    screen->hmacKey = testing::kFlowKey;
    // The lambda holds its own shared reference to the reader instead of capturing the harness, so
    // the screen can keep it without pointing back here.
    screen->makeEmirateIDReader = [reader = emirates] { return reader; };
    host->present(screen, false);
    // Runs what presentation queued. After the constructor, a read is pending or an immediate
    // failure has already been delivered.
    t.loop->runUntilIdle();
  }
};

// Builds the optical result the screen starts from. Number, birth date and expiry date are the
// three inputs of the chip's MRZ access key, so passing `withExpiry` as false gives a document
// from which no key can be made.
std::shared_ptr<DocumentResultType> document(std::optional<std::string> type, std::optional<std::string> state,
                                             bool withExpiry = true) {
  auto result = std::make_shared<OpticalResult>();
  result->documentType = std::move(type);
  result->issuingState = std::move(state);
  result->documentNumber = "L898902C3";
  result->dateOfBirth = Date{std::chrono::seconds{150'768'000}};  // 1974-10-12
  if (withExpiry) result->dateOfExpiry = Date{std::chrono::seconds{1'334'448'000}};
  return result;
}

// The type and the state decide together. "ID" with "fra" reads with PACE while "P" with "FRA"
// does not, and "ID" with "are" goes to the Emirates reader while "P" with "ARE" takes the
// ordinary chip read. The last two rows show that the error for a missing key depends on the route
// already chosen: -4 for a plain read, -8 for a PACE read.
TEST(NFCScannerViewControllerTest, RoutesByDocumentCodeAndIssuingState) {
  enum class Read { bac, pace, emirates, none };
  struct Case {
    const char* name;
    std::shared_ptr<DocumentResultType> document;
    Read read;
    // Set just for the rows that must fail during presentation, before a reader is involved.
    std::optional<std::int64_t> failureAtOnce;
  };
  const std::vector<Case> cases = {
      {"French passport", document("P", "FRA"), Read::bac, std::nullopt},
      {"French card", document("ID", "fra"), Read::pace, std::nullopt},
      {"Emirates card", document("ID", "are"), Read::emirates, std::nullopt},
      {"Emirates passport", document("P", "ARE"), Read::bac, std::nullopt},
      {"other card", document("ID", "DEU"), Read::bac, std::nullopt},
      {"no result", nullptr, Read::none, -4},
      {"no key, plain read", document("P", "DEU", false), Read::none, -4},
      {"no key, PACE read", document("ID", "FRA", false), Read::none, -8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChipScreenHarness h(c.document);
    // Both bac and pace go through the same chip reader and differ in options, so either one
    // counts as a single read.
    EXPECT_EQ(h.chip->reads().size(), c.read == Read::bac || c.read == Read::pace ? 1u : 0u);
    EXPECT_EQ(h.emirates->initializations, c.read == Read::emirates ? 1 : 0);
    if (c.read == Read::bac || c.read == Read::pace) {
      const auto& options = h.chip->reads()[0].options;
      // The two flags move in opposite directions: a plain read skips PACE and leaves the OpenSSL
      // signature check off, a PACE read does the reverse.
      EXPECT_EQ(options.skipPACE, c.read == Read::bac);
      EXPECT_EQ(options.passiveAuthenticationUsingOpenSSL, c.read == Read::pace);
      EXPECT_EQ(options.accessKeyKind, platform::ChipAccessKeyKind::mrzKey);
      EXPECT_TRUE(options.skipSecureElements);
      EXPECT_FALSE(options.skipCA);
      EXPECT_TRUE(options.dataGroups.empty());
      // Asserted rather than expected, because the next lines call the handler.
      ASSERT_TRUE(options.displayMessageHandler);
      EXPECT_EQ(options.displayMessageHandler(NFCViewDisplayMessage::requestPresentPassport()), "");
      EXPECT_EQ(options.displayMessageHandler(NFCViewDisplayMessage::successfulRead()), std::nullopt);
    }
    if (c.failureAtOnce) {
      ASSERT_EQ(h.receiver->results.size(), 1u);
      EXPECT_EQ(h.receiver->results[0].error->errorCode(), *c.failureAtOnce);
      // Zero virtual time: these failures do not go through the 0.3 second delay that reader
      // errors get.
      EXPECT_EQ(h.receiver->results[0].at, 0.0);
    }
    if (c.read == Read::emirates) {
      ASSERT_EQ(h.receiver->results.size(), 1u);
      ASSERT_TRUE(h.receiver->results[0].result);
      // The scripted reader set neither field, so both values must have been copied from the
      // optical result, with "are" still in lower case.
      EXPECT_EQ(h.receiver->results[0].result->documentType, "ID");
      EXPECT_EQ(h.receiver->results[0].result->issuingState, "are");
    }
  }
}

// A failed read is reported 0.3 seconds after it fails, not at once. The row without a kind covers
// a failure that happens before the reader is asked, and it must be delayed in the same way.
TEST(NFCScannerViewControllerTest, ReaderErrorsArriveExactlyAfterThreeTenths) {
  struct Case {
    std::optional<ChipReaderErrorKind> kind;  // nothing: no master list in the kit
    std::int64_t code;
  };
  const std::vector<Case> cases = {
      {ChipReaderErrorKind::userCanceled, -1},
      {ChipReaderErrorKind::connectionError, -5},
      {ChipReaderErrorKind::authenticationFailed, -5},
      {std::nullopt, -5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    testing::TestEnvironment emptyKit;
    std::optional<ChipScreenHarness> h;
    if (!c.kind) {
      // A kit packaged without its master list.
      std::filesystem::create_directories(emptyKit.documents / "kit");
      // Presenting without a document fails at once and starts no read. That leaves time to swap
      // the file system before the real attempt, which startReading then begins by hand.
      h.emplace(nullptr);
      h->t.env->files = std::make_shared<platform::LocalFileSystem>(emptyKit.documents / "kit", emptyKit.documents);
      // Drops the failure recorded while presenting, so the counts below belong to the second
      // attempt.
      h->receiver->results.clear();
      h->screen->scanResult = document("P", "UTO");
      h->screen->startReading();
      EXPECT_EQ(h->chip->reads().size(), 0u);
    } else {
      h.emplace(document("P", "UTO"));
      h->chip->fail(h->chip->next(), *c.kind);
    }
    const double failedAt = h->t.loop->elapsed();
    // Stops one millisecond short of the deadline and then steps onto it, which pins the delay
    // from both sides: 0.299 gives nothing, 0.299 + 0.001 gives one result.
    h->t.loop->advance(0.299);
    EXPECT_TRUE(h->receiver->results.empty());
    h->t.loop->advance(0.001);
    ASSERT_EQ(h->receiver->results.size(), 1u);
    EXPECT_EQ(h->receiver->results[0].error->errorCode(), c.code);
    EXPECT_DOUBLE_EQ(h->receiver->results[0].at - failedAt, 0.3);
  }
}

// Guards against a pending read keeping the screen alive. Dismissing ends the host's hold and the
// loop drains what was queued, so the harness should own the last reference when it is reset. If a
// reader callback held a strong one, `weak` would not expire.
TEST(NFCScannerViewControllerTest, ReleasedScreenStopsItsReadAndReportsNothing) {
  auto h = std::make_unique<ChipScreenHarness>(document("P", "UTO"));
  ASSERT_TRUE(h->chip->hasPending());
  h->host->dismiss(false);
  h->t.loop->runUntilIdle();
  std::weak_ptr<NFCScannerViewController> weak = h->screen;
  h->screen.reset();
  EXPECT_TRUE(weak.expired());
  // Destroying the screen has to cancel the read, and that cancellation must not come back to the
  // delegate as an error.
  EXPECT_TRUE(h->chip->reads()[0].cancelled);
  EXPECT_TRUE(h->receiver->results.empty());
}

}  // namespace
}  // namespace ardenlume
