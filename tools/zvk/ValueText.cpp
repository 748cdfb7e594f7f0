#include "ValueText.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace zvktool {

std::array<unsigned char, 4> IdBytes(uint32_t id) {
  return {static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
          static_cast<unsigned char>(id >> 16), static_cast<unsigned char>(id >> 24)};
}

uint32_t IdFromBytes(const std::array<unsigned char, 4>& bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
         uint32_t{bytes[3]} << 24;
}

namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The decimal digits of value, written to end just before end; returns where they start.
char* DigitsBefore(char* end, uint64_t value) {
  while (value >= 100) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * (value % 100), 2);
    value /= 100;
  }
  if (value >= 10) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * value, 2);
  } else {
    *--end = static_cast<char>('0' + value);
  }
  return end;
}

// Most reals in unit data are whole numbers or have a few decimals (270, 0.5 aside, 2345.67),
// and std::to_chars spends most of its time proving in general what is plain for these. For
// 1 <= |value| < 2^24 the decimal with d decimals nearest to value is m / 10^d with
// m = round(value * 10^d), and value * 10^d, m and their distance are exact in a double for
// d <= 3; it reads back to value when it lies closer than half the distance to the next real.
// The first d for which it does gives the fewest digits, which is std::to_chars's answer; a
// distance exactly on a half, where rounding rules would decide, is left to std::to_chars, and so
// is anything else (null).
char* PutFewDecimals(char* at, float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127;  // |value| in [2^e, 2^(e+1))
  if (exponent < 0 || exponent > 23) return nullptr;
  const double magnitude = std::fabs(static_cast<double>(value));
  // Half the distance to the next real, 2^(e-24); value is not a power of two here unless it is
  // whole.
  const double half = std::bit_cast<double>(static_cast<uint64_t>(1023 + exponent - 24) << 52);
  static constexpr double kPowers[] = {1, 10, 100, 1000};
  // Adding and taking away 2^52 rounds a double below 2^52 to the nearest whole number (ties to
  // even), as the processor rounds every sum; the build must not let the compiler reorder
  // floating-point sums (no -ffast-math), which would cancel the two.
  constexpr double kRound = 4503599627370496.0;
  for (int decimals = 0; decimals < 4; ++decimals) {
    const double scaled = magnitude * kPowers[decimals];
    const double nearest = (scaled + kRound) - kRound;
    const double distance = std::fabs(nearest - scaled);
    const double limit = half * kPowers[decimals];
    if (distance == 0.5 || distance == limit) return nullptr;
    if (distance > limit) continue;
    char digits[24];
    char* end = digits + sizeof digits;
    char* first = DigitsBefore(end, static_cast<uint64_t>(nearest));
    if (value < 0) *at++ = '-';
    const auto count = static_cast<std::size_t>(end - first);
    if (decimals == 0) {
      // A whole number: in full, or as d.ddde+XX where that is shorter (1e+05, 1.5e+07).
      std::size_t significant = count;
      while (significant > 1 && first[significant - 1] == '0') --significant;
      if (significant + (significant > 1 ? 1 : 0) + 4 < count) {
        *at++ = first[0];
        if (significant > 1) {
          *at++ = '.';
          std::memcpy(at, first + 1, significant - 1);
          at += significant - 1;
        }
        std::memcpy(at, "e+0", 3);  // below 2^24 the exponent is one digit
        at[3] = static_cast<char>('0' + (count - 1));
        return at + 4;
      }
      std::memcpy(at, first, count);
      return at + count;
    }
    const auto whole = count - static_cast<std::size_t>(decimals);
    std::memcpy(at, first, whole);
    at[whole] = '.';
    std::memcpy(at + whole + 1, first + whole, static_cast<std::size_t>(decimals));
    return at + count + 1;
  }
  return nullptr;
}

}  // namespace

char* PutShortestReal(char* at, float value) {
  // JSON readers take "-0" for the integer zero and lose its sign; "-0.0" keeps it.
  if (value == 0 && std::signbit(value)) {
    std::memcpy(at, "-0.0", 4);
    return at + 4;
  }
  if (char* end = PutFewDecimals(at, value)) return end;
  return std::to_chars(at, at + kShortestRealRoom, value).ptr;
}

std::string ShortestReal(float value) {
  char text[kShortestRealRoom];
  return std::string(text, PutShortestReal(text, value));
}

std::string RealBits(float value) {
  char text[9];
  const auto result = std::to_chars(text, text + 8, std::bit_cast<uint32_t>(value), 16);
  const std::string digits(text, result.ptr);
  return std::string(8 - digits.size(), '0') + digits;
}

float RealFromBits(uint32_t bits) {
  return std::bit_cast<float>(bits);
}

namespace {

// Length of the UTF-8 sequence at the start of bytes, or 0 when it is not a valid one.
std::size_t Utf8SequenceLength(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong below U+10000
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (bytes.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t length = Utf8SequenceLength(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

std::string HexBytes(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

}  // namespace zvktool
