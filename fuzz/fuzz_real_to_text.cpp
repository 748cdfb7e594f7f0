// Feeds the first four bytes of the input, as the 32-bit real a unit data file holds, to the text
// form that the property grid shows. A finite value must give a text that the floating-point
// conversion reads back, under the same decimal separator, to within the rounding the form allows:
// half a hundredth, or half a unit in the eighth significant digit for large values. NaN and the
// infinities must give texts that the conversion refuses, so they are never saved as numbers.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Conversions.h"
#include "FuzzCheck.h"
#include "UnitExchange.h"

namespace {

// The largest distance the displayed text may lie from the value.
long double AllowedError(float value) {
  const long double magnitude = std::fabs(static_cast<long double>(value));
  return std::max(0.005L, 5e-8L * magnitude) * (1 + 1e-12L);
}

bool OnlyNumberCharacters(const std::string& text, char separator) {
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || c == separator || c == '-' || c == 'E' || c == '+'))
      return false;
  return true;
}

void Check(float value, char separator) {
  kestrin::SetDecimalSeparator(separator);
  const std::string text = RealToText(value);
  long double read = 0;
  const bool accepted = kestrin::TryStrToFloat(text, read);
  if (!std::isfinite(value)) {
    FUZZ_CHECK(!accepted);
    return;
  }
  FUZZ_CHECK(accepted);
  FUZZ_CHECK(OnlyNumberCharacters(text, separator));
  FUZZ_CHECK(std::fabs(read - static_cast<long double>(value)) <= AllowedError(value));

  TUnitParams params;
  params.VarType = 2;
  params.RealValue = value;
  FUZZ_CHECK(ValueToText(params) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < sizeof(float)) return 0;
  float value = 0;
  std::memcpy(&value, data, sizeof value);
  Check(value, '.');
  Check(value, ',');
  return 0;
}
