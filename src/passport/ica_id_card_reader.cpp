/*
 * Reads an Emirates ID card through an outside toolkit and turns its public data into an
 * electronic result. The constructor installs the toolkit's configuration files, initializeToolkit
 * creates the toolkit, and readCardData opens a tag session whose detection callback starts the
 * read. Blocking toolkit calls run on one serial background queue, while reader state changes in
 * tasks posted to the main loop. Success, failure and session invalidation all end in complete, so
 * whichever comes first decides the outcome. The reader must be owned by a shared_ptr, because the
 * callbacks reach it through weak_from_this.
 */
#include "passport/ica_id_card_reader.hpp"

#include <filesystem>
#include <system_error>

#include "ardenlume/log_level.hpp"
#include "ardenlume/platform/image.hpp"
#include "logging/log.hpp"
#include "passport/nfc_view_display_message.hpp"
#include "platform/date_format.hpp"

namespace ardenlume {
namespace {

// A copy, so that a check on a temporary result cannot leave a dangling error.
template <typename T>
std::optional<platform::ToolkitError> failure(const platform::ToolkitResult<T>& result) {
  if (const auto* error = std::get_if<platform::ToolkitError>(&result)) return *error;
  return std::nullopt;
}

// Quotes the names for the log: A and B give ["A", "B"], and an empty list gives [].
std::string describe(const std::vector<std::string>& readers) {
  std::string list;
  for (const auto& name : readers) list += (list.empty() ? "\"" : ", \"") + name + "\"";
  return "[" + list + "]";
}

}  // namespace

const std::vector<std::string>& ICAIDCardReader::configurationFiles() {
  static const std::vector<std::string> files = {"config_li", "config_lv_qa", "config_pg", "config_tk_qa",
                                                 "config_vg_qa", "config_ag",    "config_ap"};
  return files;
}

// Uses the environment's dispatcher and file system without a check, so both must be set before a
// reader is made.
ICAIDCardReader::ICAIDCardReader(std::shared_ptr<platform::Environment> environment)
    : env_(std::move(environment)), background_(env_->dispatcher->makeSerialQueue("toolkit")) {
  for (const auto& name : configurationFiles()) copyConfigurationFile(name, name);
}

void ICAIDCardReader::copyConfigurationFile(const std::string& resource, const std::string& fileName) {
  const platform::FileSystem& files = *env_->files;
  const std::filesystem::path destination = files.documentsDirectory() / fileName;
  // A file already in place is kept with whatever contents it has, and does not count as missing.
  if (files.fileExists(destination)) {
    Log::verbose(fileName + " exist in document directory");
    return;
  }
  Log::verbose(fileName + " created");
  // A resource missing from the kit is a packaging fault: the toolkit is then
  // never prepared, so the read fails cleanly instead of on the card.
  auto contents = files.readFile(files.resourceDirectory() / resource);
  if (!contents) {
    configurationMissing_ = true;
    Log::verbose(fileName + " not created  " + "no resource " + resource + " in the kit");
    return;
  }
  if (!files.writeFile(destination, *contents)) {
    // A failed write counts like a missing resource: the flag makes initializeToolkit pass a null
    // factory and report errorToolKit.
    configurationMissing_ = true;
    Log::verbose(fileName + " not created  " + "cannot write " + destination.string());
  }
}

// Builds the toolkit's settings text. With a documents directory of /data, the configuration
// directory is /data and the log directory is /data/.
std::string ICAIDCardReader::toolkitConfigParams() const {
  const std::string documents = env_->files->documentsDirectory().string();
  return "config_directory = " + documents + "\n log_directory = " + documents + "/\n";
}

void ICAIDCardReader::initializeToolkit(std::function<void(std::optional<ArdenlumeError>)> completion) {
  // Everything the background step needs is taken here, so that it touches
  // no reader state; the reader only learns the toolkit back on the main loop.
  std::weak_ptr<ICAIDCardReader> weakSelf = weak_from_this();
  auto dispatcher = env_->dispatcher;
  auto factory = configurationMissing_ ? nullptr : env_->idCardToolkit;
  background_->async([weakSelf, dispatcher, factory, params = toolkitConfigParams(),
                      completion = std::move(completion)] {
    // These helpers capture by reference because they are called only while this task runs. The
    // tasks they post capture by value, since those run after this frame has gone.
    auto toMain = [&](std::function<void()> task) { dispatcher->post(std::move(task)); };
    auto unavailable = [&] { toMain([completion] { completion(ArdenlumeError::errorToolKit()); }); };
    if (weakSelf.expired() || !factory) return unavailable();
    Log::log(LogLevel::debug, [&] { return "ConfigParams: " + params; });
    auto created = factory->create(true, params);
    if (!created) {
      Log::error("Tool Kit Initialization failed reason: the ID-card toolkit is not available on this platform");
      return unavailable();
    }
    auto fail = [&](const platform::ToolkitError& error) {
      toMain([completion, error] {
        Log::error("Tool Kit Initialization failed reason: " + error.description);
        completion(ArdenlumeError::message(error.localizedDescription));
      });
    };
    if (auto error = failure(*created)) return fail(*error);
    // std::get<0> throws when the variant holds the error, so the failure check has to come first,
    // here and for the readers below.
    auto toolkit = std::get<0>(*created);
    auto readers = toolkit->listReaders();
    if (auto error = failure(readers)) return fail(*error);
    Log::log(LogLevel::debug, [&] { return "List of available readers: " + describe(std::get<0>(readers)); });
    toMain([weakSelf, toolkit, completion] {
      auto self = weakSelf.lock();
      // The reader may have been destroyed while the toolkit was being created; the caller still
      // gets its completion, as an error.
      if (!self) return completion(ArdenlumeError::errorToolKit());
      self->toolkit_ = toolkit;
      completion(std::nullopt);
    });
  });
}

void ICAIDCardReader::readCardData(std::function<void(CardResult)> completion) {
  // Stored before the availability check, because complete delivers even that early failure
  // through this member.
  completionHandler_ = std::move(completion);
  if (!env_->nfcTagReader || !env_->nfcTagReader->readingAvailable()) {
    return complete(CardResult::failure(ArdenlumeError::nfcNotAvailable()));
  }
  readerSession_ = env_->nfcTagReader->makeSession(weak_from_this());
  readerSession_->setAlertMessage("");
  readerSession_->begin();
}

// One read, one outcome: the completion is dropped once it has run.
void ICAIDCardReader::complete(CardResult result) {
  // The member is emptied before the handler runs, so a handler that starts another read does not
  // have its new completion erased.
  if (auto handler = std::exchange(completionHandler_, nullptr)) handler(std::move(result));
}

void ICAIDCardReader::endSession() {
  // Set before invalidate, so that the invalidation callback already knows the reader itself ended
  // the session and does not report a user cancel.
  shouldNotReportNextReaderSessionInvalidationErrorUserCanceled_ = true;
  if (readerSession_) readerSession_->invalidate();
}

// Keeps the session open and the completion pending, shows the reason, and looks for tags again
// after half a second. The user can correct the problem without a new read.
void ICAIDCardReader::restartPollingLater(const std::string& alert) {
  if (readerSession_) readerSession_->setAlertMessage(alert);
  std::weak_ptr<ICAIDCardReader> weakSelf = weak_from_this();
  restartPolling_ = env_->dispatcher->postAfter(0.5, [weakSelf] {
    if (auto self = weakSelf.lock(); self && self->readerSession_) self->readerSession_->restartPolling();
  });
}

void ICAIDCardReader::tagReaderSessionDidBecomeActive(platform::NfcTagSession&) {
  std::weak_ptr<ICAIDCardReader> weakSelf = weak_from_this();
  env_->dispatcher->post([weakSelf] {
    auto self = weakSelf.lock();
    // A session without a toolkit could never read a card, so it is closed as soon as it becomes
    // active. The check runs on the main loop, where toolkit_ is set.
    if (!self || self->toolkit_) return;
    self->endSession();
    self->complete(CardResult::failure(ArdenlumeError::errorToolKit()));
  });
}

void ICAIDCardReader::tagReaderSessionDidDetect(platform::NfcTagSession&, const std::vector<platform::NfcTag>& tags) {
  std::weak_ptr<ICAIDCardReader> weakSelf = weak_from_this();
  env_->dispatcher->post([weakSelf, tags] {
    auto self = weakSelf.lock();
    if (!self) return;
    const auto& document = self->documentResult;
    // The number and both dates are needed to open the card. They are checked before the tags
    // because no other tag could make up for missing access data, so the read ends here instead of
    // polling again.
    if (!document || !document->documentNumber || !document->dateOfBirth || !document->dateOfExpiry) {
      self->endSession();
      return self->complete(CardResult::failure(
          ArdenlumeError::initializationFailed(InitializationFailureReason::noDocumentResult())));
    }
    // With several tags it is unclear which one is the card, so the user is asked to try again. An
    // empty list is ignored and the session goes on.
    if (tags.size() > 1) return self->restartPollingLater("More than 1 tag is detected, please try again");
    if (tags.empty()) return;
    const platform::NfcTag& tag = tags.front();
    Log::debug("firstTag " + tag.description);
    if (!tag.iso7816) {
      return self->restartPollingLater("A tag that is not iso7816 is detected, please try again with tag iso7816.");
    }
    Log::debug("iso7816Tag identifier " + tag.identifier);
    Log::debug("iso7816Tag initialSelectedAID " + tag.initialSelectedAID);
    if (!self->toolkit_) {
      Log::debug("No toolkit instance is available");
      self->endSession();
      return self->complete(CardResult::failure(ArdenlumeError::errorToolKit()));
    }
    const std::string requestId = generateSecureKey(*self->env_->random);
    if (requestId.empty()) {
      // Without a random source there is no request identifier to read with.
      self->endSession();
      return self->complete(CardResult::failure(ArdenlumeError::errorToolKit()));
    }
    // Dates go to the card as six digits with the year first: 7 March 1990 becomes 900307.
    self->readCardOnTag(tag, *document->documentNumber, platform::formatDate(*document->dateOfBirth, "yyMMdd"),
                        platform::formatDate(*document->dateOfExpiry, "yyMMdd"), requestId);
  });
}

// Runs the toolkit's blocking calls off the main loop. The order matters: the tag is handed over
// first, then the reader holding the card is found and connected, then the access data is set, and
// only then is the data read. The first error ends the sequence and goes to failReading.
void ICAIDCardReader::readCardOnTag(platform::NfcTag tag, std::string number, std::string birth, std::string expiry,
                                    std::string requestId) {
  std::weak_ptr<ICAIDCardReader> weakSelf = weak_from_this();
  auto toolkit = toolkit_;
  auto session = readerSession_;
  auto dispatcher = env_->dispatcher;
  // The needed members were copied to locals above, so this captures those copies and not the
  // reader itself, which may be destroyed during the read.
  background_->async([=] {
    if (weakSelf.expired()) return;
    auto fail = [&](const platform::ToolkitError& error) {
      dispatcher->post([weakSelf, error] {
        if (auto self = weakSelf.lock()) self->failReading(error);
      });
    };
    if (auto error = failure(toolkit->setNfcTag(*session, tag))) return fail(*error);
    auto readers = toolkit->listReaders();
    if (auto error = failure(readers)) return fail(*error);
    Log::log(LogLevel::debug, [&] { return "List of available readers: " + describe(std::get<0>(readers)); });
    auto device = toolkit->getReaderWithEmiratesId();
    if (auto error = failure(device)) return fail(*error);
    auto reader = std::get<0>(device);
    if (!reader->isConnected()) {
      if (auto error = failure(reader->connect())) return fail(*error);
    }
    if (auto error = failure(reader->setNfcAuthenticationParameters(number, birth, expiry))) return fail(*error);
    // Posted before the read so that the main loop can animate the progress while readPublicData
    // holds this queue.
    dispatcher->post([weakSelf, reader] {
      if (auto self = weakSelf.lock()) {
        self->cardreader_ = reader;
        self->setAnimating(true);
      }
    });
    auto data = reader->readPublicData(requestId);
    if (auto error = failure(data)) return fail(*error);
    dispatcher->post([weakSelf, data = std::get<0>(data)] {
      if (auto self = weakSelf.lock()) self->finishReading(data);
    });
  });
}

void ICAIDCardReader::finishReading(std::shared_ptr<platform::CardPublicData> data) {
  // The data is kept in the reader as well as passed to the completion, so both share one object.
  cardPublicData_ = data;
  complete(CardResult::success(std::move(data)));
  // Animation stops before the final message is set, otherwise a later tick would replace it with
  // the progress text.
  setAnimating(false);
  if (readerSession_) readerSession_->setAlertMessage("Reading Completed!");
  endSession();
}

void ICAIDCardReader::failReading(const platform::ToolkitError& error) {
  setAnimating(false);
  // The session is ended with the flag set, so its own invalidation is not taken for a user cancel
  // and the toolkit's message is what the caller receives.
  endSession();
  complete(CardResult::failure(ArdenlumeError::message(error.localizedDescription)));
}

void ICAIDCardReader::tagReaderSessionDidInvalidate(platform::NfcTagSession&, const platform::NfcSessionError& error) {
  std::weak_ptr<ICAIDCardReader> weakSelf = weak_from_this();
  env_->dispatcher->post([weakSelf, error] {
    auto self = weakSelf.lock();
    if (!self) return;
    // Code 200 is treated as a user cancel below, but with the flag set it is the echo of
    // endSession. It is swallowed once and the flag is cleared, so that a later real cancel is
    // reported.
    if (error.readerError && error.code == 200 && self->shouldNotReportNextReaderSessionInvalidationErrorUserCanceled_) {
      self->shouldNotReportNextReaderSessionInvalidationErrorUserCanceled_ = false;
      return;
    }
    std::optional<ArdenlumeError> outcome;
    if (error.readerError) {
      Log::error("tagReaderSession:didInvalidateWithError - Got NFCReaderError - " + error.description);
      if (error.code == 200) {
        Log::error("     - User cancelled session");
        outcome = ArdenlumeError::canceled();
      } else {
        Log::error("     - some other error - " + error.description);
        outcome = ArdenlumeError::message(error.localizedDescription);
      }
    } else {
      outcome = ArdenlumeError::errorReadingNFC();
      Log::error("tagReaderSession:didInvalidateWithError - Received error - " + outcome->localizedDescription());
    }
    // Has no effect when the read has already completed, because complete then finds no handler.
    self->complete(CardResult::failure(*outcome));
  });
}

// Turning the animation on shows the first step at once and schedules the next. Turning it off
// leaves the pending tick in place; that tick sees isAnimating_ as false and schedules no more.
void ICAIDCardReader::setAnimating(bool animating) {
  isAnimating_ = animating;
  if (!animating) return;
  advanceProgress();
  std::weak_ptr<ICAIDCardReader> weakSelf = weak_from_this();
  progressTick_ = env_->dispatcher->postAfter(0.5, [weakSelf] {
    if (auto self = weakSelf.lock()) self->animateProgress();
  });
}

// Moves the bar one step, 20 percent each, so three full steps show 60. After kMax it starts again
// at zero, since the real progress of the read is not known here.
void ICAIDCardReader::advanceProgress() {
  if (full_ < kMax) {
    full_ += 1;
    empty_ -= 1;
  } else {
    full_ = 0;
    empty_ = 5;
  }
  showProgress(full_ * 20);
}

void ICAIDCardReader::animateProgress() {
  if (!isAnimating_) return;
  advanceProgress();
  std::weak_ptr<ICAIDCardReader> weakSelf = weak_from_this();
  progressTick_ = env_->dispatcher->postAfter(0.5, [weakSelf] {
    if (auto self = weakSelf.lock()) self->animateProgress();
  });
}

void ICAIDCardReader::showProgress(int percent) {
  if (readerSession_) readerSession_->setAlertMessage("Reading Card Details.....\n\n" + progressBar(percent));
}

// Returns the base64 text of 40 random bytes, or an empty string when the source fails or delivers
// another amount. The caller must treat empty as a failure, as the detection step does.
std::string generateSecureKey(platform::RandomSource& random) {
  auto bytes = random.bytes(40);
  if (!bytes || bytes->size() != 40) return {};
  return platform::base64Encode(*bytes);
}

// Joins the comma-separated parts with spaces and skips empty ones. Each kept part is followed by
// a space, so "A,,B" gives "A B " with a space at the end.
std::string englishFullName(const std::string& fullName) {
  std::string name;
  std::size_t start = 0;
  // Equality is allowed for a name that ends in a comma: start then equals the size, substr gives
  // an empty part and the loop ends.
  while (start <= fullName.size()) {
    const std::size_t comma = fullName.find(',', start);
    const std::string part = fullName.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!part.empty()) name += part + " ";
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return name;
}

std::shared_ptr<ElectronicResult> electronicResult(const platform::CardPublicData& data) {
  auto result = std::make_shared<ElectronicResult>();
  // A photo that cannot be decoded leaves faceImage unset and does not fail the whole result.
  if (auto image = platform::Image::decode(data.cardHolderPhoto)) {
    result->faceImage = std::make_shared<const platform::Image>(std::move(*image));
  }
  result->documentNumber = data.idNumber;
  result->personalNumber = data.cardNumber;
  std::string name;
  // Without this block the dates, nationality and gender stay at their defaults, and both names
  // are set to an empty string.
  if (const auto& fixed = data.nonModifiablePublicData) {
    result->dateOfExpiry = platform::parseDate(fixed->expiryDate, "dd/MM/yyyy");
    result->dateOfBirth = platform::parseDate(fixed->dateOfBirth, "dd/MM/yyyy");
    result->nationality = fixed->nationalityEnglish;
    result->gender = fixed->gender;
    name = englishFullName(fixed->fullNameEnglish);
  }
  // The card's name is not split into given name and surname here, so both fields receive the
  // whole name.
  result->fullName = name;
  result->givenNames = name;
  return result;
}

}  // namespace ardenlume
