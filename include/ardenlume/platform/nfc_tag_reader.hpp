#pragma once
// ISO 14443 tag-reader sessions (the NFC sheet of the Emirates ID read): a
// session polls for tags and reports to its delegate on the session's own
// queue; the app ends it by invalidating it, which the platform answers with
// the user-cancel invalidation (code 200).

#include <memory>
#include <string>
#include <vector>

#include "ardenlume/export.hpp"
namespace ardenlume::platform {

struct ARDENLUME_EXPORT NfcTag {
  bool iso7816 = true;
  std::string description;
  std::string identifier;          // hexadecimal
  std::string initialSelectedAID;  // ISO 7816 tags
};

struct ARDENLUME_EXPORT NfcSessionError {
  bool readerError = true;  // the platform's NFC reader error, else another kind
  int code = 200;           // 200: the user cancelled (or the app invalidated)
  std::string description;
  std::string localizedDescription;
};

class NfcTagSession;

class ARDENLUME_EXPORT NfcTagSessionDelegate {
 public:
  virtual ~NfcTagSessionDelegate() = default;
  virtual void tagReaderSessionDidBecomeActive(NfcTagSession& session) = 0;
  virtual void tagReaderSessionDidDetect(NfcTagSession& session, const std::vector<NfcTag>& tags) = 0;
  virtual void tagReaderSessionDidInvalidate(NfcTagSession& session, const NfcSessionError& error) = 0;
};

class ARDENLUME_EXPORT NfcTagSession {
 public:
  virtual ~NfcTagSession() = default;
  virtual void setAlertMessage(const std::string& message) = 0;
  virtual void begin() = 0;
  virtual void restartPolling() = 0;
  virtual void invalidate() = 0;
};

class ARDENLUME_EXPORT NfcTagReader {
 public:
  virtual ~NfcTagReader() = default;
  [[nodiscard]] virtual bool readingAvailable() const = 0;
  // A session polling for ISO 14443 tags; the delegate is held weakly.
  [[nodiscard]] virtual std::shared_ptr<NfcTagSession> makeSession(std::weak_ptr<NfcTagSessionDelegate> delegate) = 0;
};

}  // namespace ardenlume::platform
