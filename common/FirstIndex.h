// TFirstIndex: the table behind every lookup by text (units by id, the catalogue by field name
// and id, field ids, INI sections and names, string list names).
#pragma once

#include <absl/container/flat_hash_map.h>
#include <absl/container/internal/hashtable_debug.h>
#include <absl/hash/hash.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace kestrin {

enum class TLetterCase { Exact, Ignored };

// The hash of every text table. Game data files choose the keys, so the hash must be one that a
// file cannot aim at: abseil's, seeded anew in every process. A fixed hash let 400,000 unit ids
// built to collide pile up in one run of slots, and loading took minutes instead of seconds.
struct TExactTextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return absl::Hash<std::string_view>{}(text);
  }
};

struct TExactTextEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};

// Letter case ignored (ASCII), as the INI reading and the name=value lookups compare names: the
// hash of a text is that of its lower-case form, made in short pieces without a copy.
struct TCaseFreeTextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return absl::Hash<TCaseFree>{}(TCaseFree{text});
  }

 private:
  struct TCaseFree {
    std::string_view text;

    template <class State>
    friend State AbslHashValue(State state, const TCaseFree& value) {
      char lowered[64];
      for (std::size_t at = 0; at < value.text.size(); at += sizeof lowered) {
        const std::size_t length = std::min(sizeof lowered, value.text.size() - at);
        for (std::size_t i = 0; i < length; ++i) {
          const char c = value.text[at + i];
          lowered[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        state = State::combine_contiguous(std::move(state), lowered, length);
      }
      return State::combine(std::move(state), value.text.size());
    }
  };
};

struct TCaseFreeTextEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
      const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
      if (x != y) return false;
    }
    return true;
  }
};

// Text to value, where the first value indexed under a text stays: every lookup of the system
// takes the first match in list or file order, and the owner indexes its items in that order.
// Key is std::string when the index keeps its own copy of each text, or std::string_view when the
// texts lie in storage that outlives the index and never moves.
template <class Value, TLetterCase Case = TLetterCase::Exact, class Key = std::string>
class TFirstIndex {
  using Hash = std::conditional_t<Case == TLetterCase::Exact, TExactTextHash, TCaseFreeTextHash>;
  using Equal = std::conditional_t<Case == TLetterCase::Exact, TExactTextEqual, TCaseFreeTextEqual>;

 public:
  // Indexes value under key unless an equal key is indexed already; gives the value now indexed
  // under key and whether it is the one just given.
  std::pair<Value&, bool> Add(std::string_view key, Value value) {
    const auto [at, added] = map_.try_emplace(key, std::move(value));
    return {at->second, added};
  }

  const Value* Find(std::string_view key) const {
    const auto at = map_.find(key);
    return at == map_.end() ? nullptr : &at->second;
  }
  Value* Find(std::string_view key) {
    const auto at = map_.find(key);
    return at == map_.end() ? nullptr : &at->second;
  }

  void Erase(std::string_view key) {
    const auto at = map_.find(key);
    if (at != map_.end()) map_.erase(at);
  }
  void Clear() { map_.clear(); }
  void Reserve(std::size_t count) { map_.reserve(count); }
  std::size_t Size() const { return map_.size(); }

  // How many groups of slots a lookup of key searches beyond the first: near zero for any keys
  // while the hash cannot be aimed at. For tests.
  std::size_t ProbesOf(std::string_view key) const {
    return absl::container_internal::GetHashtableDebugNumProbes(map_, Key(key));
  }

 private:
  absl::flat_hash_map<Key, Value, Hash, Equal> map_;
};

}  // namespace kestrin
