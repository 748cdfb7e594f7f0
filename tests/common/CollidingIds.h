// Texts built to collide under a fixed hash, as an attack on the game data would build unit ids.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// 32-bit FNV-1a, the fixed hash that the text tables once used.
inline uint32_t Fnv1a32(std::string_view text, uint32_t hash = 2166136261u) {
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

// 2^rounds distinct lower-case texts with one and the same FNV-1a hash: each round finds two
// blocks of eight letters that take the hash from the same state to the same state (a birthday
// search over random blocks, some 40,000 of them), and every text picks one block of each round.
inline std::vector<std::string> FnvCollidingIds(int rounds) {
  std::vector<std::string> ids(1);
  uint32_t state = 2166136261u;
  uint64_t random = 88172645463325252u;
  for (int round = 0; round < rounds; ++round) {
    std::unordered_map<uint32_t, std::string> seen;
    for (;;) {
      std::string block(8, 'a');
      for (char& c : block) {
        random ^= random << 13;
        random ^= random >> 7;
        random ^= random << 17;
        c = static_cast<char>('a' + random % 26);
      }
      const uint32_t next = Fnv1a32(block, state);
      const auto [at, added] = seen.try_emplace(next, block);
      if (added || at->second == block) continue;
      std::vector<std::string> longer;
      for (const std::string& id : ids) {
        longer.push_back(id + at->second);
        longer.push_back(id + block);
      }
      ids.swap(longer);
      state = next;
      break;
    }
  }
  return ids;
}
