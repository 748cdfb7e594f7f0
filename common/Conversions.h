// Number conversions with the acceptance rules and messages of the platform.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrin {

// The decimal separator of the user's locale settings, read once at start-up; tests set it.
char DecimalSeparator();
void SetDecimalSeparator(char separator);
// Reads the separator from the process locale (LC_NUMERIC, after setlocale(LC_ALL, "")).
void InitDecimalSeparatorFromLocale();

// Integer: optional leading spaces; then an optional "+" or "-" and decimal digits that fit a
// signed 32-bit integer, or a hexadecimal number introduced by "$", "x", "X", "0x" or "0X" of at
// most 32 bits (taken as the two's complement bits, so "$FFFFFFFF" is -1); nothing may follow.
bool TryStrToInt(std::string_view text, int32_t& value);
// Raises EConvertError "'%s' is not a valid integer value".
int32_t StrToInt(std::string_view text);

// Floating point: optional leading spaces, an optional sign, digits with an optional fraction
// after DecimalSeparator() (at least one digit before it: ".5" is refused), an optional exponent
// ("E" or "e", optional sign, digits), optional trailing spaces; the value must lie within the
// range of long double (the extended real).
bool TryStrToFloat(std::string_view text, long double& value);
// Raises EConvertError "'%s' is not a valid floating point value".
long double StrToFloat(std::string_view text);

}  // namespace kestrin
