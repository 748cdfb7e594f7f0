#include "Tunit.h"

#include <utility>

#include "Errors.h"

namespace {

// What a field that a unit has no property for reads as.
constexpr std::string_view kMissingValue = "0";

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

void TUnitList::Reserve(std::size_t count) {
  units_.reserve(count);
  firstByBaseId_.Reserve(count);
}

int TUnitList::Add(std::unique_ptr<TUnit> unit) {
  TUnit* added = unit.get();
  units_.push_back(std::move(unit));
  // An earlier unit with this BaseId stays the one found.
  if (added) firstByBaseId_.Add(added->BaseId, added);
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
  TUnit** first = unit ? firstByBaseId_.Find(unit->BaseId) : nullptr;
  if (first && *first == unit.get()) {
    // Units before the deleted one cannot have its BaseId, or it would not have been first.
    TUnit* next = nullptr;
    for (auto later = units_.begin() + index; later != units_.end() && !next; ++later)
      if (*later && (*later)->BaseId == unit->BaseId) next = later->get();
    if (next)
      *first = next;
    else
      firstByBaseId_.Erase(unit->BaseId);
  }
  return unit;
}

void TUnitList::Insert(int index, std::unique_ptr<TUnit>&& unit) {
  if (index < 0 || index > Count()) throw kestrin::EListError(index);
  units_.reserve(units_.size() + 1);
  firstByBaseId_.Reserve(firstByBaseId_.Size() + 1);
  TUnit* inserted = unit.get();
  units_.insert(units_.begin() + index, std::move(unit));
  if (!inserted) return;
  auto [first, added] = firstByBaseId_.Add(inserted->BaseId, inserted);
  if (added) return;
  // The unit found so far stays first unless it now comes after the inserted one.
  for (auto later = units_.begin() + index + 1; later != units_.end(); ++later) {
    if (later->get() == first) {
      first = inserted;
      return;
    }
  }
}

void TUnitList::ReleaseRemoved() {
  removed_.clear();
}

TUnit* TUnitList::FindUnit(std::string_view id) const {
  TUnit* const* first = firstByBaseId_.Find(id);
  return first ? *first : nullptr;
}
