/*
 * Plays the chip's end of an eMRTD conversation. A command APDU enters process(), which strips
 * secure messaging if a session is open, runs the instruction against the fixture's files and
 * keys, and protects the answer again. What a power cycle forgets sits in State, which reset()
 * replaces whole. BAC, PACE and chip authentication do not switch keys themselves: they leave the
 * new session in nextMessaging, and process() installs it once the current answer is encoded. PACE
 * spans several commands, so its progress stays in State between calls to paceStep().
 * VirtualChipChannel puts the chip behind the reader's terminal interface.
 */
#include "devkit/virtual_chip.hpp"

#include <eac/eac.h>
#include <eac/pace.h>
#include <openssl/buffer.h>
#include <openssl/crypto.h>

#include "passport/ber_reader.hpp"
#include "platform/icao/apdu.hpp"
#include "platform/icao/bac.hpp"
#include "platform/icao/chip_authentication.hpp"
#include "platform/icao/chip_session.hpp"
#include "platform/icao/pace.hpp"
#include "platform/icao/passport_reader.hpp"
#include "platform/icao/secure_messaging.hpp"
#include "platform/icao/tlv.hpp"

namespace ardenlume::devkit {
namespace {

using icao::Buffer;
using icao::CommandApdu;
using icao::ResponseApdu;
using icao::SecureMessaging;
using icao::SmCipher;
using icao::toBuffer;
using icao::toBytes;

constexpr std::uint16_t kOk = 0x9000;
constexpr std::uint16_t kWrongLength = 0x6700;
constexpr std::uint16_t kSecurityStatus = 0x6982;
constexpr std::uint16_t kConditions = 0x6985;
constexpr std::uint16_t kSmObjects = 0x6988;
constexpr std::uint16_t kNotFound = 0x6A82;
constexpr std::uint16_t kWrongParameters = 0x6A86;
constexpr std::uint16_t kWrongOffset = 0x6B00;
constexpr std::uint16_t kUnknownInstruction = 0x6D00;
constexpr std::uint16_t kVerificationFailed = 0x6300;
constexpr std::uint16_t kNoDiagnosis = 0x6F00;

// Handlers return this unprotected; process() alone decides whether the answer leaves in the clear
// or under the session keys.
ResponseApdu answer(std::uint16_t sw, Bytes data = {}) {
  ResponseApdu r = ResponseApdu::status(sw);
  r.data = std::move(data);
  return r;
}

// The object of `tag` inside dynamic authentication data (0x7C).
std::optional<Bytes> authenticationObject(const Bytes& data, std::uint32_t tag) {
  auto outer = berElement(data, 0x7C);
  if (!outer) return std::nullopt;
  // Tag 0 asks only whether the 0x7C wrapper is there. The first PACE command carries an empty
  // one, so an empty result means success here and nullopt means a malformed command.
  if (tag == 0) return Bytes{};
  BerReader reader(outer->value);
  auto object = reader.find(tag);
  if (!object) return std::nullopt;
  return Bytes(object->value.begin(), object->value.end());
}

// The size of a protected response carrying `plain` bytes of data.
std::size_t protectedSize(SmCipher cipher, std::size_t plain) {
  const std::size_t block = icao::blockSize(cipher);
  // Padding always adds at least one byte, so a full block grows by another block; the final 1 is
  // the padding indicator in front of the ciphertext. With 16-byte blocks, 223 bytes become 14 *
  // 16 + 1 = 225, and 224 become 241.
  const std::size_t encrypted = plain == 0 ? 0 : (plain / block + 1) * block + 1;
  // Tag plus BER length: the length takes one byte below 0x80, two below 0x100 and three from
  // there on. No data means no encrypted object at all, hence no header.
  const std::size_t header = encrypted == 0 ? 0 : encrypted < 0x80 ? 2 : encrypted < 0x100 ? 3 : 4;
  // After the encrypted data come the protected status word (4 bytes), the MAC object (10) and the
  // plain status word (2). For 223 bytes under AES that makes 3 + 225 + 16 = 244.
  return header + encrypted + 4 + 10 + 2;
}

}  // namespace

struct VirtualChip::State {
  bool applicationSelected = false;
  std::optional<std::uint16_t> selectedFile;
  std::optional<SecureMessaging> messaging;
  std::optional<SecureMessaging> nextMessaging;  // takes over after the current answer
  // The challenge last given out by GET CHALLENGE. Empty means none is outstanding, and EXTERNAL
  // AUTHENTICATE is then refused.
  Bytes rndIc;
  // PACE in progress.
  icao::EacContext pace;
  // The step the next GENERAL AUTHENTICATE must perform, 0 to 3. It has meaning only while `pace`
  // holds a context.
  int paceStep = 0;
  Bytes terminalEphemeral;
  // Chip authentication (AES) after MSE:Set AT.
  bool chipAuthenticationSet = false;
};

VirtualChip::VirtualChip(ChipFixture fixture, std::string accessKey, VirtualChipQuirks quirks)
    : fixture_(std::move(fixture)), accessKey_(std::move(accessKey)), quirks_(quirks), state_(std::make_unique<State>()) {}

// Defined here because the header only declares State, and unique_ptr needs the complete type to
// delete it.
VirtualChip::~VirtualChip() = default;

// Statistics, fixture, access key and quirks survive. References and pointers into the old State
// dangle afterwards, including the one secureMessaging() hands out.
void VirtualChip::reset() { state_ = std::make_unique<State>(); }

// The pointer looks into state_, so it must not be kept across a process() call, which may reset
// the chip or install another session in its place.
const icao::SecureMessaging* VirtualChip::secureMessaging() const {
  return state_->messaging ? &*state_->messaging : nullptr;
}

Bytes VirtualChip::answerToReset() {
  // ISO 14443-4 card as PC/SC presents it, no historical bytes.
  return {0x3B, 0x80, 0x80, 0x01, 0x01};
}

Bytes VirtualChip::process(const Bytes& encoded) {
  // Counts every command that arrives, even one that cannot be decoded. protectedCommands and
  // plainCommands grow only once a command has passed the checks below.
  ++statistics_.commands;
  State& s = *state_;
  auto outer = CommandApdu::decode(encoded);
  if (!outer) return ResponseApdu::status(kWrongLength).encode();

  std::optional<CommandApdu> inner;
  if (s.messaging) {
    // Both bits of 0x0C must be set in the class byte: 0x0C goes on to unprotectCommand(), while
    // 0x00 is refused without trying.
    inner = (outer->cla & 0x0C) == 0x0C ? s.messaging->unprotectCommand(*outer) : std::nullopt;
    if (!inner) {
      // A command outside secure messaging, or one that does not check, ends the session.
      reset();
      // `s` refers to the State that reset() has just destroyed, so nothing may touch it from here
      // on. The answer is plain because no session is left to protect it.
      return ResponseApdu::status(kSmObjects).encode();
    }
    ++statistics_.protectedCommands;
  } else {
    inner = outer;
  }
  const CommandApdu& c = *inner;
  // Recorded before handling, so commands that are then refused appear in the list too.
  statistics_.plainCommands.push_back(c.encode());
  const bool extended = c.forceExtended || outer->extended();
  const bool secured = s.messaging.has_value();

  // Finds a file's content by identifier, or null if it cannot be reached now. The card access
  // file needs no selected application because PACE takes its parameters from it first; the others
  // exist only inside the application. Data groups map by offset: 0x0102 is number 2, and 0x0110
  // is number 16.
  auto file = [&](std::uint16_t fid) -> const Bytes* {
    if (fid == icao::kCardAccessFile) return fixture_.cardAccess.empty() ? nullptr : &fixture_.cardAccess;
    if (!s.applicationSelected) return nullptr;
    if (fid == 0x011E) return &fixture_.com;
    if (fid == 0x011D) return &fixture_.sod;
    if (fid > 0x0100 && fid <= 0x0110) {
      auto found = fixture_.dataGroups.find(fid - 0x0100);
      if (found != fixture_.dataGroups.end()) return &found->second;
    }
    return nullptr;
  };

  auto handle = [&]() -> ResponseApdu {
    switch (c.ins) {
      case 0xA4: {  // SELECT
        if (c.p1 == 0x04) {
          // Only the exact application identifier matches; a failed selection leaves the earlier
          // application and file selected.
          if (c.data != icao::kEmrtdApplication) return answer(kNotFound);
          s.applicationSelected = true;
          s.selectedFile.reset();
          return answer(kOk);
        }
        if ((c.p1 == 0x02 || c.p1 == 0x00) && c.data.size() == 2) {
          const auto fid = static_cast<std::uint16_t>(c.data[0] << 8 | c.data[1]);
          // The master file: going back to it leaves the application, so its files have to be
          // selected anew.
          if (fid == 0x3F00) {
            s.applicationSelected = false;
            s.selectedFile.reset();
            return answer(kOk);
          }
          if (file(fid) == nullptr) return answer(kNotFound);
          s.selectedFile = fid;
          return answer(kOk);
        }
        return answer(kWrongParameters);
      }
      case 0xB0: {  // READ BINARY
        if (!s.selectedFile) return answer(0x6986);
        const Bytes* content = file(*s.selectedFile);
        if (content == nullptr) return answer(0x6986);
        // The card access file stays readable in the clear, since a reader needs it before any
        // session can exist.
        if (!secured && *s.selectedFile != icao::kCardAccessFile && !quirks_.filesOpenWithoutAccessControl) {
          return answer(kSecurityStatus);
        }
        if (!c.ne) return answer(kWrongLength);
        if (quirks_.refusesExtendedLength && extended) return answer(kWrongLength);
        if (quirks_.maxReadLength192 && *c.ne > 192) return answer(kWrongLength);
        const std::size_t offset = static_cast<std::size_t>(c.p1 << 8 | c.p2);
        // The top bit of P1 is not part of an offset here, so offsets end at 0x7FFF. An offset
        // equal to the file size passes and gives an empty answer with 9000; one byte further is
        // refused.
        if (c.p1 & 0x80 || offset > content->size()) return answer(kWrongOffset);
        // Reads past the end are shortened, not refused. Under a session with short lengths the
        // count is lowered further until data and protection fit in 256 bytes plus the 2 of the
        // status word: with AES, 223 bytes take 244, while 224 would take 260, so 223 is the most
        // one answer carries.
        std::size_t n = std::min(*c.ne, content->size() - offset);
        // A short answer holds at most 256 bytes, protection included.
        if (secured && !outer->extended()) {
          while (n > 0 && protectedSize(s.messaging->cipher(), n) > 258) --n;
        }
        return answer(kOk, Bytes(content->begin() + static_cast<long>(offset),
                                 content->begin() + static_cast<long>(offset + n)));
      }
      case 0x84: {  // GET CHALLENGE
        if (quirks_.requiresApplicationBeforeBac && !s.applicationSelected) return answer(kConditions);
        // An absent Ne also compares unequal to 8 and is refused.
        if (c.ne != 8) return answer(kWrongLength);
        s.rndIc = icao::secureRandomBytes(8);
        return answer(kOk, s.rndIc);
      }
      case 0x82: {  // EXTERNAL AUTHENTICATE (BAC)
        // The 40 bytes are a 32-byte cryptogram and its 8-byte MAC. An EXTERNAL AUTHENTICATE
        // without a challenge before it stops here.
        if (s.rndIc.size() != 8 || c.data.size() != 40) return answer(kConditions);
        const auto keys = icao::deriveBacKeys(accessKey_);
        const Bytes eIfd(c.data.begin(), c.data.begin() + 32);
        const Bytes mIfd(c.data.begin() + 32, c.data.end());
        // The MAC is checked before anything is decrypted. A wrong access key derives another
        // kMac, so it normally fails here with 6300.
        const Bytes expected = icao::mac(SmCipher::tdes, keys.kMac, icao::padIso(eIfd, 8));
        if (CRYPTO_memcmp(expected.data(), mIfd.data(), 8) != 0) return answer(kVerificationFailed);
        const Bytes plain = icao::decryptCbc(SmCipher::tdes, keys.kEnc, {}, eIfd);
        // The plaintext is the reader's random (bytes 0 to 7), the chip's challenge (8 to 15) and
        // the reader's key half (16 to 31). Finding the challenge again ties the cryptogram to
        // this exchange and rules out a replayed one.
        if (!std::equal(s.rndIc.begin(), s.rndIc.end(), plain.begin() + 8)) return answer(kVerificationFailed);
        const Bytes rndIfd(plain.begin(), plain.begin() + 8);
        const Bytes kIfd(plain.begin() + 16, plain.end());
        const Bytes kIc = icao::secureRandomBytes(16);
        // The answer puts the chip's random first, the reverse of the reader's order, so the
        // reader can tell it from an echo of its own message.
        const Bytes r = icao::concat({s.rndIc, rndIfd, kIc});
        const Bytes eIc = icao::encryptCbc(SmCipher::tdes, keys.kEnc, {}, r);
        const Bytes mIc = icao::mac(SmCipher::tdes, keys.kMac, icao::padIso(eIc, 8));
        s.nextMessaging = icao::bacSession(kIfd, kIc, s.rndIc, rndIfd);
        // A challenge serves one successful authentication; another needs a new GET CHALLENGE.
        s.rndIc.clear();
        return answer(kOk, icao::concat({eIc, mIc}));
      }
      case 0x22: {  // MANAGE SECURITY ENVIRONMENT
        // Starts PACE, only outside a session. A fresh context replaces one left from an earlier
        // attempt, and the protocol the reader names must equal the one in the card access file,
        // or the context is dropped.
        if (c.p1 == 0xC1 && c.p2 == 0xA4 && !secured) {
          s.pace = icao::eacContextFromCardAccess(fixture_.cardAccess);
          if (!s.pace) return answer(kConditions);
          BerReader reader(c.data);
          auto protocol = reader.find(0x80);
          if (!protocol || Bytes(protocol->value.begin(), protocol->value.end()) != icao::paceProtocolObject(s.pace.get())) {
            s.pace.reset();
            return answer(0x6A80);
          }
          s.paceStep = 0;
          return answer(kOk);
        }
        // The AES form takes two commands: this one only sets the flag, and the key comes with the
        // next GENERAL AUTHENTICATE.
        if (c.p1 == 0x41 && c.p2 == 0xA4 && secured && fixture_.chipAuthenticationKey) {
          s.chipAuthenticationSet = true;
          return answer(kOk);
        }
        // The Triple DES form carries the reader's public key in this command itself, so the
        // agreement runs at once.
        if (c.p1 == 0x41 && c.p2 == 0xA6 && secured && fixture_.chipAuthenticationKey) {
          BerReader reader(c.data);
          auto key = reader.find(0x91);
          if (!key) return answer(0x6A80);
          return chipAuthentication(Bytes(key->value.begin(), key->value.end()), SmCipher::tdes, false);
        }
        return answer(kWrongParameters);
      }
      case 0x86: {  // GENERAL AUTHENTICATE
        // GENERAL AUTHENTICATE serves two protocols. Chip authentication goes first when it was
        // announced inside a session; otherwise the command belongs to a PACE run.
        if (secured && s.chipAuthenticationSet) {
          auto key = authenticationObject(c.data, 0x80);
          if (!key) return answer(0x6A80);
          return chipAuthentication(*key, SmCipher::aes128, true);
        }
        if (!s.pace) return answer(kConditions);
        return paceStep(c);
      }
      case 0x88: {  // INTERNAL AUTHENTICATE
        if ((!secured && !quirks_.filesOpenWithoutAccessControl) || c.data.size() != 8) return answer(kConditions);
        Bytes signature = fixture_.activeAuthenticationSignature(c.data);
        if (quirks_.internalAuthenticateEmptyForExtended && extended) return answer(kOk);
        // Drops the last 16 bytes, so a 128-byte signature leaves as 112.
        if (quirks_.internalAuthenticateCutForShort && !extended) signature.resize(signature.size() - 16);
        return answer(kOk, signature);
      }
      default:
        return answer(kUnknownInstruction);
    }
  };

  ResponseApdu response = handle();
  if (!s.messaging) {
    const Bytes out = response.encode();
    // The answer was encoded in the clear before the new session takes over, because the reader
    // can derive the keys only from this answer. A moved-from optional still counts as filled, so
    // without the explicit reset the next answer would install it again.
    if (s.nextMessaging) s.messaging = std::move(s.nextMessaging), s.nextMessaging.reset();
    return out;
  }
  // The session stays open here; only this one answer goes out unprotected.
  if (quirks_.plainStatusWords && (response.sw() == kWrongLength || response.sw() == kUnknownInstruction)) {
    return response.encode();
  }
  if (response.sw() == kNoDiagnosis && quirks_.chipAuthenticationFails) {
    // The failed chip authentication: a plain answer, and the session is gone.
    reset();
    return response.encode();
  }
  // Chip authentication's own answer still goes out under the old keys; the swap must follow it.
  Bytes out = s.messaging->protectResponse(response);
  if (s.nextMessaging) s.messaging = std::move(s.nextMessaging), s.nextMessaging.reset();
  return out;
}

}  // namespace ardenlume::devkit

namespace ardenlume::devkit {

// Runs one PACE step per command and moves on only when it succeeds. The reader's objects have the
// odd tags 0x81, 0x83 and 0x85, the chip's answers the even ones from 0x80 to 0x86. Any failure
// drops the context, so the reader has to start again with MANAGE SECURITY ENVIRONMENT.
icao::ResponseApdu VirtualChip::paceStep(const icao::CommandApdu& c) {
  State& s = *state_;
  const icao::PaceSecret secret = icao::paceSecret(accessKey_);
  auto fail = [&](std::uint16_t sw) {
    s.pace.reset();
    return answer(sw);
  };
  switch (s.paceStep) {
    case 0: {
      if (!authenticationObject(c.data, 0)) return fail(0x6A80);
      Buffer nonce(PACE_STEP1_enc_nonce(s.pace.get(), secret.get()));
      if (!nonce) return fail(kNoDiagnosis);
      s.paceStep = 1;
      return answer(kOk, icao::tlv(0x7C, icao::tlv(0x80, toBytes(nonce.get()))));
    }
    case 1: {
      auto mapping = authenticationObject(c.data, 0x81);
      if (!mapping) return fail(0x6A80);
      Buffer own(PACE_STEP3A_generate_mapping_data(s.pace.get()));
      // The chip's own mapping data must exist before the generator can be mapped; the
      // short-circuit keeps that order.
      if (!own || PACE_STEP3A_map_generator(s.pace.get(), toBuffer(*mapping).get()) != 1) return fail(kNoDiagnosis);
      s.paceStep = 2;
      return answer(kOk, icao::tlv(0x7C, icao::tlv(0x82, toBytes(own.get()))));
    }
    case 2: {
      auto ephemeral = authenticationObject(c.data, 0x83);
      if (!ephemeral) return fail(0x6A80);
      Buffer own(PACE_STEP3B_generate_ephemeral_key(s.pace.get()));
      if (!own || PACE_STEP3B_compute_shared_secret(s.pace.get(), toBuffer(*ephemeral).get()) != 1 ||
          PACE_STEP3C_derive_keys(s.pace.get()) != 1) {
        return fail(kNoDiagnosis);
      }
      // Kept for the last step, where the chip's token is computed over the reader's ephemeral
      // key.
      s.terminalEphemeral = *ephemeral;
      s.paceStep = 3;
      return answer(kOk, icao::tlv(0x7C, icao::tlv(0x84, toBytes(own.get()))));
    }
    case 3: {
      auto token = authenticationObject(c.data, 0x85);
      if (!token) return fail(0x6A80);
      // A wrong password gives other keys: the reader's token does not check.
      if (PACE_STEP3D_verify_authentication_token(s.pace.get(), toBuffer(*token).get()) != 1) {
        return fail(kVerificationFailed);
      }
      Buffer own(PACE_STEP3D_compute_authentication_token(s.pace.get(), toBuffer(s.terminalEphemeral).get()));
      if (!own) return fail(kNoDiagnosis);
      const KA_CTX* keys = s.pace->pace_ctx->ka_ctx;
      // The keys live inside the PACE context, so the session has to be built before the context
      // is released on the next line.
      s.nextMessaging = SecureMessaging(icao::paceCipher(s.pace.get()), toBytes(keys->k_enc), toBytes(keys->k_mac), {});
      s.pace.reset();
      return answer(kOk, icao::tlv(0x7C, icao::tlv(0x86, toBytes(own.get()))));
    }
    default:
      return fail(kConditions);
  }
}

icao::ResponseApdu VirtualChip::chipAuthentication(const Bytes& terminalKey, SmCipher cipher, bool generalAuthenticate) {
  State& s = *state_;
  // Cleared before anything can fail, so each AES attempt needs its own MSE:Set AT.
  s.chipAuthenticationSet = false;
  if (quirks_.chipAuthenticationFails) return answer(kNoDiagnosis);
  auto peer = icao::publicKeyLike(fixture_.chipAuthenticationKey.get(), terminalKey);
  if (!peer) return answer(0x6A80);
  auto secret = icao::agreedSecret(fixture_.chipAuthenticationKey.get(), peer.get());
  if (!secret) return answer(kNoDiagnosis);
  s.nextMessaging = icao::chipAuthenticationSession(cipher, *secret);
  // The AES form answers with an empty 0x7C object, the Triple DES form with no data.
  return answer(kOk, generalAuthenticate ? icao::tlv(0x7C, {}) : Bytes{});
}

std::shared_ptr<VirtualChip> makeVirtualChip(const ChipFixtureOptions& options, VirtualChipQuirks quirks) {
  // Fixture and access key come from the same options, so a reader using that key gets in.
  return std::make_shared<VirtualChip>(buildChipFixture(options), fixtureAccessKey(options), quirks);
}

std::optional<ChipReaderError> VirtualChipChannel::waitForCard() {
  // Does not wait, as the card is present from the start. A cancel is final for the channel:
  // nothing sets the flag back.
  if (cancelled_) return ChipReaderError::of(ChipReaderErrorKind::userCanceled);
  return std::nullopt;
}

ChipResult<Bytes> VirtualChipChannel::transmit(const Bytes& command) {
  if (cancelled_) return ChipReaderError::of(ChipReaderErrorKind::userCanceled);
  // With removeAfter(2), two commands reach the chip and the third fails. Refused commands are not
  // counted, so the card stays away.
  if (removeAfter_ && transmitted_ >= *removeAfter_) {
    return ChipReaderError::of(ChipReaderErrorKind::connectionError, "card removed");
  }
  ++transmitted_;
  return chip_->process(command);
}

}  // namespace ardenlume::devkit
