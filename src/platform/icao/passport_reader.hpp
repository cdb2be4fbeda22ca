#pragma once
// Reads a travel document's chip over a card channel: access control (PACE
// when the chip offers it and it is wanted, else BAC), COM, the security
// object and every data group COM lists, chip authentication from DG14 and
// active authentication with DG15's key; then passive authentication. The
// result is the chip model the screens read. Blocking: runs off the main loop.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "passport/master_list.hpp"
#include "passport/nfc_passport_model.hpp"
#include "passport/nfc_view_display_message.hpp"
#include "platform/icao/card_channel.hpp"

namespace ardenlume::icao {

struct PassportReadOptions {
  std::string mrzKey;              // the 24-character access key
  std::vector<DataGroupId> dataGroups;  // empty: every group COM lists
  bool skipSecureElements = true;  // DG3 and DG4 are not read
  bool skipCA = false;
  bool skipPACE = true;
  std::shared_ptr<const MasterList> masterList;
  bool passiveAuthenticationUsesOpenSSL = false;
};

struct PassportReadStatistics {
  std::size_t commands = 0;
  std::size_t bytes = 0;
  std::size_t blockSize = 0;
};

class PassportReader {
 public:
  using MessageSink = std::function<void(const NFCViewDisplayMessage&)>;
  using RandomBytes = std::function<Bytes(std::size_t)>;

  PassportReader(CardChannel& channel, PassportReadOptions options, RandomBytes random, MessageSink messages = {});

  [[nodiscard]] ChipResult<std::shared_ptr<NFCPassportModel>> read();
  [[nodiscard]] const PassportReadStatistics& statistics() const { return statistics_; }

 private:
  struct Impl;
  CardChannel& channel_;
  PassportReadOptions options_;
  RandomBytes random_;
  MessageSink messages_;
  PassportReadStatistics statistics_;
};

// OpenSSL's generator, for production reads.
[[nodiscard]] Bytes secureRandomBytes(std::size_t count);

}  // namespace ardenlume::icao
