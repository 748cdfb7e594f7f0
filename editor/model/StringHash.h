// Hashing for the model's indexes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// 32-bit FNV-1a: cheap for the short ids it is used on, and every byte affects every bit.
inline uint32_t Fnv1a32(std::string_view text) noexcept {
  uint32_t hash = 2166136261u;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

// The slot of a table of slotCount slots (any count up to 2^32) that a hash picks: the hash is
// spread by Fibonacci hashing, and the high bits of the product scale it to the table, so every
// bit of the hash has a say. For a power of two this is the product's top bits.
inline std::size_t HashSlot(uint32_t hash, std::size_t slotCount) noexcept {
  const uint32_t spread = hash * 2654435769u;
  return static_cast<std::size_t>((static_cast<uint64_t>(spread) * slotCount) >> 32);
}
