#include "Tunit.h"

#include <bit>
#include <utility>

#include "Errors.h"

namespace {

// What a field that a unit has no property for reads as.
const std::string kMissingValue = "0";

constexpr std::size_t kFirstIndexSize = 8;  // a power of two, as every table size

// Spreads the hash over the high bits, which pick the slot (Fibonacci hashing). tableSize is a
// power of two no larger than 2^32, as positions are 32-bit.
std::size_t SlotFor(std::string_view id, std::size_t tableSize) {
  const uint32_t spread = Fnv1a32(id) * 2654435769u;
  const int slotBits = std::countr_zero(tableSize);
  return slotBits == 0 ? 0 : static_cast<std::size_t>(spread >> (32 - slotBits));
}

}  // namespace

void TUnit::AddProperty(std::string_view id, std::string_view value) {
  TUnitProperty& added = Properties.emplace_back();
  added.Id = id;
  added.Value = value;
  added.StandardValue = value;
}

std::size_t TUnit::SlotOf(std::string_view id) const {
  const std::size_t mask = index_.size() - 1;
  std::size_t slot = SlotFor(id, index_.size());
  while (index_[slot] != 0 && Properties[index_[slot] - 1].Id != id) slot = (slot + 1) & mask;
  return slot;
}

void TUnit::GrowIndex() const {
  std::vector<uint32_t> old = std::move(index_);
  index_.assign(old.empty() ? kFirstIndexSize : old.size() * 2, 0);
  for (const uint32_t entry : old)
    if (entry != 0) index_[SlotOf(Properties[entry - 1].Id)] = entry;
}

void TUnit::IndexProperty(uint32_t position) const {
  // Kept at most three quarters full, so a probe always meets an empty slot soon.
  if ((used_ + 1) * 4 > index_.size() * 3) GrowIndex();
  const std::size_t slot = SlotOf(Properties[position].Id);
  if (index_[slot] != 0) return;  // an earlier property has this id and stays the one found
  index_[slot] = position + 1;
  ++used_;
}

void TUnit::SyncIndex() const {
  if (Properties.size() < indexed_) {
    index_.clear();
    indexed_ = 0;
    used_ = 0;
  }
  for (; indexed_ < Properties.size(); ++indexed_) IndexProperty(indexed_);
}

int64_t TUnit::FirstPosition(std::string_view id) const {
  SyncIndex();
  if (index_.empty()) return -1;
  const uint32_t entry = index_[SlotOf(id)];
  return entry == 0 ? -1 : static_cast<int64_t>(entry) - 1;
}

const TUnitProperty* TUnit::FindProperty(std::string_view id) const {
  const int64_t position = FirstPosition(id);
  return position < 0 ? nullptr : &Properties[static_cast<std::size_t>(position)];
}

TUnitProperty* TUnit::FindProperty(std::string_view id) {
  const int64_t position = FirstPosition(id);
  return position < 0 ? nullptr : &Properties[static_cast<std::size_t>(position)];
}

const std::string& TUnit::GetValue(std::string_view id) const {
  const TUnitProperty* property = FindProperty(id);
  return property ? property->Value : kMissingValue;
}

const std::string& TUnit::GetStandardValue(std::string_view id) const {
  const TUnitProperty* property = FindProperty(id);
  return property ? property->StandardValue : kMissingValue;
}

void TUnit::SetValue(std::string_view id, std::string value) {
  if (TUnitProperty* property = FindProperty(id)) property->Value = std::move(value);
}

bool TUnit::IsPropertyModified(std::string_view id) const {
  const TUnitProperty* property = FindProperty(id);
  return property && property->Value != property->StandardValue;
}

bool TUnit::IsModified() const {
  for (const TUnitProperty& property : Properties)
    if (property.Value != property.StandardValue) return true;
  return false;
}

void TUnit::Reset() {
  // Open resets every property of every unit, and most were never changed: comparing reads the
  // two texts, while assigning would also write one back.
  for (TUnitProperty& property : Properties)
    if (property.Value != property.StandardValue) property.Value = property.StandardValue;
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
  removed_.push_back(std::move(unit));
}

void TUnitList::ReleaseRemoved() {
  removed_.clear();
}

TUnit* TUnitList::FindUnit(std::string_view id) const {
  if (indexedUnits_ == 0) return nullptr;
  return firstByBaseId_[SlotOf(id, Fnv1a32(id))].Unit;
}

std::size_t TUnitList::HomeSlot(uint32_t hash) const {
  // Fibonacci hashing: the high bits of the product, which every bit of the hash reaches, pick
  // the slot.
  const auto mask = static_cast<uint32_t>(firstByBaseId_.size() - 1);
  return (hash * 2654435769u) >> std::countl_zero(mask);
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
