/*
 * A small value that holds one step of a chip read: its kind and whatever that kind needs, be it a
 * percentage, a data group or an error. The constructor is private, so steps are built through the
 * named factories, which fill in the fields that belong to the kind. The text is made only when
 * description() is called.
 */
#pragma once
// The steps of a chip read as the NFC sheet shows them.

#include <optional>
#include <string>

#include "passport/chip_reader_error.hpp"
#include "passport/data_group_id.hpp"

namespace ardenlume {

class NFCViewDisplayMessage {
 public:
  enum class Kind { authenticatingWithPassport, readingDataGroupProgress, error, requestPresentPassport, successfulRead };

  static NFCViewDisplayMessage authenticatingWithPassport(int progress) { return {Kind::authenticatingWithPassport, progress}; }
  static NFCViewDisplayMessage readingDataGroupProgress(DataGroupId id, int progress) {
    NFCViewDisplayMessage message{Kind::readingDataGroupProgress, progress};
    message.dataGroup_ = id;
    return message;
  }
  static NFCViewDisplayMessage error(ChipReaderError error) {
    NFCViewDisplayMessage message{Kind::error, 0};
    message.error_ = std::move(error);
    return message;
  }
  static NFCViewDisplayMessage requestPresentPassport() { return {Kind::requestPresentPassport, 0}; }
  static NFCViewDisplayMessage successfulRead() { return {Kind::successfulRead, 0}; }

  [[nodiscard]] Kind kind() const { return kind_; }
  // The sheet text.
  [[nodiscard]] std::string description() const;

 private:
  NFCViewDisplayMessage(Kind kind, int progress) : kind_(kind), progress_(progress) {}

  Kind kind_;
  // A percentage, kept as given because progressBar does the clamping; 0 for kinds without a bar.
  int progress_ = 0;
  DataGroupId dataGroup_ = DataGroupId::Unknown;
  // Filled by error() alone.
  std::optional<ChipReaderError> error_;
};

// Five circles, one green per full 20 percent (out-of-range values clamped).
[[nodiscard]] std::string progressBar(int percent);

}  // namespace ardenlume
