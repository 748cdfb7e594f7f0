// Byte-exact text forms of the values held in a unit data file, shared by every command.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace zvktool {

// The four bytes of an id (or a trailer) in file order: the first file byte is the low byte.
std::array<unsigned char, 4> IdBytes(uint32_t id);
uint32_t IdFromBytes(const std::array<unsigned char, 4>& bytes);

namespace detail {

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// 10^0 to 10^19, every power of ten a uint64_t holds.
inline constexpr auto kPowersOfTen = [] {
  std::array<uint64_t, 20> powers{};
  uint64_t power = 1;
  for (uint64_t& entry : powers) {
    entry = power;
    power *= 10;  // wraps after the last, which is not kept
  }
  return powers;
}();

}  // namespace detail

// The number of decimal digits of value, 1 for 0.
template <class Unsigned>
int DigitCount(Unsigned value) {
  // floor(log10(2^bits)) by a multiplication, then one comparison for the rest.
  const int bits = std::numeric_limits<Unsigned>::digits - std::countl_zero(value | 1u);
  const int guess = (bits * 1233) >> 12;
  return guess + ((value | 1u) >= detail::kPowersOfTen[guess] ? 1 : 0);
}

// The digits of value written at at, which has room for them, two a step; returns the end.
template <class Unsigned>
char* PutUnsigned(char* at, Unsigned value) {
  char* const end = at + DigitCount(value);
  char* digit = end;
  while (value >= 100) {
    digit -= 2;
    std::memcpy(digit, detail::kDigitPairs + 2 * (value % 100), 2);
    value /= 100;
  }
  if (value >= 10) {
    std::memcpy(digit - 2, detail::kDigitPairs + 2 * value, 2);
  } else {
    digit[-1] = static_cast<char>('0' + value);
  }
  return end;
}

// The shortest decimal that reads back to exactly this finite 32-bit real, as std::to_chars
// writes it: "270.5", "1e+10", "-0.0" for the negative zero (which JSON readers would otherwise
// take for the integer 0).
std::string ShortestReal(float value);
// The same written at at, which has room for kShortestRealRoom characters; returns the end.
constexpr std::size_t kShortestRealRoom = 32;
char* PutShortestReal(char* at, float value);
// The real's 32 bits as eight lower-case hex digits, most significant first.
std::string RealBits(float value);
float RealFromBits(uint32_t bits);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

std::string HexBytes(std::string_view bytes);

}  // namespace zvktool
