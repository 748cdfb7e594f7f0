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

// A whole number below 2^24 whose digits are at at and end before end: in full, or as d.ddde+X
// where that is shorter (1e+05, 1.5e+07), as std::to_chars writes it.
char* ShortenWholeNumber(char* at, char* end) {
  const auto count = static_cast<std::size_t>(end - at);
  std::size_t significant = count;
  while (significant > 1 && at[significant - 1] == '0') --significant;
  if (significant + (significant > 1 ? 1 : 0) + 4 >= count) return end;
  if (significant > 1) {
    std::memmove(at + 2, at + 1, significant - 1);
    at[1] = '.';
    at += significant + 1;
  } else {
    at += 1;
  }
  std::memcpy(at, "e+0", 3);  // below 2^24 the exponent is one digit
  at[3] = static_cast<char>('0' + (count - 1));
  return at + 4;
}

// n / 10^decimals with its sign; the point goes before the last decimals digits, and there is at
// least one digit before it.
inline char* PutDecimal(char* at, bool negative, uint64_t n, int decimals) {
  if (negative) *at++ = '-';
  char* end = PutUnsigned(at, n);
  if (decimals == 0) return ShortenWholeNumber(at, end);
  for (int i = 0; i < decimals; ++i) end[-i] = end[-i - 1];
  end[-decimals] = '.';
  return end + 1;
}

// Most reals in unit data are whole numbers or have a few decimals (270, 0.5 aside, 2345.67),
// and std::to_chars spends most of its time proving in general what is plain for these. For
// 1 <= |value| < 2^24 the value is m / 2^s exactly, with m below 2^24 and s from 0 to 23, and the
// decimal with d decimals nearest to it is n / 10^d with n = round(m * 10^d / 2^s); m * 10^d and
// the distance are whole numbers in units of 2^-s for d <= 3, so all of it is exact in integers.
// The decimal reads back to value when it lies closer than half the distance to the next real,
// 10^d / 2 in these units; the first d for which it does gives the fewest digits, which is
// std::to_chars's answer. A value exactly halfway between two decimals, or a distance exactly at
// the limit, where rounding rules would decide, is left to std::to_chars, and so is anything else
// (null).
char* PutFewDecimals(char* at, float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127;  // |value| in [2^e, 2^(e+1))
  if (exponent < 0 || exponent > 23) return nullptr;
  const uint64_t mantissa = (bits & 0x7FFFFFu) | 0x800000u;
  const int shift = 23 - exponent;
  const uint64_t one = uint64_t{1} << shift;
  static constexpr uint64_t kScales[] = {1, 10, 100, 1000};
  for (int decimals = 0; decimals < 4; ++decimals) {
    const uint64_t scaled = mantissa * kScales[decimals];
    const uint64_t rest = scaled & (one - 1);
    if (2 * rest == one) return nullptr;
    const bool up = 2 * rest > one;
    const uint64_t distance = up ? one - rest : rest;
    if (2 * distance == kScales[decimals]) return nullptr;
    if (2 * distance > kScales[decimals]) continue;
    return PutDecimal(at, value < 0, (scaled >> shift) + (up ? 1 : 0), decimals);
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
