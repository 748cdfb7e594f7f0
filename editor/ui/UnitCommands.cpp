#include "UnitCommands.h"

#include <utility>

TEditValueCommand::TEditValueCommand(TCommandTarget& target, TUnit& unit, std::string fieldId,
                                     std::string before, std::string after)
    : QUndoCommand("Edit Value"),
      target_(target),
      edit_(unit, std::move(fieldId), std::move(before), std::move(after)) {}

void TEditValueCommand::redo() {
  edit_.Redo();
  target_.ValuesChanged(edit_.Unit(), edit_.FieldId());
}

void TEditValueCommand::undo() {
  edit_.Undo();
  target_.ValuesChanged(edit_.Unit(), edit_.FieldId());
}

TResetFieldCommand::TResetFieldCommand(TCommandTarget& target, TUnit& unit, std::string fieldId)
    : QUndoCommand("Reset to Game Value"),
      target_(target),
      edit_(ResetFieldEdit(unit, std::move(fieldId))) {}

void TResetFieldCommand::redo() {
  edit_.Redo();
  target_.ValuesChanged(edit_.Unit(), edit_.FieldId());
}

void TResetFieldCommand::undo() {
  edit_.Undo();
  target_.ValuesChanged(edit_.Unit(), edit_.FieldId());
}

TResetUnitCommand::TResetUnitCommand(TCommandTarget& target, TUnit& unit)
    : QUndoCommand("Reset Unit"), target_(target), edit_(unit) {}

void TResetUnitCommand::redo() {
  edit_.Redo();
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
