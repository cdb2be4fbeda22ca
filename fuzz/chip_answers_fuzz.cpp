// A whole chip read (access control, files, chip and active authentication,
// passive authentication) where the card is the untrusted peer: each answer
// is the fixture chip's own or one forged from the input, sealed with the
// session's keys so that the reader takes it as the chip's. The selector byte
// picks the chip, the reader's options and the chip's quirks; then one record
// per command: a mode byte, and for forged answers a length byte and the bytes.
//   mode 0: the chip's answer
//   mode 1: data and status word, protected as the chip protects answers
//   mode 2: the bytes as they are, unprotected
//   mode 3: status word and data, encrypted without padding, with a good checksum
//   mode 4: secure-messaging objects as they are, with a good checksum
// Once the records are used up the card is gone.

#include "devkit/virtual_chip.hpp"
#include "fuzz_input.hpp"
#include "openssl_errors.hpp"
#include "platform/icao/passport_reader.hpp"
#include "platform/icao/tlv.hpp"
#include "quiet_log.hpp"

using namespace ardenlume;

namespace {

struct Chip {
  devkit::ChipFixtureOptions options;
  devkit::ChipFixture fixture = devkit::buildChipFixture(options);
  std::shared_ptr<const MasterList> masterList =
      std::make_shared<const MasterList>(MasterList::fromPem(fixture.masterListPem).value());
};

const Chip& chip(bool withPaceAndChipAuthentication) {
  static const Chip basic{};
  static const Chip modern{{.activeAuthenticationKey = devkit::ActiveAuthenticationKeyType::ecBrainpoolP256r1,
                            .pace = devkit::PaceProtocol::ecdhAes128,
                            .chipAuthentication = true}};
  return withPaceAndChipAuthentication ? modern : basic;
}

// `objects` followed by their checksum under `session` at the counter of the
// answer (the command moved it by one, the answer moves it by one more).
Bytes sealed(const icao::SecureMessaging& session, const Bytes& objects, std::uint8_t sw1, std::uint8_t sw2) {
  const Bytes ssc = icao::counterPlus(session.ssc(), 2);
  const auto block = icao::blockSize(session.cipher());
  const Bytes checksum = icao::mac(session.cipher(), session.macKey(), icao::padIso(icao::concat({ssc, objects}), block));
  return icao::concat({objects, icao::tlv(0x8E, checksum), {sw1, sw2}});
}

class ForgingChannel final : public icao::CardChannel {
 public:
  ForgingChannel(devkit::VirtualChip& card, fuzz::FuzzInput& input) : card_(card), input_(input) {}

  ChipResult<Bytes> transmit(const Bytes& command) override {
    if (input_.done()) return ChipReaderError::of(ChipReaderErrorKind::connectionError, "card removed");
    const std::uint8_t mode = input_.take() % 5;
    // The chip sees every command, so that its session stays in step.
    std::optional<icao::SecureMessaging> session;
    if (const auto* current = card_.secureMessaging()) session = *current;
    Bytes answer = card_.process(command);
    if (mode == 0) return answer;
    const Bytes forged = input_.take(input_.take());
    if (mode == 2 || forged.size() < 2) return forged;
    const std::uint8_t sw1 = forged[0], sw2 = forged[1];
    const Bytes rest(forged.begin() + 2, forged.end());
    if (!session) return icao::concat({rest, {sw1, sw2}});
    if (mode == 1) {
      icao::SecureMessaging answering(session->cipher(), session->encryptionKey(), session->macKey(),
                                      icao::counterPlus(session->ssc(), 1));
      return answering.protectResponse(icao::ResponseApdu{rest, sw1, sw2});
    }
    if (mode == 4) return sealed(*session, rest, sw1, sw2);
    const auto cipher = session->cipher();
    const auto block = icao::blockSize(cipher);
    Bytes plain = rest;
    plain.resize((plain.size() + block - 1) / block * block, 0);
    const Bytes ssc = icao::counterPlus(session->ssc(), 2);
    const Bytes iv = cipher == icao::SmCipher::tdes ? Bytes(8, 0) : icao::encryptBlock(cipher, session->encryptionKey(), ssc);
    const Bytes encrypted = icao::encryptCbc(cipher, session->encryptionKey(), iv, plain);
    return sealed(*session, icao::concat({icao::tlv(0x87, icao::concat({{0x01}, encrypted})), icao::tlv(0x99, {sw1, sw2})}),
                  0x90, 0x00);
  }

 private:
  devkit::VirtualChip& card_;
  fuzz::FuzzInput& input_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::quietLog();
  const fuzz::OpenSslErrorsClearedOnExit clearErrors;
  fuzz::FuzzInput input(data, size);
  const std::uint8_t selector = input.take();
  const Chip& source = chip((selector & 0x01) != 0);
  devkit::VirtualChipQuirks quirks;
  quirks.refusesExtendedLength = (selector & 0x10) != 0;
  quirks.maxReadLength192 = (selector & 0x20) != 0;
  quirks.plainStatusWords = (selector & 0x40) != 0;
  quirks.internalAuthenticateCutForShort = (selector & 0x80) != 0;
  devkit::VirtualChip card(source.fixture, devkit::fixtureAccessKey(source.options), quirks);
  ForgingChannel channel(card, input);

  icao::PassportReadOptions options;
  options.mrzKey = devkit::fixtureAccessKey(source.options);
  options.skipPACE = (selector & 0x02) == 0;
  options.skipCA = (selector & 0x04) != 0;
  options.passiveAuthenticationUsesOpenSSL = (selector & 0x08) != 0;
  options.masterList = source.masterList;
  // The reader's own random bytes stay the same from run to run.
  icao::PassportReader reader(channel, options, [](std::size_t count) { return Bytes(count, 0x5A); });
  auto read = reader.read();
  if (read) {
    const auto& model = *read.value();
    (void)model.documentNumber();
    (void)model.electronicResult();
    (void)model.forgeryResults();
  } else if (read.error().localizedDescription().empty()) {
    __builtin_trap();  // every failure says what went wrong
  }
  return 0;
}
