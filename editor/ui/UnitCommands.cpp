/*
 * Each command's redo or undo first applies or reverts its edit object, then calls the window's
 * TCommandTarget so the views catch up with the units. Value edits report their one field. Unit
 * resets report every field through an empty id. Creation and deletion report the unit entering or
 * leaving the list, with undo reporting the opposite of redo.
 */
#include "UnitCommands.h"

#include <utility>

// Delegates to the protected constructor, through which TResetFieldCommand reuses redo and undo
// with its own text and a prepared edit.
TEditValueCommand::TEditValueCommand(TCommandTarget& target, TUnit& unit, std::string fieldId,
                                     std::string before, std::string after)
    : TEditValueCommand(target, "Edit Value",
                        TValueEdit(unit, std::move(fieldId), std::move(before), std::move(after))) {
}

TEditValueCommand::TEditValueCommand(TCommandTarget& target, const QString& text, TValueEdit edit)
    : QUndoCommand(text), target_(target), edit_(std::move(edit)) {}

void TEditValueCommand::redo() {
  edit_.Redo();
  // The edit is done before the target hears of it, so the window reads the value the unit now
  // holds.
  target_.ValuesChanged(edit_.Unit(), edit_.FieldId());
}

void TEditValueCommand::undo() {
  edit_.Undo();
  target_.ValuesChanged(edit_.Unit(), edit_.FieldId());
}

TResetFieldCommand::TResetFieldCommand(TCommandTarget& target, TUnit& unit, std::string fieldId)
    : TEditValueCommand(target, "Reset to Game Value", ResetFieldEdit(unit, std::move(fieldId))) {}

TResetUnitCommand::TResetUnitCommand(TCommandTarget& target, TUnit& unit)
    : QUndoCommand("Reset Unit"), target_(target), edit_(unit) {}

void TResetUnitCommand::redo() {
  edit_.Redo();
  // The empty field id tells the target that every value of the unit may have changed.
  target_.ValuesChanged(edit_.Unit(), {});
}

void TResetUnitCommand::undo() {
  edit_.Undo();
  target_.ValuesChanged(edit_.Unit(), {});
}

TCreateUnitCommand::TCreateUnitCommand(TCommandTarget& target, TUnitList& units,
                                       std::unique_ptr<TUnit> unit)
    : QUndoCommand("Create New Unit"), target_(target), edit_(units, std::move(unit)) {}

void TCreateUnitCommand::redo() {
  edit_.Redo();
  target_.UnitListChanged(edit_.Unit(), true);
}

void TCreateUnitCommand::undo() {
  edit_.Undo();
  target_.UnitListChanged(edit_.Unit(), false);
}

TDeleteUnitCommand::TDeleteUnitCommand(TCommandTarget& target, TUnitList& units, TUnit& unit)
    : QUndoCommand("Delete Selected Unit"), target_(target), edit_(units, unit) {}

void TDeleteUnitCommand::redo() {
  edit_.Redo();
  target_.UnitListChanged(edit_.Unit(), false);
}

void TDeleteUnitCommand::undo() {
  edit_.Undo();
  target_.UnitListChanged(edit_.Unit(), true);
}
