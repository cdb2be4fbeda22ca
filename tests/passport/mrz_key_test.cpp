/*
 * Checks the check digit on its own first, then the key that OpticalResult builds from document
 * number, birth date and expiry date, each followed by its digit. Every key test starts from the
 * same complete result and changes one thing.
 */
#include "passport/mrz_key.hpp"

#include <gtest/gtest.h>

#include "ardenlume/optical_result.hpp"
#include "network/value_helpers.hpp"

namespace ardenlume {
namespace {

TEST(MrzCheckDigitTest, WeightsTableAndCharactersOutsideIt) {
  struct Case {
    std::string text;
    int digit;
  };
  // Weights 7, 3, 1 repeat and A counts 10, so ABC gives 70 + 33 + 12 = 115, digit 5. A space
  // counts zero but keeps its place: 70 + 0 + 11 ends in 1.
  for (const auto& c : std::vector<Case>{{"ABC", 5},
                                         {"A B", 1},
                                         {"abc", 0},
                                         {"AB-1", 0},
                                         {"", 0},
                                         {"<<<<<<<<<", 0},
                                         {"12345678<", 8},
                                         {"L898902C<", 3},
                                         {"690806", 1},
                                         {"940623", 6},
                                         {"D23145890", 7}}) {
    EXPECT_EQ(mrzCheckDigit(c.text), c.digit) << c.text;
  }
}

class MrzKeyTest : public ::testing::Test {
 protected:
  OpticalResult result;
  void SetUp() override {
    result.documentNumber = "L898902C";
    result.dateOfBirth = dateFromString(std::string("690806"), "yyMMdd");
    result.dateOfExpiry = dateFromString(std::string("940623"), "yyMMdd");
  }
};

TEST_F(MrzKeyTest, IcaoWorkedExample) { EXPECT_EQ(result.mrzKey(), "L898902C<369080619406236"); }

TEST_F(MrzKeyTest, LongNumbersAreCutAndOthersKeptAsTheyAre) {
  result.documentNumber = "123456789ABC";
  ASSERT_TRUE(result.mrzKey());
  EXPECT_EQ(result.mrzKey()->substr(0, 9), "123456789");
  // The length stays 9+1+6+1+6+1 = 24.
  EXPECT_EQ(result.mrzKey()->size(), 24u);

  result.documentNumber = "ab12";
  // Short numbers are filled to nine characters; a lowercase letter makes the whole digit 0.
  EXPECT_EQ(result.mrzKey()->substr(0, 10), "ab12<<<<<0");
}

TEST_F(MrzKeyTest, AnyMissingFieldGivesNoKey) {
  auto withoutNumber = result;
  withoutNumber.documentNumber.reset();
  auto withoutBirth = result;
  withoutBirth.dateOfBirth.reset();
  auto withoutExpiry = result;
  withoutExpiry.dateOfExpiry.reset();
  EXPECT_FALSE(withoutNumber.mrzKey());
  EXPECT_FALSE(withoutBirth.mrzKey());
  EXPECT_FALSE(withoutExpiry.mrzKey());
}

}  // namespace
}  // namespace ardenlume
