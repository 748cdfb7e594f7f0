// The editor's undoable commands. Each one does and undoes its change through the unit model
// (UnitEdits.h) and then tells the window what changed; the window only pushes commands on its
// undo stack.
#pragma once

#include <QUndoCommand>
#include <memory>
#include <string>

#include "UnitEdits.h"

// What the window does after a command has changed the units.
class TCommandTarget {
 public:
  virtual ~TCommandTarget() = default;
  // Values of unit changed: the one of fieldId, or every one when fieldId is empty.
  virtual void ValuesChanged(TUnit& unit, const std::string& fieldId) = 0;
  // unit entered the unit list (entered) or left it (!entered).
  virtual void UnitListChanged(TUnit& unit, bool entered) = 0;
};

// One committed edit of a value cell: the value before the editing began and the one it ended
// with. The value is in the unit already when the command is pushed, since the grid sets it as
// the user types; the first redo sets it again, which changes nothing.
class TEditValueCommand : public QUndoCommand {
 public:
  TEditValueCommand(TCommandTarget& target, TUnit& unit, std::string fieldId, std::string before,
                    std::string after);

  void redo() override;
  void undo() override;

 protected:
  TEditValueCommand(TCommandTarget& target, const QString& text, TValueEdit edit);

 private:
  TCommandTarget& target_;
  TValueEdit edit_;
};

// "Reset to Game Value" on one value cell: an edit from its value to the game value.
class TResetFieldCommand : public TEditValueCommand {
 public:
  TResetFieldCommand(TCommandTarget& target, TUnit& unit, std::string fieldId);
};

// "Reset Unit": every field of a unit back to its game value.
class TResetUnitCommand : public QUndoCommand {
 public:
  TResetUnitCommand(TCommandTarget& target, TUnit& unit);
  void redo() override;
  void undo() override;

 private:
  TCommandTarget& target_;
  TUnitResetEdit edit_;
};

// Create New Unit: the new unit appended to the list. Owns the unit while it is undone.
class TCreateUnitCommand : public QUndoCommand {
 public:
  TCreateUnitCommand(TCommandTarget& target, TUnitList& units, std::unique_ptr<TUnit> unit);
  void redo() override;
  void undo() override;
  TUnit& Unit() const { return edit_.Unit(); }

 private:
  TCommandTarget& target_;
  TUnitAddition edit_;
};

// Delete Selected Unit: the unit taken out of the list, and put back at its place on undo. Owns
// the unit while it is done.
class TDeleteUnitCommand : public QUndoCommand {
 public:
  TDeleteUnitCommand(TCommandTarget& target, TUnitList& units, TUnit& unit);
  void redo() override;
  void undo() override;

 private:
  TCommandTarget& target_;
  TUnitRemoval edit_;
};
