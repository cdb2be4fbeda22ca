// Basic access control and secure messaging on the worked example of the
// machine-readable travel document standard: keys from the MRZ, the mutual
// authentication, the session keys and counter, and the protected SELECT and
// READ BINARY exchanges, byte for byte, from both ends of the line.

#include <gtest/gtest.h>

#include <deque>

#include "passport/chip_bytes.hpp"
#include "platform/icao/bac.hpp"
#include "platform/icao/secure_messaging.hpp"

namespace ardenlume::icao {
namespace {

// The result is dereferenced unchecked, so pass only well-formed hex: an even number of digits and
// no spaces.
Bytes hex(std::string_view text) { return *bytesFromHex(text); }

// Document number, birth date and expiry date, each followed by its check digit: L898902C< with 3,
// 690806 with 1, 940623 with 6. The < fills the number up to nine characters.
constexpr const char* kAccessKey = "L898902C<369080619406236";

// Answers each command with the next scripted response and records the commands.
class ScriptedChannel final : public CardChannel {
 public:
  explicit ScriptedChannel(std::deque<Bytes> responses) : responses_(std::move(responses)) {}
  ChipResult<Bytes> transmit(const Bytes& command) override {
    // Recorded before the script is checked, so a command beyond the last response still shows in
    // sent while its caller gets connectionError.
    sent.push_back(command);
    if (responses_.empty()) return ChipReaderError::of(ChipReaderErrorKind::connectionError);
    Bytes next = responses_.front();
    responses_.pop_front();
    return next;
  }
  std::vector<Bytes> sent;

 private:
  std::deque<Bytes> responses_;
};

// Both ends must start from the same keys and counter. The counter joins the last four bytes of
// the two challenges in the authentication test: 88702212 from the chip's 4608F91988702212 and
// 0C06C226 from the reader's 781723860C06C226.
SecureMessaging exampleSession() {
  return SecureMessaging(SmCipher::tdes, hex("979EC13B1CBFE9DCD01AB0FED307EAE5"), hex("F1CB1F1FB5ADF208806B89DC579DC1F8"),
                         hex("887022120C06C226"));
}

TEST(BasicAccessControl, DerivesTheDocumentKeysFromTheAccessKey) {
  const BacKeys keys = deriveBacKeys(kAccessKey);
  EXPECT_EQ(hexUpper(keys.seed), "239AB9CB282DAF66231DC5A4DF6BFBAE");
  EXPECT_EQ(hexUpper(keys.kEnc), "AB94FDECF2674FDFB9B391F85D7F76F2");
  EXPECT_EQ(hexUpper(keys.kMac), "7962D9ECE03D1ACD4C76089DCE131543");
}

TEST(BasicAccessControl, AuthenticatesMutuallyAndDerivesTheSession) {
  ScriptedChannel channel({hex("4608F919887022129000"),
                           hex("46B9342A41396CD7386BF5803104D7CEDC122B9132139BAF2EEDC94EE178534F2F2D235D074D74499000")});
  // Drawn in order: the reader's eight-byte challenge, then its sixteen-byte key half. The
  // generator below ignores the requested size, and a third draw would read an empty deque.
  std::deque<Bytes> random = {hex("781723860C06C226"), hex("0B795240CB7049B01C19B33E32804F0B")};
  auto session = performBac(channel, kAccessKey, [&](std::size_t) {
    Bytes next = random.front();
    random.pop_front();
    return next;
  });
  ASSERT_TRUE(session) << session.error().localizedDescription();
  ASSERT_EQ(channel.sent.size(), 2u);
  EXPECT_EQ(hexUpper(channel.sent[0]), "0084000008");
  // The length 28 is 40 bytes: 32 of encrypted challenges and key half, then an 8-byte checksum.
  // The closing 28 asks for as many back.
  EXPECT_EQ(hexUpper(channel.sent[1]),
            "0082000028"
            "72C29C2371CC9BDB65B779B8E8D37B29ECC154AA56A8799FAE2F498F76ED92F25F1448EEA8AD90A7"
            "28");
  EXPECT_EQ(hexUpper(session->encryptionKey()), "979EC13B1CBFE9DCD01AB0FED307EAE5");
  EXPECT_EQ(hexUpper(session->macKey()), "F1CB1F1FB5ADF208806B89DC579DC1F8");
  EXPECT_EQ(hexUpper(session->ssc()), "887022120C06C226");
}

TEST(BasicAccessControl, RefusedOrForgedAnswersFailAuthentication) {
  struct Case {
    const char* name;
    const char* answer;
  };
  // The forged answer differs from the good one in one checksum byte, 49 turned to 48. Refusals
  // and forgery must all come out as authenticationFailed.
  const Case cases[] = {
      {"chip refuses the key", "6300"},
      {"chip refuses with security status", "6982"},
      {"checksum of the chip's answer is wrong",
       "46B9342A41396CD7386BF5803104D7CEDC122B9132139BAF2EEDC94EE178534F2F2D235D074D74489000"},
  };
  for (const auto& c : cases) {
    ScriptedChannel channel({hex("4608F919887022129000"), hex(c.answer)});
    std::deque<Bytes> random = {hex("781723860C06C226"), hex("0B795240CB7049B01C19B33E32804F0B")};
    auto session = performBac(channel, kAccessKey, [&](std::size_t) {
      Bytes next = random.front();
      random.pop_front();
      return next;
    });
    ASSERT_FALSE(session) << c.name;
    EXPECT_EQ(session.error().kind, ChipReaderErrorKind::authenticationFailed) << c.name;
  }
}

struct Exchange {
  const char* name;
  CommandApdu command;
  const char* protectedCommand;
  const char* protectedResponse;
  const char* data;  // the response data after unwrapping
};

// The order matters: the session counter runs on from one exchange to the next, so moving or
// dropping one changes the checksums after it. In the protected form 97 carries the expected
// length (12 is 18 bytes) and 87 a padding mark and the ciphertext: four bytes read are padded to
// 8, giving length 09, and eighteen to 24, giving 19.
const Exchange kExchanges[] = {
    {"SELECT EF.COM", {0x00, 0xA4, 0x02, 0x0C, {0x01, 0x1E}, std::nullopt, false},
     "0CA4020C158709016375432908C044F68E08BF8B92D635FF24F800", "990290008E08FA855A5D4C50A8ED9000", ""},
    {"READ BINARY of four bytes", {0x00, 0xB0, 0x00, 0x00, {}, 4, false}, "0CB000000D9701048E08ED6705417E96BA5500",
     "8709019FF0EC34F9922651990290008E08AD55CC17140B2DED9000", "60145F01"},
    {"READ BINARY of the rest", {0x00, 0xB0, 0x00, 0x04, {}, 18, false}, "0CB000040D9701128E082EA28A70F3C7B53500",
     "871901FB9235F4E4037F2327DCC8964F1F9B8C30F42C8E2FFF224A990290008E08C8B2787EAEA07D749000",
     "04303130365F36063034303030305C026175"},
};

TEST(SecureMessaging, ReaderProtectsCommandsAndOpensResponsesOfTheWorkedExample) {
  SecureMessaging reader = exampleSession();
  for (const auto& exchange : kExchanges) {
    EXPECT_EQ(hexUpper(reader.protect(exchange.command)), exchange.protectedCommand) << exchange.name;
    auto response = reader.unprotect(hex(exchange.protectedResponse));
    ASSERT_TRUE(response) << exchange.name << ": " << response.error().localizedDescription();
    EXPECT_EQ(response->sw(), 0x9000) << exchange.name;
    EXPECT_EQ(hexUpper(response->data), exchange.data) << exchange.name;
  }
  // Each exchange counts twice, once for the command and once for the response: three exchanges
  // take C226 to C22C.
  EXPECT_EQ(hexUpper(reader.ssc()), "887022120C06C22C");
}

TEST(SecureMessaging, ChipOpensCommandsAndProtectsResponsesOfTheWorkedExample) {
  SecureMessaging chip = exampleSession();
  for (const auto& exchange : kExchanges) {
    // The chip opens the command before it protects the answer, the mirror of the reader's order,
    // so both counters pass through the same values.
    auto command = chip.unprotectCommand(*CommandApdu::decode(hex(exchange.protectedCommand)));
    ASSERT_TRUE(command) << exchange.name;
    EXPECT_EQ(command->encode(), exchange.command.encode()) << exchange.name;
    ResponseApdu plain = ResponseApdu::status(0x9000);
    plain.data = hex(exchange.data);
    EXPECT_EQ(hexUpper(chip.protectResponse(plain)), exchange.protectedResponse) << exchange.name;
  }
}

TEST(SecureMessaging, ATamperedResponseIsRejected) {
  // The command is protected first to bring the counter to where the recorded response expects it;
  // otherwise the checksum would fail even on untouched bytes.
  SecureMessaging fresh = exampleSession();
  (void)fresh.protect(kExchanges[0].command);
  Bytes tampered = hex(kExchanges[0].protectedResponse);
  // Byte 3 ends the object 99 02 90 00, so 9000 becomes 9001 while the status word at the very end
  // stays 9000.
  tampered[3] ^= 0x01;  // the status word inside the MAC
  auto response = fresh.unprotect(tampered);
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind, ChipReaderErrorKind::invalidResponse);
}

// A plain status word is the chip speaking outside secure messaging: counting
// it would put every later checksum out of step.
TEST(SecureMessaging, APlainStatusWordLeavesTheCounterAlone) {
  SecureMessaging reader = exampleSession();
  (void)reader.protect(kExchanges[0].command);
  auto plain = reader.unprotect(hex("6700"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->sw(), 0x6700);
  // Only protect counted, from C226 to C227.
  EXPECT_EQ(hexUpper(reader.ssc()), "887022120C06C227");
}

TEST(Apdu, EncodesShortAndExtendedLengths) {
  struct Case {
    CommandApdu command;
    const char* encoded;
  };
  // An expected length of 256 is written as 00 in the short form and 65536 as 0000 in the extended
  // one; 1000 is 03E8. A leading 00 marks extended lengths: with data it stands before the data
  // length and is not repeated before the expected one.
  const Case cases[] = {
      {{0x00, 0xB0, 0x00, 0x00, {}, 256, false}, "00B0000000"},
      {{0x00, 0xB0, 0x00, 0x00, {}, 65536, false}, "00B00000000000"},
      {{0x00, 0xB0, 0x01, 0x00, {}, 1000, false}, "00B001000003E8"},
      {{0x00, 0x88, 0x00, 0x00, {1, 2, 3, 4, 5, 6, 7, 8}, 65536, true}, "00880000000008010203040506070800 00"},
      {{0x00, 0xA4, 0x04, 0x0C, {0xA0, 0x00}, std::nullopt, false}, "00A4040C02A000"},
  };
  for (const auto& c : cases) {
    std::string expected = c.encoded;
    std::erase(expected, ' ');
    EXPECT_EQ(hexUpper(c.command.encode()), expected);
    auto decoded = CommandApdu::decode(c.command.encode());
    ASSERT_TRUE(decoded) << expected;
    EXPECT_EQ(decoded->data, c.command.data) << expected;
    EXPECT_EQ(decoded->ne, c.command.ne) << expected;
  }
}

}  // namespace
}  // namespace ardenlume::icao
