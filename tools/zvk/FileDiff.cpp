#include "FileDiff.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <map>
#include <tuple>

#include "FileWalk.h"
#include "Listing.h"
#include "ZvkReader.h"

namespace zvktool {

namespace {

// Modifications kept compactly, each in a record of a few numbers and its text in one buffer for
// all: the side of a comparison that is looked up costs about a third of a file object.
class TModStore {
 public:
  void Add(const TUnitParamsView& mod) {
    TMod kept{mod.ModId, mod.VarType, 0, mod.Trailer, texts_.size(), 0};
    if (mod.VarType == 0) kept.Value = static_cast<uint32_t>(mod.IntValue);
    if (mod.VarType == 1 || mod.VarType == 2) kept.Value = std::bit_cast<uint32_t>(mod.RealValue);
    if (mod.VarType == 3) {
      kept.TextLength = mod.StringValue.size();
      texts_.append(mod.StringValue);
    }
    mods_.push_back(kept);
  }
  void Clear() {
    mods_.clear();
    texts_.clear();
  }
  std::size_t Count() const { return mods_.size(); }

  // The modification at index as the reader would hand it out; its text points into this store.
  TUnitParamsView View(std::size_t index) const {
    const TMod& mod = mods_[index];
    TUnitParamsView view;
    view.ModId = mod.ModId;
    view.VarType = mod.VarType;
    view.IntValue = static_cast<int32_t>(mod.Value);
    view.RealValue = std::bit_cast<float>(mod.Value);
    view.StringValue = std::string_view(texts_).substr(mod.TextAt, mod.TextLength);
    view.Trailer = mod.Trailer;
    return view;
  }
  uint32_t IdAt(std::size_t index) const { return mods_[index].ModId; }

 private:
  struct TMod {
    uint32_t ModId;
    int32_t VarType;
    uint32_t Value;  // the integer or the real's bits
    uint32_t Trailer;
    std::size_t TextAt;
    std::size_t TextLength;
  };
  std::vector<TMod> mods_;
  std::string texts_;
};

// A unit of one side: its entry and where its modifications lie in the store.
struct TUnit {
  TUnitEntryView Entry;
  std::size_t First = 0;
  std::size_t Count = 0;
};

// The side of a comparison that is looked up: every unit in file order, its modifications
// compact.
class TIndexedSide final : public TZvkVisitor {
 public:
  void Header(int32_t version, int32_t) override { Version = version; }
  bool Entry(const TUnitEntryView& entry) override {
    Units.push_back({entry, Mods.Count(), 0});
    return true;
  }
  void Modification(const TUnitParamsView& mod) override {
    Mods.Add(mod);
    ++Units.back().Count;
  }

  int32_t Version = 0;
  std::vector<TUnit> Units;
  TModStore Mods;
};

// Hands out the items of one side by key, the n-th occurrence of a key to the n-th request.
template <class Key>
class OccurrencePairing {
 public:
  void Add(const Key& key, std::size_t item) { items_[key].push_back(item); }

  // The next unclaimed item with this key, if any.
  bool Claim(const Key& key, std::size_t& item) {
    const auto found = items_.find(key);
    if (found == items_.end()) return false;
    std::size_t& next = claimed_[key];
    if (next == found->second.size()) return false;
    item = found->second[next++];
    return true;
  }

  bool IsClaimed(const Key& key, std::size_t occurrence) { return occurrence < claimed_[key]; }

 private:
  std::map<Key, std::vector<std::size_t>> items_;
  std::map<Key, std::size_t> claimed_;
};

using UnitKey = std::tuple<bool, uint32_t, uint32_t>;

UnitKey KeyOf(const TUnitEntryView& entry) {
  return {entry.IsCustom, entry.StandardId, entry.NewId};
}

// For each of count modifications, which occurrence of its field id within the unit it is.
std::vector<std::size_t> Occurrences(const TModStore& mods, std::size_t first, std::size_t count) {
  std::map<uint32_t, std::size_t> seen;
  std::vector<std::size_t> occurrences(count);
  for (std::size_t i = 0; i < count; ++i) occurrences[i] = seen[mods.IdAt(first + i)]++;
  return occurrences;
}

std::string ChangedMod(const std::string& place, const TUnitParamsView& a,
                       const TUnitParamsView& b) {
  const bool showDetails = a.VarType != b.VarType || a.Trailer != b.Trailer;
  const auto side = [&](const TUnitParamsView& mod) {
    return ValueForListing(mod) + (showDetails ? ' ' + ModDetails(mod) : "");
  };
  return "changed " + place + ": " + side(a) + " -> " + side(b);
}

std::string AddedOrRemovedMod(const char* verb, const std::string& place,
                              const TUnitParamsView& mod) {
  return std::string(verb) + ' ' + place + ": " + ValueForListing(mod) + ' ' + ModDetails(mod);
}

using LineSink = std::function<void(const std::string&)>;

// Every modification of a unit that is only on one side.
void ListWholeUnit(const char* verb, const TModStore& mods, const TUnit& unit,
                   const std::string& label, const LineSink& emit) {
  emit(std::string(verb) + " unit " + label);
  const auto occurrences = Occurrences(mods, unit.First, unit.Count);
  for (std::size_t i = 0; i < unit.Count; ++i) {
    const TUnitParamsView mod = mods.View(unit.First + i);
    emit(AddedOrRemovedMod(
        verb, label + ' ' + WithOccurrence(IdForListing(mod.ModId), occurrences[i]), mod));
  }
}

void CompareUnits(const TModStore& fromMods, const TUnit& from, const TModStore& toMods,
                  const TUnit& to, const std::string& label, const LineSink& emit) {
  OccurrencePairing<uint32_t> pairing;
  for (std::size_t i = 0; i < to.Count; ++i) pairing.Add(toMods.IdAt(to.First + i), to.First + i);
  const auto fromOccurrences = Occurrences(fromMods, from.First, from.Count);
  for (std::size_t i = 0; i < from.Count; ++i) {
    const TUnitParamsView mod = fromMods.View(from.First + i);
    const std::string place =
        label + ' ' + WithOccurrence(IdForListing(mod.ModId), fromOccurrences[i]);
    std::size_t other = 0;
    if (!pairing.Claim(mod.ModId, other)) {
      emit(AddedOrRemovedMod("removed", place, mod));
      continue;
    }
    const TUnitParamsView otherMod = toMods.View(other);
    if (!SameValue(mod, otherMod) || mod.Trailer != otherMod.Trailer)
      emit(ChangedMod(place, mod, otherMod));
  }
  const auto toOccurrences = Occurrences(toMods, to.First, to.Count);
  for (std::size_t i = 0; i < to.Count; ++i) {
    const TUnitParamsView mod = toMods.View(to.First + i);
    if (pairing.IsClaimed(mod.ModId, toOccurrences[i])) continue;
    const std::string place =
        label + ' ' + WithOccurrence(IdForListing(mod.ModId), toOccurrences[i]);
    emit(AddedOrRemovedMod("added", place, mod));
  }
}

// Compares the units of the side that is read, as they come, with the indexed side: one unit of
// the read side is held at a time.
class TComparison final : public TZvkVisitor {
 public:
  TComparison(const TIndexedSide& to, LineSink emit) : to_(to), emit_(std::move(emit)) {
    for (std::size_t i = 0; i < to_.Units.size(); ++i) toUnits_.Add(KeyOf(to_.Units[i].Entry), i);
  }

  void Header(int32_t version, int32_t) override {
    if (version != to_.Version)
      emit_("changed version: " + std::to_string(version) + " -> " + std::to_string(to_.Version));
  }
  bool Entry(const TUnitEntryView& entry) override {
    unit_ = {entry, 0, 0};
    mods_.Clear();
    return true;
  }
  void Modification(const TUnitParamsView& mod) override {
    mods_.Add(mod);
    ++unit_.Count;
  }
  void EntryEnd() override {
    const UnitKey key = KeyOf(unit_.Entry);
    const std::string label = WithOccurrence(UnitLabel(unit_.Entry), seen_[key]++);
    std::size_t other = 0;
    if (toUnits_.Claim(key, other))
      CompareUnits(mods_, unit_, to_.Mods, to_.Units[other], label, emit_);
    else
      ListWholeUnit("removed", mods_, unit_, label, emit_);
  }

  // The units of the indexed side that no unit of the read side claimed.
  void Finish() {
    seen_.clear();
    for (const TUnit& unit : to_.Units) {
      const UnitKey key = KeyOf(unit.Entry);
      const std::size_t occurrence = seen_[key]++;
      if (toUnits_.IsClaimed(key, occurrence)) continue;
      ListWholeUnit("added", to_.Mods, unit, WithOccurrence(UnitLabel(unit.Entry), occurrence),
                    emit_);
    }
  }

 private:
  const TIndexedSide& to_;
  LineSink emit_;
  OccurrencePairing<UnitKey> toUnits_;
  std::map<UnitKey, std::size_t> seen_;
  TUnit unit_;
  TModStore mods_;
};

}  // namespace

std::vector<std::string> Differences(const TZvkFile& from, const TZvkFile& to) {
  TIndexedSide indexed;
  indexed.Header(to.Version, to.StandardCount);
  VisitEntries(to, indexed);
  std::vector<std::string> lines;
  TComparison comparison(indexed, [&](const std::string& line) { lines.push_back(line); });
  comparison.Header(from.Version, from.StandardCount);
  VisitEntries(from, comparison);
  comparison.Finish();
  return lines;
}

std::size_t WriteFileDifferences(const std::string& from, const std::string& to,
                                 std::ostream& out) {
  // The side that is read as it comes is checked whole first, so that a file that does not load
  // prints no line; its errors come before those of the other side, as if both were loaded in
  // order.
  CountFile(from);
  TIndexedSide indexed;
  ReadZvk(to, indexed);
  std::size_t lines = 0;
  TComparison comparison(indexed, [&](const std::string& line) {
    out << line << '\n';
    ++lines;
  });
  ReadZvk(from, comparison);
  comparison.Finish();
  return lines;
}

}  // namespace zvktool
