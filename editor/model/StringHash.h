// Hashing for the model's indexes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Lets maps keyed by std::string be searched with a string_view, so a lookup never copies the
// name it is given.
struct TransparentStringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>{}(text);
  }
};

// 32-bit FNV-1a: cheap for the short ids it is used on, and every byte affects every bit.
inline uint32_t Fnv1a32(std::string_view text) noexcept {
  uint32_t hash = 2166136261u;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}
