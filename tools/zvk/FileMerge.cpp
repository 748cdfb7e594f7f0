#include "FileMerge.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <unordered_map>

#include "Listing.h"

namespace zvktool {

namespace {

// ---- Pairing by identity ------------------------------------------------------------------------

// An item's identity within its list: its key and how many items before it have the same key.
struct Identity {
  uint64_t key;
  uint32_t occurrence;
  bool operator==(const Identity&) const = default;
};

struct IdentityHash {
  std::size_t operator()(const Identity& identity) const {
    // Keys are ids of four letters each, which differ in a few bits: the multiplications spread
    // those over the whole word.
    const uint64_t mixed = identity.key * 0x9E3779B97F4A7C15ull ^
                           uint64_t { identity.occurrence } * 0xC2B2AE3D27D4EB4Full;
    return static_cast<std::size_t>(mixed ^ (mixed >> 29));
  }
};

using Positions = std::unordered_map<Identity, std::size_t, IdentityHash>;

template <class Item, class KeyOf>
std::vector<Identity> IdentitiesOf(std::span<const Item* const> items, KeyOf keyOf) {
  std::unordered_map<uint64_t, uint32_t> seen;
  seen.reserve(items.size());
  std::vector<Identity> identities;
  identities.reserve(items.size());
  for (const Item* item : items) {
    const uint64_t key = keyOf(*item);
    identities.push_back({key, seen[key]++});
  }
  return identities;
}

Positions PositionsOf(const std::vector<Identity>& identities) {
  Positions positions;
  positions.reserve(identities.size());
  for (std::size_t i = 0; i < identities.size(); ++i) positions.emplace(identities[i], i);
  return positions;
}

template <class Item>
const Item* Find(std::span<const Item* const> items, const Positions& positions,
                 const Identity& identity) {
  const auto found = positions.find(identity);
  return found == positions.end() ? nullptr : items[found->second];
}

// One item as each side has it; null where a side does not have it.
template <class Item>
struct Triple {
  const Item* base;
  const Item* ours;
  const Item* theirs;
  uint32_t occurrence;
};

// The items of the three lists paired by identity, in merged order: each item of OURS, followed by
// the items of THEIRS without a partner in OURS that come after its partner in THEIRS and before
// the next partnered one. Those that nothing partnered precedes in THEIRS go to the end. What only
// base has is left out, since both sides removed it. Linear: one hash lookup per item and side.
template <class Item, class KeyOf>
std::vector<Triple<Item>> PairInMergedOrder(std::span<const Item* const> base,
                                            std::span<const Item* const> ours,
                                            std::span<const Item* const> theirs, KeyOf keyOf) {
  const auto baseIds = IdentitiesOf(base, keyOf);
  const auto oursIds = IdentitiesOf(ours, keyOf);
  const auto theirsIds = IdentitiesOf(theirs, keyOf);
  const Positions basePositions = PositionsOf(baseIds);
  const Positions theirsPositions = PositionsOf(theirsIds);

  constexpr std::size_t kNone = SIZE_MAX;
  std::vector<std::size_t> partnerInOurs(theirs.size(), kNone);
  std::vector<const Item*> partnerInTheirs(ours.size(), nullptr);
  for (std::size_t i = 0; i < ours.size(); ++i) {
    const auto found = theirsPositions.find(oursIds[i]);
    if (found == theirsPositions.end()) continue;
    partnerInOurs[found->second] = i;
    partnerInTheirs[i] = theirs[found->second];
  }

  // THEIRS' unpartnered items as chains, one after each item of OURS and one for the end.
  const std::size_t endSlot = ours.size();
  std::vector<std::size_t> first(ours.size() + 1, kNone), last(ours.size() + 1, kNone);
  std::vector<std::size_t> next(theirs.size(), kNone);
  std::size_t anchor = endSlot;
  std::size_t unpartnered = 0;
  for (std::size_t j = 0; j < theirs.size(); ++j) {
    if (partnerInOurs[j] != kNone) {
      anchor = partnerInOurs[j];
      continue;
    }
    (last[anchor] == kNone ? first[anchor] : next[last[anchor]]) = j;
    last[anchor] = j;
    ++unpartnered;
  }

  std::vector<Triple<Item>> merged;
  merged.reserve(ours.size() + unpartnered);
  const auto addChain = [&](std::size_t slot) {
    for (std::size_t j = first[slot]; j != kNone; j = next[j])
      merged.push_back(
          {Find(base, basePositions, theirsIds[j]), nullptr, theirs[j], theirsIds[j].occurrence});
  };
  for (std::size_t i = 0; i < ours.size(); ++i) {
    merged.push_back({Find(base, basePositions, oursIds[i]), ours[i], partnerInTheirs[i],
                      oursIds[i].occurrence});
    addChain(i);
  }
  addChain(endSlot);
  return merged;
}

// ---- Versions -----------------------------------------------------------------------------------

uint64_t ModKey(const TUnitParams& mod) {
  return mod.ModId;
}

// Within one table: the table is the third part of a unit's key.
uint64_t UnitKey(const TUnitEntry& entry) {
  return uint64_t{entry.StandardId} << 32 | entry.NewId;
}

// Type code, the value that belongs to it and the trailer.
bool SameVersion(const TUnitParams& a, const TUnitParams& b) {
  return a.Trailer == b.Trailer && SameValue(ViewOf(a), ViewOf(b));
}

// Absent equals absent.
bool SameVersion(const TUnitParams* a, const TUnitParams* b) {
  return a && b ? SameVersion(*a, *b) : a == b;
}

using ModList = std::span<const TUnitParams* const>;

ModList ModsOf(const TUnitEntry& entry) {
  return {entry.Params.begin(), entry.Params.end()};
}

// The same modifications in the same order: what most units of two versions of a file have.
bool SameInOrder(const TUnitEntry& a, const TUnitEntry& b) {
  return std::equal(a.Params.begin(), a.Params.end(), b.Params.begin(), b.Params.end(),
                    [](const TUnitParams* x, const TUnitParams* y) {
                      return x->ModId == y->ModId && SameVersion(*x, *y);
                    });
}

// The same modifications paired by identity, in any order.
bool SameModifications(const TUnitEntry& a, const TUnitEntry& b) {
  if (a.Params.Count() != b.Params.Count()) return false;
  if (SameInOrder(a, b)) return true;
  const auto aIds = IdentitiesOf(ModsOf(a), ModKey);
  const Positions bPositions = PositionsOf(IdentitiesOf(ModsOf(b), ModKey));
  for (std::size_t i = 0; i < aIds.size(); ++i) {
    const TUnitParams* partner = Find(ModsOf(b), bPositions, aIds[i]);
    if (!partner || !SameVersion(*ModsOf(a)[i], *partner)) return false;
  }
  return true;
}

// ---- Conflict lines -----------------------------------------------------------------------------

// As `zvk diff` shows a change: the value, with the type code and trailer only where the sides
// differ in them.
std::string ModConflict(const std::string& unit, const Triple<TUnitParams>& mod) {
  const TUnitParams* sides[] = {mod.base, mod.ours, mod.theirs};
  const TUnitParams* some = mod.ours ? mod.ours : mod.theirs;
  bool showDetails = false;
  for (const TUnitParams* side : sides)
    if (side && (side->VarType != some->VarType || side->Trailer != some->Trailer))
      showDetails = true;
  const auto text = [&](const TUnitParams* side, const char* absent) {
    if (!side) return std::string(absent);
    return ValueForListing(*side) + (showDetails ? ' ' + ModDetails(*side) : "");
  };
  return "conflict " + unit + ' ' + WithOccurrence(IdForListing(some->ModId), mod.occurrence) +
         ": base " + text(mod.base, "none") + ", ours " + text(mod.ours, "removed") + ", theirs " +
         text(mod.theirs, "removed");
}

// ---- The merge ----------------------------------------------------------------------------------

using UnitList = std::vector<const TUnitEntry*>;

UnitList TableOf(const TZvkFile& file, bool custom) {
  UnitList units;
  for (const TUnitEntry* entry : file.Entries)
    if (entry->IsCustom == custom) units.push_back(entry);
  return units;
}

std::unique_ptr<TUnitEntry> EmptyCopy(const TUnitEntry& unit) {
  auto copy = std::make_unique<TUnitEntry>(unit.IsCustom);
  copy->StandardId = unit.StandardId;
  copy->NewId = unit.NewId;
  std::copy(std::begin(unit.StandardIdText), std::end(unit.StandardIdText), copy->StandardIdText);
  std::copy(std::begin(unit.NewIdText), std::end(unit.NewIdText), copy->NewIdText);
  return copy;
}

// Made empty, handed to the list and then filled, so that the list owns it if copying its text
// fails. (A copy made by `new TUnitParams(mod)` would go back through the class's operator delete
// on that failure, which the compiler cannot match with its operator new and warns about.)
void AddCopy(TTypedList<TUnitParams>& mods, const TUnitParams& mod) {
  auto* copy = new TUnitParams;
  mods.Add(copy);
  *copy = mod;
}

std::unique_ptr<TUnitEntry> Copy(const TUnitEntry& unit) {
  auto copy = EmptyCopy(unit);
  copy->Params.Reserve(unit.Params.Count());
  for (const TUnitParams* mod : unit.Params) AddCopy(copy->Params, *mod);
  copy->ModCount = copy->Params.Count();
  return copy;
}

class FileMerger {
 public:
  MergedFile Run(const TZvkFile& base, const TZvkFile& ours, const TZvkFile& theirs) {
    merged_.file = std::make_unique<TZvkFile>();
    merged_.file->Version = ours.Version;
    merged_.file->Entries.Reserve(ours.Entries.Count());
    // Table by table, so that every standard unit comes before every custom one.
    for (const bool custom : {false, true}) {
      const UnitList b = TableOf(base, custom), o = TableOf(ours, custom),
                     t = TableOf(theirs, custom);
      for (const auto& unit : PairInMergedOrder<TUnitEntry>(b, o, t, UnitKey)) MergeUnit(unit);
    }
    merged_.file->CustomCount = merged_.file->GetCustomCount();
    merged_.file->StandardCount = merged_.file->Entries.Count() - merged_.file->CustomCount;
    return std::move(merged_);
  }

 private:
  void Add(std::unique_ptr<TUnitEntry> unit) { merged_.file->Entries.Add(unit.release()); }

  void MergeUnit(const Triple<TUnitEntry>& unit) {
    const TUnitEntry* base = unit.base;
    const auto label = [&] {
      return WithOccurrence(UnitLabel(unit.ours ? *unit.ours : *unit.theirs), unit.occurrence);
    };
    if (unit.ours && unit.theirs) {
      Add(MergedUnit(base, *unit.ours, *unit.theirs, label));
    } else if (unit.ours) {
      if (!base) {
        Add(Copy(*unit.ours));
      } else if (!SameModifications(*unit.ours, *base)) {
        merged_.conflicts.push_back("conflict unit " + label() + ": ours edited, theirs removed");
        Add(Copy(*unit.ours));
      }
    } else if (!base) {
      Add(Copy(*unit.theirs));
    } else if (!SameModifications(*unit.theirs, *base)) {
      merged_.conflicts.push_back("conflict unit " + label() + ": ours removed, theirs edited");
    }
  }

  // A unit that both sides have; one that both added merges against a base without modifications.
  template <class Label>
  std::unique_ptr<TUnitEntry> MergedUnit(const TUnitEntry* base, const TUnitEntry& ours,
                                         const TUnitEntry& theirs, const Label& label) {
    if ((base && SameInOrder(theirs, *base)) || SameInOrder(ours, theirs)) return Copy(ours);
    const ModList none;
    const auto mods = PairInMergedOrder<TUnitParams>(base ? ModsOf(*base) : none, ModsOf(ours),
                                                     ModsOf(theirs), ModKey);
    auto merged = EmptyCopy(ours);
    merged->Params.Reserve(static_cast<int>(mods.size()));
    std::string unitLabel;
    for (const auto& mod : mods) {
      const Choice choice = Choose(mod);
      if (choice.conflict) {
        if (unitLabel.empty()) unitLabel = label();
        merged_.conflicts.push_back(ModConflict(unitLabel, mod));
      }
      if (choice.kept) AddCopy(merged->Params, *choice.kept);
    }
    merged->ModCount = merged->Params.Count();
    return merged;
  }

  struct Choice {
    const TUnitParams* kept;  // null: the modification is left out
    bool conflict;
  };

  // OURS' side where the two sides conflict.
  static Choice Choose(const Triple<TUnitParams>& mod) {
    if (SameVersion(mod.ours, mod.theirs)) return {mod.ours, false};
    if (SameVersion(mod.ours, mod.base)) return {mod.theirs, false};
    if (SameVersion(mod.theirs, mod.base)) return {mod.ours, false};
    return {mod.ours, true};
  }

  MergedFile merged_;
};

}  // namespace

MergedFile MergeFiles(const TZvkFile& base, const TZvkFile& ours, const TZvkFile& theirs) {
  return FileMerger().Run(base, ours, theirs);
}

}  // namespace zvktool
