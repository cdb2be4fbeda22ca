/*
 * Sends commands to the chip, wrapped by secure messaging when a session is set, and reads whole
 * files over them. readFile selects a file, lets readFirstBlock find a block size the chip
 * accepts, takes the total length from the file's own header and fetches the rest in pieces. The
 * block size found stays in the object, so later files start with it.
 */
#include "platform/icao/chip_session.hpp"

#include <algorithm>

#include "passport/ber_reader.hpp"

namespace ardenlume::icao {

// 6F00 is a general failure, but it is counted here so that such a chip gets another try with a
// smaller block.
bool isWrongLength(const ResponseApdu& response) {
  return response.sw() == 0x6700 || response.sw1 == 0x6C || response.sw() == 0x6F00 || response.sw() == 0x6881;
}

ChipResult<ResponseApdu> ChipSession::send(const CommandApdu& command) {
  const Bytes encoded = messaging_ ? messaging_->protect(command) : command.encode();
  // Counted before sending, so failed transmissions are included; bytesExchanged grows only when
  // an answer came.
  ++commandsSent;
  auto answer = channel_.transmit(encoded);
  if (!answer) return answer.error();
  bytesExchanged += encoded.size() + answer->size();
  if (messaging_) return messaging_->unprotect(*answer);
  return ResponseApdu::decode(*answer);
}

std::optional<ChipReaderError> ChipSession::selectApplication() {
  auto answer = send(CommandApdu{0x00, 0xA4, 0x04, 0x0C, kEmrtdApplication, std::nullopt, false});
  if (!answer) return answer.error();
  if (!answer->ok()) return responseError(*answer);
  return std::nullopt;
}

std::optional<ChipReaderError> ChipSession::selectFile(std::uint16_t fid) {
  const Bytes id{static_cast<std::uint8_t>(fid >> 8), static_cast<std::uint8_t>(fid)};
  auto answer = send(CommandApdu{0x00, 0xA4, 0x02, 0x0C, id, std::nullopt, false});
  if (!answer) return answer.error();
  if (!answer->ok()) return responseError(*answer);
  return std::nullopt;
}

ChipResult<ResponseApdu> ChipSession::readBinary(std::size_t offset, std::size_t length) {
  // The offset travels in P1 and P2, 0x0180 as 01 and 80. The top bit of P1 has another meaning in
  // READ BINARY, so 0x7FFF is the highest offset.
  if (offset > 0x7FFF) return ChipReaderError::of(ChipReaderErrorKind::invalidResponse, "file larger than 32 KB");
  CommandApdu command{0x00, 0xB0, static_cast<std::uint8_t>(offset >> 8), static_cast<std::uint8_t>(offset), {}, length,
                      false};
  return send(command);
}

// Wrong-length answers, plain or protected, and answers that do not unwrap
// step the block size down; anything else is the file's real outcome.
ChipResult<ResponseApdu> ChipSession::readFirstBlock() {
  while (true) {
    auto answer = readBinary(0, blockSize());
    const bool tooLarge = answer ? isWrongLength(*answer)
                                 : answer.error().kind == ChipReaderErrorKind::invalidResponse ||
                                       answer.error().kind == ChipReaderErrorKind::unexpectedError;
    // A lost card or a cancelled read is returned at once. Once a size has worked it is not
    // lowered again, and the last size's answer is returned whatever it is, so the loop ends after
    // at most four reads.
    if (!tooLarge || blockSettled_ || blockStep_ + 1 == std::size(kBlockSizes)) {
      // 6282 means the file ended before the requested length, which still proves the size was
      // accepted.
      if (answer && (answer->ok() || answer->sw() == 0x6282)) blockSettled_ = true;
      return answer;
    }
    ++blockStep_;
  }
}

ChipResult<Bytes> ChipSession::readFile(std::uint16_t fid, const std::function<void(int)>& progress) {
  if (auto error = selectFile(fid)) return *error;
  auto first = readFirstBlock();
  if (!first) return first.error();
  if (!first->ok() && first->sw() != 0x6282) return responseError(*first);
  Bytes content = first->data;
  // The outer tag and length tell the file's size.
  std::size_t total = 0;
  {
    // For 77 82 07 3A the length byte 82 announces two more bytes, 0x073A = 1850, and with the 4
    // header bytes the total is 1854. A tag whose low five bits are all set takes a second byte.
    std::size_t at = 1;
    if (content.size() < 2) return ChipReaderError::of(ChipReaderErrorKind::invalidResponse, "empty file");
    if ((content[0] & 0x1F) == 0x1F) ++at;
    if (at >= content.size()) return ChipReaderError::of(ChipReaderErrorKind::invalidResponse, "short file header");
    std::size_t length = content[at++];
    if (length & 0x80) {
      const std::size_t count = length & 0x7F;
      if (count == 0 || count > 3 || at + count > content.size()) {
        return ChipReaderError::of(ChipReaderErrorKind::undecodableLength);
      }
      length = 0;
      for (std::size_t i = 0; i < count; ++i) length = length << 8 | content[at++];
    }
    total = at + length;
  }
  if (content.size() > total) content.resize(total);
  while (content.size() < total) {
    if (progress) progress(static_cast<int>(content.size() * 100 / total));
    // Asks for no more than is left: with 256-byte blocks a 1854-byte file ends with a read of 62.
    auto next = readBinary(content.size(), std::min(blockSize(), total - content.size()));
    if (!next) return next.error();
    if (!next->ok() && next->sw() != 0x6282) return responseError(*next);
    // Without this check an empty but successful answer would repeat the same read forever.
    if (next->data.empty()) return ChipReaderError::of(ChipReaderErrorKind::invalidResponse, "file ended early");
    content.insert(content.end(), next->data.begin(), next->data.end());
  }
  if (content.size() > total) content.resize(total);
  if (progress) progress(100);
  return content;
}

}  // namespace ardenlume::icao
