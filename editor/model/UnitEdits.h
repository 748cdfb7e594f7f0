// Changes that the user can take back. Each one does and undoes itself through the unit model
// alone, and undoing brings back exactly what was there before: the texts (and with them whether
// a value counts as modified), the units and their places in the unit list.
//
// An edit is done once when it is made and then undone and redone in strict turns, each time on
// the model as the previous step left it; the undo history guarantees that order.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Tunit.h"

// One field of one unit set to a text. Like SetValue it reaches the first property with the id;
// a field the unit does not have makes an edit that changes nothing.
class TValueEdit {
 public:
  TValueEdit(TUnit& unit, std::string fieldId, std::string before, std::string after)
      : unit_(unit),
        fieldId_(std::move(fieldId)),
        before_(std::move(before)),
        after_(std::move(after)) {}

  void Redo() { unit_.SetValue(fieldId_, after_); }
  void Undo() { unit_.SetValue(fieldId_, before_); }

  TUnit& Unit() const { return unit_; }
  const std::string& FieldId() const { return fieldId_; }
  const std::string& Before() const { return before_; }
  const std::string& After() const { return after_; }

 private:
  TUnit& unit_;
  std::string fieldId_;
  std::string before_;
  std::string after_;
};

// Puts one field back to the value the game data gave it ("Reset to Game Value").
TValueEdit ResetFieldEdit(TUnit& unit, std::string fieldId);

// Every field of a unit back to its game data value, as TUnit::Reset does. Only the values that
// differed are kept for the undo, by position, so that a second property with the same id comes
// back as well.
class TUnitResetEdit {
 public:
  explicit TUnitResetEdit(TUnit& unit);

  void Redo() { unit_.Reset(); }
  void Undo();

  TUnit& Unit() const { return unit_; }
  // Whether resetting changes anything at all.
  bool ChangesAnything() const { return !edited_.empty(); }

 private:
  TUnit& unit_;
  std::vector<std::pair<std::size_t, std::string>> edited_;
};

// A unit appended to the unit list (Create New Unit). While the edit is undone the unit is out of
// the list and this edit owns it.
class TUnitAddition {
 public:
  TUnitAddition(TUnitList& units, std::unique_ptr<TUnit> unit);

  void Redo();
  void Undo();

  TUnit& Unit() const { return *unit_; }
  bool IsInList() const { return held_ == nullptr; }

 private:
  TUnitList& units_;
  TUnit* unit_;
  int position_;
  std::unique_ptr<TUnit> held_;
};

// A unit taken out of the unit list (Delete Selected Unit) and, on undo, put back at the place it
// had. While the edit is done the unit is out of the list and this edit owns it. Raises the
// list's index error for a unit that is not in the list.
class TUnitRemoval {
 public:
  TUnitRemoval(TUnitList& units, TUnit& unit);

  void Redo();
  void Undo();

  TUnit& Unit() const { return *unit_; }
  int Position() const { return position_; }
  bool IsInList() const { return held_ == nullptr; }

 private:
  TUnitList& units_;
  TUnit* unit_;
  int position_;
  std::unique_ptr<TUnit> held_;
};
