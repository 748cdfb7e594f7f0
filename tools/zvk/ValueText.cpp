#include "ValueText.h"

#include <bit>
#include <charconv>
#include <cmath>

namespace zvktool {

std::array<unsigned char, 4> IdBytes(uint32_t id) {
  return {static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
          static_cast<unsigned char>(id >> 16), static_cast<unsigned char>(id >> 24)};
}

uint32_t IdFromBytes(const std::array<unsigned char, 4>& bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
         uint32_t{bytes[3]} << 24;
}

std::string ShortestReal(float value) {
  // JSON readers take "-0" for the integer zero and lose its sign; "-0.0" keeps it.
  if (value == 0 && std::signbit(value)) return "-0.0";
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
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
