/*
 * Table-driven tests of kestrin's text-to-number conversions. They cover accepted and refused
 * integer and float texts under a point and a comma separator, the exact messages StrToInt and
 * StrToFloat raise, and how InitDecimalSeparatorFromLocale follows LC_NUMERIC. The fixture sets a
 * point before each test and restores the separator it found afterwards.
 */
#include "Conversions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <optional>

#include "Errors.h"

namespace {

using kestrin::SetDecimalSeparator;

// Every test starts from the point and leaves the separator as it found it.
class ConversionsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDecimalSeparator('.'); }
  void TearDown() override { SetDecimalSeparator(saved_); }

 private:
  // This is read when the fixture is constructed, before SetUp runs, so TearDown can restore
  // whatever separator was in effect.
  char saved_ = kestrin::DecimalSeparator();
};

struct IntCase {
  const char* text;
  std::optional<int32_t> value;  // none: refused
};

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// The integer parser accepts leading spaces but no tab or trailing space. A sign is allowed only
// before decimal digits. Hex comes through $, x or 0x, and up to 32 bits are taken as their bit
// pattern: $FFFFFFFF gives -1 and $80000000 gives kMin. Leading zeros do not count toward that
// limit.
const IntCase kIntegerTexts[] = {
    {"0", 0},
    {"42", 42},
    {"  42", 42},
    {"+7", 7},
    {"-7", -7},
    {"-0", 0},
    {"007", 7},
    {"2147483647", kMax},
    {"-2147483648", kMin},
    {"$FF", 255},
    {"$ff", 255},
    {"xA", 10},
    {"X1f", 31},
    {"0x10", 16},
    {"0X7FFFFFFF", kMax},
    {"$FFFFFFFF", -1},
    {"$80000000", kMin},
    {"$000000001", 1},
    {"  $10", 16},
    {"", std::nullopt},
    {" ", std::nullopt},
    {"-", std::nullopt},
    {"+", std::nullopt},
    {"$", std::nullopt},
    {"x", std::nullopt},
    {"0x", std::nullopt},
    {"42 ", std::nullopt},
    {"4 2", std::nullopt},
    {"\t42", std::nullopt},
    {"2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"99999999999999999999", std::nullopt},
    {"$100000000", std::nullopt},
    {"$G", std::nullopt},
    {"-$10", std::nullopt},
    {"+0x10", std::nullopt},
    {"$-1", std::nullopt},
    {"1.5", std::nullopt},
    {"1e3", std::nullopt},
    {"--1", std::nullopt},
    {"42abc", std::nullopt},
    {"٤٢", std::nullopt},
};

TEST_F(ConversionsTest, IntegerTexts) {
  // The same integer table must hold under either separator.
  for (const char separator : {'.', ','}) {
    SetDecimalSeparator(separator);
    for (const IntCase& c : kIntegerTexts) {
      int32_t value = 12345;
      ASSERT_EQ(kestrin::TryStrToInt(c.text, value), c.value.has_value()) << '"' << c.text << '"';
      if (c.value) {
        EXPECT_EQ(value, *c.value) << '"' << c.text << '"';
      }
    }
  }
}

struct FloatCase {
  const char* text;
  std::optional<long double> value;  // none: refused
};

// With a point, digits must come before the separator, and spaces may surround the number but not
// sit inside it. An exponent below the range gives zero. One above the long double maximum is
// refused whatever the mantissa: 10000e4929 equals 1e4933 and is refused. inf, nan and hex are
// refused.
const FloatCase kPointTexts[] = {
    {"5", 5.0L},
    {"5.", 5.0L},
    {".5", std::nullopt},  // digits must come before the separator
    {"-.5", std::nullopt},
    {"+.5e1", std::nullopt},
    {"  -1.25  ", -1.25L},
    {"+2.5e3", 2500.0L},
    {"1E-2", 0.01L},
    {"1e+2", 100.0L},
    {"-0", 0.0L},
    {"0e99999999999999999999", 0.0L},
    {"1e-5000", 0.0L},
    {"1.18e4932", 1.18e4932L},
    {"0.0001e4936", 1e4932L},
    {"1e5000", std::nullopt},
    {"1e4933", std::nullopt},
    {"10000e4929", std::nullopt},
    {"1e99999999999999999999", std::nullopt},
    {"", std::nullopt},
    {" ", std::nullopt},
    {".", std::nullopt},
    {"-", std::nullopt},
    {"+", std::nullopt},
    {"-.", std::nullopt},
    {"e5", std::nullopt},
    {".e5", std::nullopt},
    {"1e", std::nullopt},
    {"1e+", std::nullopt},
    {"1e 5", std::nullopt},
    {"1,5", std::nullopt},
    {"1.5x", std::nullopt},
    {"1..5", std::nullopt},
    {"1 .5", std::nullopt},
    {"- 1", std::nullopt},
    {"\t1", std::nullopt},
    {"1.5\t", std::nullopt},
    {"inf", std::nullopt},
    {"nan", std::nullopt},
    {"0x10", std::nullopt},
    {"$10", std::nullopt},
};

// With a comma, the point is an ordinary invalid character, so 1.5 is refused, while surrounding
// spaces and an exponent still work.
const FloatCase kCommaTexts[] = {
    {"1,5", 1.5L},
    {",5", std::nullopt},
    {"5,", 5.0L},
    {" -2,5E1 ", -25.0L},
    {"7", 7.0L},
    {"1.5", std::nullopt},
    {",", std::nullopt},
    {"1,5,", std::nullopt},
    {"1.5e3", std::nullopt},
};

void ExpectFloatTexts(char separator, const FloatCase* begin, const FloatCase* end) {
  SetDecimalSeparator(separator);
  for (const FloatCase* c = begin; c != end; ++c) {
    long double value = 12345;
    ASSERT_EQ(kestrin::TryStrToFloat(c->text, value), c->value.has_value())
        << '"' << c->text << "\" with separator " << separator;
    if (c->value) {
      EXPECT_EQ(value, *c->value) << '"' << c->text << '"';
    }
  }
}

TEST_F(ConversionsTest, FloatTextsWithAPoint) {
  ExpectFloatTexts('.', std::begin(kPointTexts), std::end(kPointTexts));
}

TEST_F(ConversionsTest, FloatTextsWithAComma) {
  ExpectFloatTexts(',', std::begin(kCommaTexts), std::end(kCommaTexts));
}

// 1e-4940 lies below long double's smallest normal value; it is accepted rather than refused.
TEST_F(ConversionsTest, ValuesBelowTheNormalRangeAreValid) {
  long double value = -1;
  ASSERT_TRUE(kestrin::TryStrToFloat("1e-4940", value));
  EXPECT_GE(value, 0.0L);
  EXPECT_LT(value, std::numeric_limits<long double>::min());
}

TEST_F(ConversionsTest, RefusalsRaiseWithTheTextAsGiven) {
  EXPECT_EQ(kestrin::StrToInt(" -12"), -12);
  EXPECT_DOUBLE_EQ(static_cast<double>(kestrin::StrToFloat(" 2.5 ")), 2.5);
  // Runs convert and returns its EConvertError message, or "no error" when nothing is thrown;
  // other exception types escape and fail the test.
  const auto message = [](auto&& convert) -> std::string {
    try {
      convert();
    } catch (const kestrin::EConvertError& error) {
      return error.what();
    }
    return "no error";
  };
  EXPECT_EQ(message([] { kestrin::StrToInt(" 4x "); }), "' 4x ' is not a valid integer value");
  EXPECT_EQ(message([] { kestrin::StrToInt(""); }), "'' is not a valid integer value");
  EXPECT_EQ(message([] { kestrin::StrToFloat("1,5 "); }),
            "'1,5 ' is not a valid floating point value");
  SetDecimalSeparator(',');
  EXPECT_EQ(message([] { kestrin::StrToFloat("1.5"); }),
            "'1.5' is not a valid floating point value");
}

TEST_F(ConversionsTest, SeparatorComesFromTheProcessLocale) {
  SetDecimalSeparator(',');
  // The C locale uses a point, so reading it must replace the comma set just before.
  ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
  kestrin::InitDecimalSeparatorFromLocale();
  EXPECT_EQ(kestrin::DecimalSeparator(), '.');

  const char* commaLocales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"};
  const char* found = nullptr;
  for (const char* name : commaLocales)
    if ((found = std::setlocale(LC_NUMERIC, name)) != nullptr) break;
  // The test is skipped, not failed, when none of the candidate comma locales is installed.
  if (found == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
  kestrin::InitDecimalSeparatorFromLocale();
  EXPECT_EQ(kestrin::DecimalSeparator(), ',');
  // The conversion follows the separator it is given, not the process locale.
  SetDecimalSeparator('.');
  long double value = 0;
  EXPECT_TRUE(kestrin::TryStrToFloat("1.5", value));
  EXPECT_EQ(value, 1.5L);
  // Restores LC_NUMERIC to C, since the fixture restores only the library's separator and not the
  // process locale.
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
