// Byte-exact text forms of the values held in a unit data file, shared by every command.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zvktool {

// The four bytes of an id (or a trailer) in file order: the first file byte is the low byte.
std::array<unsigned char, 4> IdBytes(uint32_t id);
uint32_t IdFromBytes(const std::array<unsigned char, 4>& bytes);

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
