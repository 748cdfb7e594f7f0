#include "FileDiff.h"

#include <bit>
#include <map>
#include <tuple>

#include "Listing.h"

namespace zvktool {

namespace {

// Hands out the items of one side by key, the n-th occurrence of a key to the n-th request.
template <class Key, class Item>
class OccurrencePairing {
 public:
  void Add(const Key& key, const Item* item) { items_[key].push_back(item); }

  // The next unclaimed item with this key, or null.
  const Item* Claim(const Key& key) {
    const auto found = items_.find(key);
    if (found == items_.end()) return nullptr;
    std::size_t& next = claimed_[key];
    return next < found->second.size() ? found->second[next++] : nullptr;
  }

  bool IsClaimed(const Key& key, std::size_t occurrence) { return occurrence < claimed_[key]; }

 private:
  std::map<Key, std::vector<const Item*>> items_;
  std::map<Key, std::size_t> claimed_;
};

using UnitKey = std::tuple<bool, uint32_t, uint32_t>;

UnitKey KeyOf(const TUnitEntry& entry) {
  return {entry.IsCustom, entry.StandardId, entry.NewId};
}

std::string WithOccurrence(std::string label, std::size_t occurrence) {
  return occurrence == 0 ? label : label + " #" + std::to_string(occurrence + 1);
}

// Only the value field that belongs to the type code counts; reals compare by their bits, so a
// NaN equals itself and -0 differs from 0.
bool SameValue(const TUnitParams& a, const TUnitParams& b) {
  if (a.VarType != b.VarType) return false;
  switch (a.VarType) {
    case 0:
      return a.IntValue == b.IntValue;
    case 1:
    case 2:
      return std::bit_cast<uint32_t>(a.RealValue) == std::bit_cast<uint32_t>(b.RealValue);
    case 3:
      return a.StringValue == b.StringValue;
    default:
      return true;
  }
}

std::string ChangedMod(const std::string& place, const TUnitParams& a, const TUnitParams& b) {
  const bool showDetails = a.VarType != b.VarType || a.Trailer != b.Trailer;
  const auto side = [&](const TUnitParams& mod) {
    return ValueForListing(mod) + (showDetails ? ' ' + ModDetails(mod) : "");
  };
  return "changed " + place + ": " + side(a) + " -> " + side(b);
}

std::string AddedOrRemovedMod(const char* verb, const std::string& place, const TUnitParams& mod) {
  return std::string(verb) + ' ' + place + ": " + ValueForListing(mod) + ' ' + ModDetails(mod);
}

// Every modification of a unit that is only on one side.
void ListWholeUnit(const char* verb, const TUnitEntry& entry, const std::string& unit,
                   std::vector<std::string>& lines) {
  lines.push_back(std::string(verb) + " unit " + unit);
  std::map<uint32_t, std::size_t> seen;
  for (const TUnitParams* mod : entry.Params) {
    const std::string place =
        unit + ' ' + WithOccurrence(IdForListing(mod->ModId), seen[mod->ModId]++);
    lines.push_back(AddedOrRemovedMod(verb, place, *mod));
  }
}

void CompareUnits(const TUnitEntry& from, const TUnitEntry& to, const std::string& unit,
                  std::vector<std::string>& lines) {
  OccurrencePairing<uint32_t, TUnitParams> toMods;
  for (const TUnitParams* mod : to.Params) toMods.Add(mod->ModId, mod);
  std::map<uint32_t, std::size_t> seen;
  for (const TUnitParams* mod : from.Params) {
    const std::string place =
        unit + ' ' + WithOccurrence(IdForListing(mod->ModId), seen[mod->ModId]++);
    const TUnitParams* other = toMods.Claim(mod->ModId);
    if (other == nullptr)
      lines.push_back(AddedOrRemovedMod("removed", place, *mod));
    else if (!SameValue(*mod, *other) || mod->Trailer != other->Trailer)
      lines.push_back(ChangedMod(place, *mod, *other));
  }
  seen.clear();
  for (const TUnitParams* mod : to.Params) {
    const std::size_t occurrence = seen[mod->ModId]++;
    if (toMods.IsClaimed(mod->ModId, occurrence)) continue;
    const std::string place = unit + ' ' + WithOccurrence(IdForListing(mod->ModId), occurrence);
    lines.push_back(AddedOrRemovedMod("added", place, *mod));
  }
}

}  // namespace

std::vector<std::string> Differences(const TZvkFile& from, const TZvkFile& to) {
  std::vector<std::string> lines;
  if (from.Version != to.Version)
    lines.push_back("changed version: " + std::to_string(from.Version) + " -> " +
                    std::to_string(to.Version));
  OccurrencePairing<UnitKey, TUnitEntry> toUnits;
  for (const TUnitEntry* entry : to.Entries) toUnits.Add(KeyOf(*entry), entry);
  std::map<UnitKey, std::size_t> seen;
  for (const TUnitEntry* entry : from.Entries) {
    const std::string unit = WithOccurrence(UnitLabel(*entry), seen[KeyOf(*entry)]++);
    const TUnitEntry* other = toUnits.Claim(KeyOf(*entry));
    if (other == nullptr)
      ListWholeUnit("removed", *entry, unit, lines);
    else
      CompareUnits(*entry, *other, unit, lines);
  }
  seen.clear();
  for (const TUnitEntry* entry : to.Entries) {
    const std::size_t occurrence = seen[KeyOf(*entry)]++;
    if (toUnits.IsClaimed(KeyOf(*entry), occurrence)) continue;
    ListWholeUnit("added", *entry, WithOccurrence(UnitLabel(*entry), occurrence), lines);
  }
  return lines;
}

}  // namespace zvktool
