#include "UnitEdits.h"

#include "Errors.h"

namespace {

// Where unit is now: the place it was put at, unless the list has moved it since, which the
// strict order of undo and redo rules out; a unit that is not in the list at all raises the
// list's index error, as Delete(-1) does.
int PlaceOf(const TUnitList& units, const TUnit* unit, int expected) {
  if (expected >= 0 && expected < units.Count() && units.Items(expected) == unit) return expected;
  const int found = units.IndexOf(unit);
  if (found < 0) throw kestrin::EListError(found);
  return found;
}

}  // namespace

TValueEdit ResetFieldEdit(TUnit& unit, std::string fieldId) {
  std::string before(unit.GetValue(fieldId));
  std::string standard(unit.GetStandardValue(fieldId));
  return TValueEdit(unit, std::move(fieldId), std::move(before), std::move(standard));
}

TUnitResetEdit::TUnitResetEdit(TUnit& unit) : unit_(unit) {
  const TPropertyList& properties = unit.Properties;
  for (std::size_t i = 0; i < properties.size(); ++i) {
    if (properties.IsModified(i)) edited_.emplace_back(i, std::string(properties[i].Value));
  }
}

void TUnitResetEdit::Undo() {
  for (const auto& [position, value] : edited_) unit_.Properties.SetValue(position, value);
}

TUnitAddition::TUnitAddition(TUnitList& units, std::unique_ptr<TUnit> unit)
    : units_(units), unit_(unit.get()), position_(units.Count()), held_(std::move(unit)) {}

void TUnitAddition::Redo() {
  if (IsInList()) return;
  units_.Insert(position_, std::move(held_));
}

void TUnitAddition::Undo() {
  if (!IsInList()) return;
  held_ = units_.Extract(PlaceOf(units_, unit_, position_));
}

TUnitRemoval::TUnitRemoval(TUnitList& units, TUnit& unit)
    : units_(units), unit_(&unit), position_(PlaceOf(units, &unit, -1)) {}

void TUnitRemoval::Redo() {
  if (!IsInList()) return;
  held_ = units_.Extract(PlaceOf(units_, unit_, position_));
}

void TUnitRemoval::Undo() {
  if (IsInList()) return;
  units_.Insert(position_, std::move(held_));
}
