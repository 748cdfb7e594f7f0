// Turning typed values of a unit data file into the model's texts, and ids into their bytes.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

#include "ExchangeTestSupport.h"

namespace {

struct IdCase {
  const char* text;
  uint32_t id;
};

// The first character is the first byte in the file, which is the low byte of the value.
const IdCase kIds[] = {
    {"unam", 0x6D616E75u},   {"ab", 0x00006261u},   {"", 0u},
    {"abcdef", 0x64636261u}, {"\xFF\x01", 0x01FFu}, {"h000", 0x30303068u},
};

TEST(PackId, TakesTheFirstFourBytesZeroPadded) {
  for (const auto& c : kIds) EXPECT_EQ(PackId(c.text), c.id) << '"' << c.text << '"';
}

struct RealCase {
  float value;
  const char* text;
};

// Expected texts come from the exact decimal value of each float. The x.xx5 cases are the ones a
// binary approximation (value * 100, or the shortest decimal of the float) gets wrong.
const RealCase kReals[] = {
    {0.0f, "0.00"},
    {-0.0f, "0.00"},
    {0.125f, "0.13"},
    {-0.125f, "-0.13"},
    {0.375f, "0.38"},
    {-0.004f, "0.00"},
    {-0.005f, "0.00"},  // -0.00499999988...: below the half, so no "-0.01" and no sign
    {0.005f, "0.00"},   // 0.00499999988...
    {0.025f, "0.03"},   // 0.02500000037...
    {2.5f, "2.50"},
    {0.5f, "0.50"},
    {-12.25f, "-12.25"},
    {1.005f, "1.00"},              // 1.00499999523...
    {2.675f, "2.67"},              // 2.67499995231...
    {0.285f, "0.28"},              // 0.28499999642...
    {1.115f, "1.12"},              // 1.11500000953...
    {0.045f, "0.05"},              // 0.04500000178...
    {8.345f, "8.35"},              // 8.34500026702...
    {0.995f, "1.00"},              // 0.99500000476...
    {1234567.875f, "1234567.90"},  // 8 significant digits win over 2 decimals
    {1234567.25f, "1234567.30"},
    {-1234567.25f, "-1234567.30"},
    {123456.125f, "123456.13"},
    {16777215.0f, "16777215.00"},
    {99999992.0f, "99999992.00"},
    {100000000.0f, "1E+8"},  // more than 8 integer digits: scientific
    {123456789.0f, "1.2345679E+8"},
    {12345678900.0f, "1.2345679E+10"},
    {-12345678900.0f, "-1.2345679E+10"},
    {1e10f, "1E+10"},
    {FLT_MAX, "3.4028235E+38"},
    {-FLT_MAX, "-3.4028235E+38"},
    {FLT_MIN, "0.00"},
    {std::numeric_limits<float>::denorm_min(), "0.00"},
    {std::numeric_limits<float>::quiet_NaN(), "NAN"},
    {std::numeric_limits<float>::infinity(), "INF"},
    {-std::numeric_limits<float>::infinity(), "-INF"},
};

TEST(RealToText, RoundsTheExactValueHalfAwayFromZero) {
  for (const auto& c : kReals) EXPECT_EQ(RealToText(c.value), c.text) << c.value;
}

const RealCase kCommaReals[] = {
    {0.125f, "0,13"},
    {-1234567.25f, "-1234567,30"},
    {12345678900.0f, "1,2345679E+10"},
    {1e10f, "1E+10"},
};

TEST(RealToText, WritesTheLocaleDecimalSeparator) {
  DecimalSeparatorScope comma(',');
  for (const auto& c : kCommaReals) EXPECT_EQ(RealToText(c.value), c.text) << c.value;
}

TEST(RealToText, EveryFiniteTextReadsBackInBothLocales) {
  for (const char separator : {'.', ','}) {
    DecimalSeparatorScope scope(separator);
    for (const auto& c : kReals) {
      if (!std::isfinite(c.value)) continue;
      const std::string text = RealToText(c.value);
      long double value = 0;
      ASSERT_TRUE(kestrin::TryStrToFloat(text, value)) << text;
      EXPECT_EQ(RealToText(static_cast<float>(value)), text) << "stable after reading back";
    }
  }
}

struct ValueCase {
  int32_t varType;
  int32_t intValue;
  float realValue;
  const char* stringValue;
  const char* text;
};

// Only the value field that belongs to the type code counts.
const ValueCase kValues[] = {
    {0, 0, 9.5f, "x", "0"},
    {0, 42, 0, "", "42"},
    {0, -7, 0, "", "-7"},
    {0, INT_MAX, 0, "", "2147483647"},
    {0, INT_MIN, 0, "", "-2147483648"},
    {1, 5, 2.5f, "x", "2.50"},
    {2, 5, 2.5f, "x", "2.50"},
    {2, 0, -0.004f, "", "0.00"},
    {3, 5, 2.5f, "Knight", "Knight"},
    {3, 0, 0, "", ""},
    {3, 0, 0, " - ", " - "},
    {4, 5, 2.5f, "x", ""},
    {-1, 5, 2.5f, "x", ""},
};

TEST(ValueToText, ConvertsByTheTypeCode) {
  for (const auto& c : kValues) {
    TUnitParams params;
    params.VarType = c.varType;
    params.IntValue = c.intValue;
    params.RealValue = c.realValue;
    params.StringValue = c.stringValue;
    EXPECT_EQ(ValueToText(params), c.text) << "code " << c.varType;
  }
}

}  // namespace
