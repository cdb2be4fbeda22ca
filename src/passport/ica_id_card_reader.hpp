#pragma once
// Reads an Emirates ID card through the outside ID-card toolkit: the
// toolkit's configuration files are copied into Documents once, the toolkit is
// prepared on a background queue, an NFC tag session finds the card, and the
// toolkit reads its public data with the access data of the printed side
// while the sheet shows a progress bar. One read gives one outcome, on the
// main run loop.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ardenlume/ardenlume_error.hpp"
#include "ardenlume/document_result_type.hpp"
#include "ardenlume/electronic_result.hpp"
#include "ardenlume/platform/environment.hpp"
#include "ardenlume/platform/id_card_toolkit.hpp"
#include "public/ardenlume_network_result.hpp"

namespace ardenlume {

class ICAIDCardReader final : public platform::NfcTagSessionDelegate,
                              public std::enable_shared_from_this<ICAIDCardReader> {
 public:
  using CardResult = ArdenlumeNetworkResult<std::shared_ptr<platform::CardPublicData>>;

  // The seven configuration files, in copying order.
  static const std::vector<std::string>& configurationFiles();

  // Copies the configuration files that Documents lacks.
  explicit ICAIDCardReader(std::shared_ptr<platform::Environment> environment);

  std::shared_ptr<const DocumentResultType> documentResult;

  // Nothing on success.
  void initializeToolkit(std::function<void(std::optional<ArdenlumeError>)> completion);
  void readCardData(std::function<void(CardResult)> completion);
  [[nodiscard]] std::string toolkitConfigParams() const;

  // Session delegate (called on the session's queue; handled on the main loop).
  void tagReaderSessionDidBecomeActive(platform::NfcTagSession& session) override;
  void tagReaderSessionDidDetect(platform::NfcTagSession& session, const std::vector<platform::NfcTag>& tags) override;
  void tagReaderSessionDidInvalidate(platform::NfcTagSession& session, const platform::NfcSessionError& error) override;

  [[nodiscard]] bool isAnimating() const { return isAnimating_; }

 private:
  void copyConfigurationFile(const std::string& resource, const std::string& fileName);
  void complete(CardResult result);
  void endSession();
  void restartPollingLater(const std::string& alert);
  void readCardOnTag(platform::NfcTag tag, std::string number, std::string birth, std::string expiry,
                     std::string requestId);
  void finishReading(std::shared_ptr<platform::CardPublicData> data);
  void failReading(const platform::ToolkitError& error);
  void setAnimating(bool animating);
  void advanceProgress();
  void animateProgress();
  void showProgress(int percent);

  std::shared_ptr<platform::Environment> env_;
  std::shared_ptr<platform::SerialQueue> background_;
  std::shared_ptr<platform::IDCardToolkitInstance> toolkit_;
  std::shared_ptr<platform::IDCardReaderDevice> cardreader_;
  std::shared_ptr<platform::CardPublicData> cardPublicData_;
  std::function<void(CardResult)> completionHandler_;
  std::shared_ptr<platform::NfcTagSession> readerSession_;
  bool configurationMissing_ = false;
  bool shouldNotReportNextReaderSessionInvalidationErrorUserCanceled_ = false;
  bool isAnimating_ = false;
  int empty_ = 5;
  int full_ = 0;
  static constexpr int kMax = 5;
  // The next poll and progress step; released with the reader, they never run.
  platform::CancelablePtr restartPolling_;
  platform::CancelablePtr progressTick_;
};

// 40 secure random bytes as base64 (56 characters); empty when the source fails.
[[nodiscard]] std::string generateSecureKey(platform::RandomSource& random);

// The electronic result of the card's public data.
[[nodiscard]] std::shared_ptr<ElectronicResult> electronicResult(const platform::CardPublicData& data);

// The English full name: every non-empty ","-separated part followed by a blank.
[[nodiscard]] std::string englishFullName(const std::string& fullName);

}  // namespace ardenlume
