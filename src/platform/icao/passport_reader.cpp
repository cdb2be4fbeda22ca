/*
 * Drives one chip read from access control to the finished model. read() builds a fresh Impl,
 * whose run() takes the steps in order; they share the chip session, which carries the current
 * secure messaging keys, and the model, which collects files and check results. A lost connection
 * or a cancel ends the read, while a failed chip authentication is noted in the model and the read
 * goes on under renewed access control. The order matters, because later steps take their input
 * (DG14's key info, DG15's public key) from files stored earlier.
 */
#include "platform/icao/passport_reader.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>

#include "ardenlume/log_level.hpp"
#include "logging/log.hpp"
#include "passport/ber_reader.hpp"
#include "passport/data_group_parser.hpp"
#include "passport/reader_data_groups.hpp"
#include "platform/icao/bac.hpp"
#include "platform/icao/chip_authentication.hpp"
#include "platform/icao/chip_session.hpp"
#include "platform/icao/pace.hpp"

namespace ardenlume::icao {
namespace {

constexpr std::uint16_t kComFile = 0x011E;
constexpr std::uint16_t kSodFile = 0x011D;

// COM and SOD have identifiers of their own; any other group is 0x0100 plus its enum value, so a
// value of 14 gives 0x010E. The enum values must therefore stay equal to the group numbers.
std::uint16_t fileIdOf(DataGroupId id) {
  if (id == DataGroupId::COM) return kComFile;
  if (id == DataGroupId::SOD) return kSodFile;
  return static_cast<std::uint16_t>(0x0100 + static_cast<int>(id));
}

// Takes in 6A82 (file not found) and also 6982 (security status not satisfied), so a group the
// chip refuses to release is treated like one it lacks: run() skips it instead of ending the read.
bool isAbsentFile(const ChipReaderError& error) {
  return error.kind == ChipReaderErrorKind::responseError &&
         ((error.sw1 == 0x6A && error.sw2 == 0x82) || (error.sw1 == 0x69 && error.sw2 == 0x82));
}

// The data groups COM lists, in its order.
std::vector<DataGroupId> listedGroups(const Bytes& com) {
  // A COM that does not parse leaves this list empty, and run() then goes on to the SOD alone. COM
  // and SOD are filtered out below because run() reads them by itself.
  std::vector<DataGroupId> ids;
  auto outer = berElement(com, 0x60);
  if (!outer) return ids;
  BerReader reader(outer->value);
  if (auto list = reader.find(0x5C)) {
    for (auto tag : list->value) {
      auto id = DataGroupParser::idFor(tag);
      if (id && *id != DataGroupId::COM && *id != DataGroupId::SOD) ids.push_back(*id);
    }
  }
  return ids;
}

// The signature size DG15's key gives, so a cut answer is recognised.
std::size_t expectedSignatureSize(const NFCPassportModel& model) {
  auto dg15 = model.dataGroup<DataGroup15>(DataGroupId::DG15);
  // Zero stands for an unknown size; activeAuthentication() then takes the first non-empty answer.
  if (!dg15 || !dg15->publicKey) return 0;
  if (dg15->hasRsaKey()) return static_cast<std::size_t>(EVP_PKEY_get_size(dg15->publicKey.get()));
  // An elliptic curve answer is two numbers side by side, each filled up to whole bytes: 256 bits
  // give 2 * 32 = 64, 521 bits give 2 * 66 = 132.
  return 2 * static_cast<std::size_t>((EVP_PKEY_get_bits(dg15->publicKey.get()) + 7) / 8);
}

}  // namespace

// A generator failure gives an empty result, so the zeroed buffer is not passed off as random.
Bytes secureRandomBytes(std::size_t count) {
  Bytes out(count);
  if (RAND_bytes(out.data(), static_cast<int>(count)) != 1) return {};
  return out;
}

struct PassportReader::Impl {
  PassportReader& owner;
  ChipSession session;
  std::shared_ptr<NFCPassportModel> model = std::make_shared<NFCPassportModel>();
  // Kept between calls of authenticate(), so a second access control after a failed chip
  // authentication need not read the file again.
  Bytes cardAccess;
  bool usedPace = false;

  void say(const NFCViewDisplayMessage& message) const {
    if (owner.messages_) owner.messages_(message);
  }

  // PACE when wanted and offered, else BAC; the application is selected
  // before BAC (some chips refuse BAC otherwise) and after PACE.
  std::optional<ChipReaderError> authenticate() {
    session.dropSecureMessaging();
    if (!owner.options_.skipPACE) {
      if (cardAccess.empty()) {
        auto read = session.readFile(kCardAccessFile);
        // Other errors leave cardAccess empty, which means no PACE on offer and leads on to BAC.
        if (read) cardAccess = std::move(read).value();
        else if (read.error().kind == ChipReaderErrorKind::connectionError || read.error().kind == ChipReaderErrorKind::userCanceled) return read.error();
      }
      if (!cardAccess.empty()) {
        say(NFCViewDisplayMessage::authenticatingWithPassport(20));
        auto pace = performPace(session, cardAccess, owner.options_.mrzKey);
        if (pace) {
          // The new keys must be in place before the application is selected, so that the
          // selection already goes out protected.
          session.secure(std::move(pace).value());
          model->PACEStatus = PassportAuthenticationStatus::success;
          usedPace = true;
          return session.selectApplication();
        }
        model->PACEStatus = PassportAuthenticationStatus::failed;
        const auto kind = pace.error().kind;
        // A refused password is final here, since BAC would be given the same MRZ key. Other PACE
        // failures fall through to BAC.
        if (kind == ChipReaderErrorKind::authenticationFailed || kind == ChipReaderErrorKind::connectionError ||
            kind == ChipReaderErrorKind::userCanceled) {
          return pace.error();
        }
        Log::log(LogLevel::warning, [&] { return "PACE failed, falling back to BAC: " + pace.error().localizedDescription(); });
      }
    }
    if (auto error = session.selectApplication()) return error;
    say(NFCViewDisplayMessage::authenticatingWithPassport(50));
    auto bac = performBac(session.channel(), owner.options_.mrzKey, owner.random_);
    // performBac talks to the channel directly, past the session's own counting, so its commands
    // are added by hand.
    session.commandsSent += 2;
    if (!bac) {
      model->BACStatus = PassportAuthenticationStatus::failed;
      return bac.error();
    }
    session.secure(std::move(bac).value());
    model->BACStatus = PassportAuthenticationStatus::success;
    return std::nullopt;
  }

  ChipResult<Bytes> readGroup(DataGroupId id) {
    say(NFCViewDisplayMessage::readingDataGroupProgress(id, 0));
    return session.readFile(fileIdOf(id), [&](int percent) {
      say(NFCViewDisplayMessage::readingDataGroupProgress(id, percent));
    });
  }

  std::optional<ChipReaderError> store(DataGroupId id, Bytes bytes) {
    if (auto stored = storeChipFile(*model, id, std::move(bytes)); !stored.ok()) return stored.error();
    return std::nullopt;
  }

  // A chip that fails chip authentication leaves the session unusable: the
  // read goes on after access control again.
  std::optional<ChipReaderError> chipAuthentication() {
    auto dg14 = model->dataGroup<DataGroup14>(DataGroupId::DG14);
    if (!dg14) return std::nullopt;
    auto info = chipAuthenticationInfo(dg14->data);
    if (!info) return std::nullopt;
    auto result = performChipAuthentication(session, *info);
    if (result) {
      session.secure(std::move(result).value());
      model->chipAuthenticationStatus = PassportAuthenticationStatus::success;
      return std::nullopt;
    }
    model->chipAuthenticationStatus = PassportAuthenticationStatus::failed;
    const auto kind = result.error().kind;
    if (kind == ChipReaderErrorKind::connectionError || kind == ChipReaderErrorKind::userCanceled) return result.error();
    Log::log(LogLevel::warning, [&] { return "Chip authentication failed: " + result.error().localizedDescription(); });
    return authenticate();
  }

  // INTERNAL AUTHENTICATE answers differ by the length asked for: some chips
  // give nothing for an extended length, others cut the signature short at 256.
  std::optional<ChipReaderError> activeAuthentication() {
    const std::size_t expected = expectedSignatureSize(*model);
    const Bytes challenge = owner.random_(8);
    std::vector<std::size_t> lengths = {65536, 256};
    // The length more likely to work goes first: 256 when the session has found extended lengths
    // unusable.
    if (!session.extendedLengthWorks()) std::swap(lengths[0], lengths[1]);
    Bytes signature;
    for (std::size_t ne : lengths) {
      CommandApdu command{0x00, 0x88, 0x00, 0x00, challenge, ne, ne > 256};
      auto answer = session.send(command);
      if (!answer) {
        const auto kind = answer.error().kind;
        if (kind == ChipReaderErrorKind::connectionError || kind == ChipReaderErrorKind::userCanceled) return answer.error();
        continue;
      }
      if (!answer->ok() || answer->data.empty()) continue;
      // A later answer replaces an earlier one, but a failed second try leaves the first signature
      // in place. With a 3072-bit RSA key, 384 bytes are expected, so an answer of 256 bytes lets
      // the loop go on to the other length.
      signature = answer->data;
      if (expected == 0 || signature.size() == expected) break;
    }
    // The signature is still empty when neither length brought an answer; the model is handed that
    // case too. Both tries used the same challenge, so it fits whichever signature was kept.
    model->checkActiveAuthentication(challenge, signature);
    return std::nullopt;
  }

  std::optional<ChipReaderError> run() {
    const auto& options = owner.options_;
    say(NFCViewDisplayMessage::authenticatingWithPassport(0));
    if (auto error = authenticate()) return error;
    say(NFCViewDisplayMessage::authenticatingWithPassport(100));

    auto com = readGroup(DataGroupId::COM);
    if (!com) return com.error();
    // Copied because store() takes the bytes over, while listedGroups() still needs them below.
    const Bytes comBytes = *com;
    if (auto error = store(DataGroupId::COM, std::move(com).value())) return error;

    std::vector<DataGroupId> groups;
    for (auto id : listedGroups(comBytes)) {
      if (!options.dataGroups.empty() &&
          std::find(options.dataGroups.begin(), options.dataGroups.end(), id) == options.dataGroups.end()) {
        continue;
      }
      if (options.skipSecureElements && (id == DataGroupId::DG3 || id == DataGroupId::DG4)) continue;
      groups.push_back(id);
    }
    // DG14 first, so chip authentication protects the rest of the read.
    if (auto dg14 = std::find(groups.begin(), groups.end(), DataGroupId::DG14); dg14 != groups.end()) {
      // Moves DG14 to the front and keeps the others in order: DG1, DG2, DG14, DG15 becomes DG14,
      // DG1, DG2, DG15.
      std::rotate(groups.begin(), dg14, dg14 + 1);
    }
    // Added whatever dataGroups asks for, as passive authentication checks the groups against it.
    groups.push_back(DataGroupId::SOD);

    for (auto id : groups) {
      auto bytes = readGroup(id);
      if (!bytes) {
        if (isAbsentFile(bytes.error()) ||
            (bytes.error().kind == ChipReaderErrorKind::responseError && bytes.error().sw1 == 0x69 &&
             bytes.error().sw2 == 0x82)) {
          Log::log(LogLevel::warning, [&] { return "Chip file " + name(id) + " not readable: " + bytes.error().localizedDescription(); });
          continue;
        }
        return bytes.error();
      }
      if (auto error = store(id, std::move(bytes).value())) return error;
      // Must follow store(), because chipAuthentication() takes DG14 from the model.
      if (id == DataGroupId::DG14 && !options.skipCA) {
        if (auto error = chipAuthentication()) return error;
      }
    }

    if (model->dataGroup<DataGroup15>(DataGroupId::DG15)) {
      if (auto error = activeAuthentication()) return error;
    }
    // Runs last, when all the files that could be read are in the model. Its outcome does not turn
    // the read into an error.
    model->runPassiveAuthentication(options.masterList.get(), options.passiveAuthenticationUsesOpenSSL);
    say(NFCViewDisplayMessage::successfulRead());
    return std::nullopt;
  }
};

PassportReader::PassportReader(CardChannel& channel, PassportReadOptions options, RandomBytes random,
                               MessageSink messages)
    : channel_(channel), options_(std::move(options)), random_(std::move(random)), messages_(std::move(messages)) {
  if (!random_) random_ = secureRandomBytes;
}

ChipResult<std::shared_ptr<NFCPassportModel>> PassportReader::read() {
  Impl impl{*this, ChipSession(channel_)};
  auto error = impl.run();
  // Copied before the error check, so statistics() also describes a read that failed.
  statistics_ = {impl.session.commandsSent, impl.session.bytesExchanged, impl.session.blockSize()};
  if (error) return *error;
  return impl.model;
}

}  // namespace ardenlume::icao
