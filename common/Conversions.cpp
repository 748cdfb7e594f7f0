#include "Conversions.h"

#include <atomic>
#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>

#include "Errors.h"

namespace kestrin {

namespace {

std::atomic<char> decimalSeparator{'.'};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view SkipLeadingSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string_view DropTrailingSpaces(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

// The length of the hexadecimal prefix that starts text; 0 when there is none.
std::size_t HexPrefixLength(std::string_view text) {
  if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) return 1;
  if (text.starts_with("0x") || text.starts_with("0X")) return 2;
  return 0;
}

// At most eight significant digits: the number is taken as the 32 bits of a two's complement.
bool ParseHex(std::string_view digits, int32_t& value) {
  if (digits.empty()) return false;
  uint32_t bits = 0;
  int significant = 0;
  for (char c : digits) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return false;
    if (bits != 0 || digit != 0) ++significant;
    if (significant > 8) return false;
    bits = (bits << 4) | static_cast<uint32_t>(digit);
  }
  value = static_cast<int32_t>(bits);
  return true;
}

bool ParseDecimal(std::string_view text, int32_t& value) {
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return false;
  // The magnitude of the most negative value is one more than that of the most positive.
  const int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + (negative ? 1 : 0);
  int64_t magnitude = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > limit) return false;
  }
  value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return true;
}

// A floating-point text taken apart; the views point into the text.
struct FloatParts {
  bool negative = false;
  std::string_view whole;
  std::string_view fraction;
  bool exponentNegative = false;
  std::string_view exponent;
};

std::string_view TakeDigits(std::string_view& text) {
  std::size_t count = 0;
  while (count < text.size() && IsDigit(text[count])) ++count;
  const std::string_view digits = text.substr(0, count);
  text.remove_prefix(count);
  return digits;
}

bool TakeSign(std::string_view& text) {
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  return negative;
}

bool SplitFloat(std::string_view text, char separator, FloatParts& parts) {
  parts.negative = TakeSign(text);
  parts.whole = TakeDigits(text);
  if (text.starts_with(separator)) {
    text.remove_prefix(1);
    parts.fraction = TakeDigits(text);
  }
  // The platform asks for digits before the separator: ".5" is refused, while "5." is a number.
  if (parts.whole.empty()) return false;
  if (text.starts_with('e') || text.starts_with('E')) {
    text.remove_prefix(1);
    parts.exponentNegative = TakeSign(text);
    parts.exponent = TakeDigits(text);
    if (parts.exponent.empty()) return false;
  }
  return text.empty();
}

// Large enough that no text the machine can hold moves the value back into range, small enough
// that adding a digit count to it cannot overflow.
constexpr int64_t kExponentCap = int64_t{1} << 50;

int64_t ExponentValue(const FloatParts& parts) {
  int64_t exponent = 0;
  for (char c : parts.exponent) {
    exponent = exponent * 10 + (c - '0');
    if (exponent > kExponentCap) {
      exponent = kExponentCap;
      break;
    }
  }
  return parts.exponentNegative ? -exponent : exponent;
}

// Where the first significant digit stands, as a power of ten; none for a zero mantissa.
bool LeadingDigitPower(const FloatParts& parts, int64_t exponent, int64_t& power) {
  const std::size_t wholeStart = parts.whole.find_first_not_of('0');
  if (wholeStart != std::string_view::npos) {
    power = exponent + static_cast<int64_t>(parts.whole.size() - wholeStart) - 1;
    return true;
  }
  const std::size_t fractionStart = parts.fraction.find_first_not_of('0');
  if (fractionStart == std::string_view::npos) return false;
  power = exponent - static_cast<int64_t>(fractionStart) - 1;
  return true;
}

// from_chars reads the C locale's notation whatever locale the process has set.
bool ConvertFloat(const FloatParts& parts, long double& value) {
  const int64_t exponent = ExponentValue(parts);
  int64_t power = 0;
  if (!LeadingDigitPower(parts, exponent, power)) {
    value = parts.negative ? -0.0L : 0.0L;
    return true;
  }
  std::string normal;
  normal.reserve(parts.whole.size() + parts.fraction.size() + 32);
  if (parts.negative) normal += '-';
  normal += parts.whole.empty() ? std::string_view("0") : parts.whole;
  normal += '.';
  normal += parts.fraction.empty() ? std::string_view("0") : parts.fraction;
  normal += 'e';
  normal += std::to_string(exponent);

  long double parsed = 0;
  const auto [end, error] = std::from_chars(normal.data(), normal.data() + normal.size(), parsed);
  if (error == std::errc::result_out_of_range && power < 0) {
    // Below the normal range of the extended real (from_chars refuses subnormal results too):
    // the value is read as zero rather than refused.
    value = parts.negative ? -0.0L : 0.0L;
    return true;
  }
  if (error != std::errc{} || end != normal.data() + normal.size() || !std::isfinite(parsed))
    return false;
  value = parsed;
  return true;
}

}  // namespace

char DecimalSeparator() {
  return decimalSeparator.load(std::memory_order_relaxed);
}

void SetDecimalSeparator(char separator) {
  decimalSeparator.store(separator, std::memory_order_relaxed);
}

void InitDecimalSeparatorFromLocale() {
  const std::lconv* conventions = std::localeconv();
  const char* point = conventions != nullptr ? conventions->decimal_point : nullptr;
  // A separator of several bytes (or none) cannot be a single character; keep the point then.
  const bool single = point != nullptr && point[0] != '\0' && point[1] == '\0';
  SetDecimalSeparator(single ? point[0] : '.');
}

bool TryStrToInt(std::string_view text, int32_t& value) {
  const std::string_view rest = SkipLeadingSpaces(text);
  if (const std::size_t prefix = HexPrefixLength(rest); prefix > 0)
    return ParseHex(rest.substr(prefix), value);
  return ParseDecimal(rest, value);
}

int32_t StrToInt(std::string_view text) {
  int32_t value = 0;
  if (!TryStrToInt(text, value))
    throw EConvertError(Format("'%s' is not a valid integer value", text));
  return value;
}

bool TryStrToFloat(std::string_view text, long double& value) {
  FloatParts parts;
  if (!SplitFloat(DropTrailingSpaces(SkipLeadingSpaces(text)), DecimalSeparator(), parts))
    return false;
  return ConvertFloat(parts, value);
}

long double StrToFloat(std::string_view text) {
  long double value = 0;
  if (!TryStrToFloat(text, value))
    throw EConvertError(Format("'%s' is not a valid floating point value", text));
  return value;
}

}  // namespace kestrin
