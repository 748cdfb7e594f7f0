#include "Tunit.h"

#include <utility>

#include "Errors.h"

namespace {

// What a field that a unit has no property for reads as.
constexpr std::string_view kMissingValue = "0";

constexpr std::size_t kFirstIndexSize = 8;  // a power of two, as every table size

}  // namespace

std::optional<TUnitProperty> TUnit::FindProperty(std::string_view id) const {
  const int64_t position = Properties.FirstPosition(id);
  if (position < 0) return std::nullopt;
  return Properties[static_cast<std::size_t>(position)];
}

std::string_view TUnit::GetValue(std::string_view id) const {
  const std::optional<TUnitProperty> property = FindProperty(id);
  return property ? property->Value : kMissingValue;
}

std::string_view TUnit::GetStandardValue(std::string_view id) const {
  const std::optional<TUnitProperty> property = FindProperty(id);
  return property ? property->StandardValue : kMissingValue;
}

void TUnit::SetValue(std::string_view id, std::string_view value) {
  const int64_t position = Properties.FirstPosition(id);
  if (position >= 0) Properties.SetValue(static_cast<std::size_t>(position), value);
}

bool TUnit::IsPropertyModified(std::string_view id) const {
  const int64_t position = Properties.FirstPosition(id);
  return position >= 0 && Properties.IsModified(static_cast<std::size_t>(position));
}

int TUnitList::Add(std::unique_ptr<TUnit> unit) {
  TUnit* added = unit.get();
  units_.push_back(std::move(unit));
  if (added) IndexFirst(added);
  return Count() - 1;
}

TUnit* TUnitList::Items(int index) const {
  if (index < 0 || index >= Count()) throw kestrin::EListError(index);
  return units_[static_cast<std::size_t>(index)].get();
}

int TUnitList::IndexOf(const TUnit* unit) const {
  for (std::size_t i = 0; i < units_.size(); ++i)
    if (units_[i].get() == unit) return static_cast<int>(i);
  return -1;
}

void TUnitList::Delete(int index) {
  if (index < 0 || index >= Count()) throw kestrin::EListError(index);
  // Room is made first, so a failed allocation leaves the list as it was.
  removed_.reserve(removed_.size() + 1);
  removed_.push_back(Extract(index));
}

std::unique_ptr<TUnit> TUnitList::Extract(int index) {
  if (index < 0 || index >= Count()) throw kestrin::EListError(index);
  const auto position = units_.begin() + index;
  std::unique_ptr<TUnit> unit = std::move(*position);
  units_.erase(position);
  if (unit) {
    const uint32_t hash = Fnv1a32(unit->BaseId);
    const std::size_t slot = SlotOf(unit->BaseId, hash);
    if (firstByBaseId_[slot].Unit == unit.get()) {
      // Units before the deleted one cannot have its BaseId, or it would not have been first.
      TUnit* next = nullptr;
      for (auto later = units_.begin() + index; later != units_.end() && !next; ++later)
        if (*later && (*later)->BaseId == unit->BaseId) next = later->get();
      if (next)
        firstByBaseId_[slot].Unit = next;
      else
        Unindex(slot);
    }
  }
  return unit;
}

void TUnitList::Insert(int index, std::unique_ptr<TUnit>&& unit) {
  if (index < 0 || index > Count()) throw kestrin::EListError(index);
  units_.reserve(units_.size() + 1);
  if ((indexedUnits_ + 1) * 2 > firstByBaseId_.size()) GrowIndex();
  TUnit* inserted = unit.get();
  units_.insert(units_.begin() + index, std::move(unit));
  if (!inserted) return;
  const uint32_t hash = Fnv1a32(inserted->BaseId);
  TFirstUnit& entry = firstByBaseId_[SlotOf(inserted->BaseId, hash)];
  if (!entry.Unit) {
    entry = {hash, inserted};
    ++indexedUnits_;
    return;
  }
  // The unit found so far stays first unless it now comes after the inserted one.
  for (auto later = units_.begin() + index + 1; later != units_.end(); ++later) {
    if (later->get() == entry.Unit) {
      entry.Unit = inserted;
      return;
    }
  }
}

void TUnitList::ReleaseRemoved() {
  removed_.clear();
}

TUnit* TUnitList::FindUnit(std::string_view id) const {
  if (indexedUnits_ == 0) return nullptr;
  return firstByBaseId_[SlotOf(id, Fnv1a32(id))].Unit;
}

std::size_t TUnitList::HomeSlot(uint32_t hash) const {
  return HashSlot(hash, firstByBaseId_.size());
}

std::size_t TUnitList::SlotOf(std::string_view id, uint32_t hash) const {
  const std::size_t mask = firstByBaseId_.size() - 1;
  std::size_t slot = HomeSlot(hash);
  for (;; slot = (slot + 1) & mask) {
    const TFirstUnit& entry = firstByBaseId_[slot];
    if (!entry.Unit || (entry.Hash == hash && entry.Unit->BaseId == id)) return slot;
  }
}

void TUnitList::GrowIndex() {
  std::vector<TFirstUnit> old(firstByBaseId_.empty() ? kFirstIndexSize : firstByBaseId_.size() * 2);
  old.swap(firstByBaseId_);
  for (const TFirstUnit& entry : old)
    if (entry.Unit) firstByBaseId_[SlotOf(entry.Unit->BaseId, entry.Hash)] = entry;
}

void TUnitList::IndexFirst(TUnit* unit) {
  if ((indexedUnits_ + 1) * 2 > firstByBaseId_.size()) GrowIndex();
  const uint32_t hash = Fnv1a32(unit->BaseId);
  TFirstUnit& entry = firstByBaseId_[SlotOf(unit->BaseId, hash)];
  if (entry.Unit) return;  // an earlier unit has this BaseId and stays the one found
  entry = {hash, unit};
  ++indexedUnits_;
}

void TUnitList::Unindex(std::size_t slot) {
  const std::size_t mask = firstByBaseId_.size() - 1;
  std::size_t hole = slot;
  for (std::size_t next = (hole + 1) & mask; firstByBaseId_[next].Unit; next = (next + 1) & mask) {
    // An entry may fill the hole when its home slot does not lie after the hole on its way to
    // the entry (cyclically): a probe from its home then still passes the hole.
    const std::size_t home = HomeSlot(firstByBaseId_[next].Hash);
    const bool homeBetween =
        hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
    if (homeBetween) continue;
    firstByBaseId_[hole] = firstByBaseId_[next];
    hole = next;
  }
  firstByBaseId_[hole] = {};
  --indexedUnits_;
}
