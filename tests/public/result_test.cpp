/*
 * Exercises Result and Status, which hold either a value or an error and report failure without
 * exceptions. Three small helpers form a chain: describe parses a text, checks its limit and
 * builds a string, and the macros leave it at the first failure. Other tests cover move-only
 * values, other error types and conversions. The last one shows that reading the side that isn't
 * there ends the process, so callers must test first.
 */
#include "ardenlume/result.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ardenlume {
namespace {

// Small steps in the shape the kit's code takes: parse, check, combine.
Result<int> parsePositive(const std::string& text) {
  if (text.empty()) return ArdenlumeError::message("empty");
  int total = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return ArdenlumeError::message("not a number: " + text);
    // For "42" the total goes from 0 to 4 and then to 4 * 10 + 2 = 42.
    total = total * 10 + (c - '0');
  }
  if (total == 0) return ArdenlumeError::errorReadingDocument();
  return total;
}

// The limit itself is refused, so 99 passes and 100 does not when the limit is 100.
Status checkBelow(int value, int limit) {
  if (value >= limit) return ArdenlumeError::message("too large");
  return okStatus();
}

Result<std::string> describe(const std::string& text) {
  // On failure this returns the parser's error from describe; otherwise it declares value for the
  // lines below.
  ARDENLUME_ASSIGN_OR_RETURN(const int value, parsePositive(text));
  ARDENLUME_RETURN_IF_ERROR(checkBelow(value, 100));
  return "value " + std::to_string(value);
}

TEST(ResultTest, StepsPassTheFirstErrorOnUnchanged) {
  struct Case {
    const char* input;
    std::optional<std::string> value;
    ArdenlumeError::Case errorCase;
    std::string errorText;
  };
  const std::vector<Case> cases = {
      {"42", "value 42", ArdenlumeError::Case::success, ""},
      {"", std::nullopt, ArdenlumeError::Case::message, "empty"},
      {"4x", std::nullopt, ArdenlumeError::Case::message, "not a number: 4x"},
      {"0", std::nullopt, ArdenlumeError::Case::errorReadingDocument, "Error while reading the provided document"},
      {"100", std::nullopt, ArdenlumeError::Case::message, "too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Result<std::string> result = describe(c.input);
    // An assertion, because the branches below read the value or the error and the wrong one would
    // abort the test program.
    ASSERT_EQ(result.ok(), c.value.has_value());
    if (c.value) {
      EXPECT_EQ(*result, *c.value);
      EXPECT_EQ(result->size(), c.value->size());
    } else {
      EXPECT_EQ(result.error().kind(), c.errorCase);
      EXPECT_EQ(result.error().localizedDescription(), c.errorText);
    }
  }
}

TEST(ResultTest, StatusIsOkByDefaultAndCarriesItsError) {
  const Status fine;
  EXPECT_TRUE(fine.ok());
  EXPECT_TRUE(static_cast<bool>(okStatus()));
  const Status failed = ArdenlumeError::timeOut();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ArdenlumeError::Case::timeOut);
}

TEST(ResultTest, HoldsMoveOnlyValuesAndOtherErrorTypes) {
  Result<std::unique_ptr<int>, std::string> owned = std::make_unique<int>(7);
  ASSERT_TRUE(owned);
  // The move makes value() work on an rvalue, which lets the unique_ptr leave the result.
  std::unique_ptr<int> taken = std::move(owned).value();
  EXPECT_EQ(*taken, 7);

  const Result<int, std::string> failed = std::string("bad tag");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "bad tag");
  EXPECT_EQ(failed.value_or(-1), -1);
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ((Result<int, std::string>(5).value_or(-1)), 5);
}

TEST(ResultTest, ValueBuiltFromConvertibleArgument) {
  // Going from a literal to std::string and then to Result would be two user conversions, which
  // C++ won't chain, so Result must accept the literal directly.
  const Result<std::string> fromLiteral = "plain";
  ASSERT_TRUE(fromLiteral);
  EXPECT_EQ(*fromLiteral, "plain");
}

TEST(ResultDeathTest, ReadingTheWrongSideEndsTheProcessInsteadOfThrowing) {
  const Result<int> failed = ArdenlumeError::canceled();
  // The pattern is a regular expression, hence the escaped parentheses.
  EXPECT_DEATH((void)failed.value(), "value\\(\\) read from a result holding an error");
  const Result<int> fine = 3;
  EXPECT_DEATH((void)fine.error(), "error\\(\\) read from a result holding a value");
  const Status ok;
  EXPECT_DEATH((void)ok.error(), "error\\(\\) read from a successful status");
}

}  // namespace
}  // namespace ardenlume
