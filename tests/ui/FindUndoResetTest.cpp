// The tools of a day's work on many units, in the main window with scripted answers: finding
// units and fields, taking changes back and doing them again, putting values back to the game's,
// and new units that do not clash.
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <functional>

#include "Conversions.h"
#include "LoadForm.h"
#include "StartUp.h"
#include "TestSupport.h"

namespace {

const QString kInvalid = "Message One or more values are invalid.  Please fix it.";
const QString kTitle = "Warcraft III Unit Editor 2.00 (Aug 26 2002)";

// The captions of the races that the tree shows open.
QStringList OpenRaces(const TFRM_Main& form) {
  QStringList races;
  for (int r = 0; r < form.tvUnits->model()->rowCount(); ++r) {
    const QModelIndex race = TreeNode(form, r);
    if (form.tvUnits->isExpanded(race)) races << race.data().toString();
  }
  return races;
}

// The captions of the grid's rows as it shows them, top to bottom.
QStringList ShownCaptions(const TFRM_Main& form) {
  QStringList captions;
  const QAbstractItemModel& grid = *form.sgUnits->model();
  for (int row = 0; row < grid.rowCount(); ++row) captions << form.Cells(0, form.GridRow(row));
  return captions;
}

// Every unit with its values and whether it is modified, in list order, then the tree.
QStringList Units(const TFRM_Main& form) {
  QStringList lines;
  for (const auto& unit : *form.UnitList) {
    QString line = ToQ(unit->OwnId() + ":");
    for (const auto& property : unit->Properties) line += " " + ToQ(property.Value);
    lines << line + (unit->IsModified() ? " *" : "");
  }
  return lines + TreeLines(form);
}

// Creates a custom unit from the selected one with the given id and name, saying Yes to every
// question on the way.
void Create(TEditor& editor, const QString& id, const QString& name) {
  editor.Dialogs->Inputs = {id, name};
  editor.Dialogs->YesNo = {true, true};
  editor->CreateNewUnit1->trigger();
  editor.Dialogs->YesNo.clear();
  editor.Dialogs->TakeShown();
}

// Clicks a value cell and types into its in-place editor, as the user does; the edit ends with
// Enter.
void TypeIntoCell(TFRM_Main& form, const std::string& fieldId, const QString& text) {
  const int row = FieldRow(form, fieldId);
  form.sgUnits->setFocus();
  QCoreApplication::processEvents();
  form.sgUnits->setCurrentIndex(form.CellIndex(row));
  TValueEditor* editor = CellEditor(form, row);
  QVERIFY(editor != nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, text);
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();
}

}  // namespace

class TestFindUndoReset : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    kestrin::SetDecimalSeparator('.');
    MatchCharacterTypesToQt();
    IsolateSettings();
    QVERIFY(folder_.isValid());
  }
  void init() { ClearSettings(); }
  void cleanupTestCase() { ReleaseLoadForm(); }

  // ---- Find ----

  void unitFilter_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QString>("count");
    QTest::newRow("by name") << "skel" << QStringList{"Undead", "  Skeleton (uske)"} << "1 unit";
    QTest::newRow("by id") << "EARC" << QStringList{"Night Elf", "  Archer (earc)"} << "1 unit";
    QTest::newRow("by custom id") << "H001" << QStringList{"Human", "  Knight (h001) *"}
                                  << "1 unit";
    QTest::newRow("custom unit by its base")
        << "hfoo" << QStringList{"Human", "  Footman (hfoo)", "  Knight (h001) *"} << "2 units";
    QTest::newRow("across races") << "a" << QStringList{"Human",     "  Footman (hfoo)",
                                                        "Night Elf", "  Archer (earc)",
                                                        "Neutral",   "  Captain (hcap)"}
                                  << "3 units";
    QTest::newRow("letters beyond ASCII")
        << QString::fromUtf8("ÉLUE")
        << QStringList{"Neutral", "  " + QString::fromUtf8("Sentinelle élue (nelf)")} << "1 unit";
    QTest::newRow("nothing") << "zzz" << QStringList{} << "No units";
  }

  // As the user types, the tree shows only the units found, in every race, with their races
  // open, and says how many there are.
  void unitFilter() {
    QFETCH(QString, filter);
    QFETCH(QStringList, tree);
    QFETCH(QString, count);
    TEditor editor = StartEditor();
    SelectUnit(*editor, UnitById(*editor, "hfoo"));
    Create(editor, "h001", "Knight");
    editor->edUnitFilter->setText(filter);
    QCOMPARE(TreeLines(*editor), tree);
    QCOMPARE(editor->lbUnitCount->text(), count);
    QStringList races;
    for (const QString& line : tree)
      if (!line.startsWith(' ')) races << line;
    QCOMPARE(OpenRaces(*editor), races);
  }

  // Ctrl+F goes to the filter box and Escape empties it: the whole tree comes back with the
  // races that were open and the unit on display highlighted, also when it was chosen while
  // the filter was on.
  void clearingTheUnitFilterKeepsSelectionAndOpenRaces() {
    TEditor editor = StartEditor();
    editor->show();
    QVERIFY(QTest::qWaitForWindowActive(editor.Form.get()));
    // The window opens in the tree; the filter box waits for Ctrl+F or a click.
    QCOMPARE(QApplication::focusWidget(), editor->tvUnits);
    const QStringList whole = TreeLines(*editor);
    TUnit* grunt = UnitById(*editor, "ogru");
    editor->tvUnits->expand(TreeNode(*editor, 1));
    SelectUnit(*editor, grunt);
    editor->tvUnits->setFocus();

    QTest::keyClick(editor->tvUnits, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), editor->edUnitFilter);
    QTest::keyClicks(editor->edUnitFilter, "foot");
    QCOMPARE(TreeLines(*editor), (QStringList{"Human", "  Footman (hfoo)"}));
    QCOMPARE(editor->SelectedUnit, grunt);  // filtering chooses nothing
    QCOMPARE(editor->Cells(1, FieldRow(*editor, "unam")), QString("Grunt"));

    QTest::keyClick(editor->edUnitFilter, Qt::Key_Escape);
    QCOMPARE(editor->edUnitFilter->text(), QString());
    QCOMPARE(TreeLines(*editor), whole);
    QCOMPARE(OpenRaces(*editor), QStringList{"Orc"});
    QCOMPARE(editor->tvUnits->currentIndex(), editor->NodeOf(grunt));
    QCOMPARE(editor->lbUnitCount->text(), QString());

    // A unit chosen from the filtered tree stays chosen, its race open beside the others.
    TUnit* archer = UnitById(*editor, "earc");
    QTest::keyClick(editor->tvUnits, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(editor->edUnitFilter, "arc");
    SelectUnit(*editor, archer);
    QTest::keyClick(editor->edUnitFilter, Qt::Key_Escape);
    QCOMPARE(editor->SelectedUnit, archer);
    QCOMPARE(editor->tvUnits->currentIndex(), editor->NodeOf(archer));
    QCOMPARE(OpenRaces(*editor), (QStringList{"Orc", "Night Elf"}));
    QVERIFY(editor.Dialogs->Shown.isEmpty());
  }

  // A rebuild while the filter is on (here after Create New Unit) keeps the filter: the new
  // unit is found when it matches.
  void unitFilterStaysThroughARebuild() {
    TEditor editor = StartEditor();
    SelectUnit(*editor, UnitById(*editor, "hfoo"));
    editor->edUnitFilter->setText("man");
    QCOMPARE(TreeLines(*editor), (QStringList{"Human", "  Footman (hfoo)"}));
    Create(editor, "h001", "Swordsman");
    QCOMPARE(TreeLines(*editor),
             (QStringList{"Human", "  Footman (hfoo)", "  Swordsman (h001) *"}));
    QCOMPARE(editor->lbUnitCount->text(), QString("2 units"));
  }

  void fieldFilter_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("none")
        << "" << QStringList{"Text - Name", "Stats - Hit Points", "Stats - Hit Point Regeneration",
                             "Art - Scale", "Combat - Targets",   "Stats - Gold Cost"};
    QTest::newRow("by caption") << "hit"
                                << QStringList{"Stats - Hit Points",
                                               "Stats - Hit Point Regeneration"};
    QTest::newRow("by field id") << "UGOL" << QStringList{"Stats - Gold Cost"};
    QTest::newRow("nothing") << "zzz" << QStringList{};
  }

  // The grid shows the rows whose caption or field id contains the text; the rows it shows
  // still edit their own fields.
  void fieldFilter() {
    QFETCH(QString, filter);
    QFETCH(QStringList, captions);
    TEditor editor = StartEditor();
    TUnit* footman = UnitById(*editor, "hfoo");
    SelectUnit(*editor, footman);
    const QStringList grid = GridLines(*editor);
    editor->edFieldFilter->setText(filter);
    QCOMPARE(ShownCaptions(*editor), captions);
    QCOMPARE(GridLines(*editor), grid);  // the grid's own rows are all still there
    if (!captions.isEmpty()) {
      const QModelIndex first = editor->sgUnits->model()->index(0, 0);
      const int row = editor->GridRow(first.row());
      editor->StoreEditText(1, row, "7");
      QCOMPARE(footman->GetValue(editor->Objects(1, row)->Id), std::string("7"));
      QCOMPARE(first.data().toString(), QString("7"));
    }
  }

  // Typing in the grid's filter box stays there, also when the filter takes away the row whose
  // value the grid was editing: no key may end up in a value cell.
  void typingInTheFieldFilterStaysInIt() {
    TEditor editor = StartEditor();
    editor->show();
    QVERIFY(QTest::qWaitForWindowActive(editor.Form.get()));
    TUnit* footman = UnitById(*editor, "hfoo");
    SelectUnit(*editor, footman);
    editor->sgUnits->setFocus();
    editor->sgUnits->setCurrentIndex(editor->CellIndex(FieldRow(*editor, "unam")));
    QVERIFY(CellEditor(*editor, FieldRow(*editor, "unam")) != nullptr);
    const QStringList units = Units(*editor);
    editor->edFieldFilter->setFocus();
    QTest::keyClicks(editor->edFieldFilter, "gold");
    QCoreApplication::processEvents();
    QCOMPARE(editor->edFieldFilter->text(), QString("gold"));
    QCOMPARE(QApplication::focusWidget(), editor->edFieldFilter);
    QCOMPARE(ShownCaptions(*editor), QStringList{"Stats - Gold Cost"});
    QCOMPARE(Units(*editor), units);
    QCOMPARE(editor->windowTitle(), kTitle);
  }

  // "Show field ids" writes each field's id after its caption, and the caption column widens.
  void fieldIdsShownAfterCaptions() {
    TEditor editor = StartEditor();
    SelectUnit(*editor, UnitById(*editor, "hfoo"));
    const int row = FieldRow(*editor, "uhpm");
    const int narrow = editor->ColWidths(0);
    editor->ShowFieldIds1->trigger();
    QVERIFY(editor->ShowFieldIds1->isChecked());
    QCOMPARE(editor->Cells(0, row), QString("Stats - Hit Points (uhpm)"));
    QCOMPARE(editor->sgUnits->model()->headerData(row - 1, Qt::Vertical).toString(),
             QString("Stats - Hit Points (uhpm)"));
    QVERIFY(editor->ColWidths(0) > narrow);
    // Showing ids changes no value, and the filter finds ids either way.
    QCOMPARE(editor->Cells(1, row), QString("420"));
    editor->ShowFieldIds1->trigger();
    QCOMPARE(editor->Cells(0, row), QString("Stats - Hit Points"));
    QCOMPARE(editor->ColWidths(0), narrow);
  }

  // The tree's column fits the labels on screen wherever the tree is scrolled to: here a long
  // label far below the rows on screen when the tree was last rebuilt.
  void labelsOnScreenAreWhole() {
    TEditor editor = StartEditor(SampleDataDir());
    editor->resize(640, 300);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.Form.get()));
    QTreeView& tree = *editor->tvUnits;
    tree.expandAll();
    const QModelIndex lastRace = TreeNode(*editor, tree.model()->rowCount() - 1);
    SelectUnit(*editor, TFRM_Main::NodeUnit(TreeNode(*editor, lastRace.row(),
                                                     tree.model()->rowCount(lastRace) - 1)));
    Type(*editor, "unam", "Mountain Chieftain of the Northern Reaches and the Lands Beyond Them");
    const auto labelsFit = [&tree](const char* where) {
      QCoreApplication::processEvents();
      int checked = 0;
      for (int y = 0; y < tree.viewport()->height(); y += 4) {
        const QModelIndex node = tree.indexAt(QPoint(tree.indentation() * 2 + 2, y));
        if (!node.isValid()) continue;
        ++checked;
        QVERIFY2(tree.visualRect(node).width() >= tree.sizeHintForIndex(node).width(),
                 qPrintable(QString(where) + ": " + node.data().toString()));
      }
      QVERIFY(checked > 0);
    };
    labelsFit("renamed");
    tree.verticalScrollBar()->setValue(0);
    editor->FillUnitTree();
    labelsFit("top");
    tree.verticalScrollBar()->setValue(tree.verticalScrollBar()->maximum());
    labelsFit("bottom");
  }

  // ---- The game value ----

  // The tooltip of a modified value names the game value; the column "Game Value" shows it for
  // every field, "0" where the unit lacks the field.
  void gameValueInTooltipAndColumn() {
    TEditor editor = StartEditor();
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.Form.get()));
    SelectUnit(*editor, UnitById(*editor, "uske"));
    const int hitPoints = FieldRow(*editor, "uhpm");
    const int gold = FieldRow(*editor, "ugol");
    Type(*editor, "uhpm", "250");
    QCOMPARE(editor->CellHint(1, hitPoints), QString("Game Value: 180"));
    QCOMPARE(editor->CellHint(1, FieldRow(*editor, "unam")), QString());
    QCOMPARE(editor->CellHint(1, gold), QString(kNoSuchFieldTip));
    Type(*editor, "uhpm", "180");
    QCOMPARE(editor->CellHint(1, hitPoints), QString());

    QCOMPARE(editor->sgUnits->model()->columnCount(), 1);
    editor->ShowGameValues1->trigger();
    QCOMPARE(editor->sgUnits->model()->columnCount(), 2);
    QCOMPARE(editor->Cells(2, 0), QString("Game Value"));
    Type(*editor, "uhpm", "250");
    QCOMPARE(editor->Cells(2, hitPoints), QString("180"));
    QCOMPARE(editor->Cells(2, gold), QString("0"));
    QCOMPARE(editor->CellColour(2, hitPoints), TCellColour::Window);
    QVERIFY(
        !editor->sgUnits->model()->index(hitPoints - 1, 1).flags().testFlag(Qt::ItemIsEditable));
    // The column follows the unit on display.
    SelectUnit(*editor, UnitById(*editor, "hfoo"));
    QCOMPARE(editor->Cells(2, hitPoints), QString("420"));
    editor->ShowGameValues1->trigger();
    QCOMPARE(editor->sgUnits->model()->columnCount(), 1);
    QCOMPARE(editor->Cells(2, hitPoints), QString());
  }

  // ---- Undo and redo ----

  // An edit through the in-place editor is one step, however many keys it took; Ctrl+Z takes
  // it back, Ctrl+Shift+Z and Ctrl+Y do it again, with colour, marker and title.
  void undoAndRedoOfAnEditByKeys() {
    TEditor editor = StartEditor();
    editor->show();
    QVERIFY(QTest::qWaitForWindowActive(editor.Form.get()));
    TUnit* footman = UnitById(*editor, "hfoo");
    SelectUnit(*editor, footman);
    const int row = FieldRow(*editor, "uhpm");
    TypeIntoCell(*editor, "uhpm", "5000");
    QCOMPARE(editor->UndoStack->count(), 1);
    QCOMPARE(editor->CellColour(1, row), TCellColour::Yellow);
    QCOMPARE(editor->windowTitle(), kTitle + " *");

    struct Key {
      QKeyCombination key;
      const char* value;
    };
    const Key keys[] = {
        {Qt::ControlModifier | Qt::Key_Z, "420"},
        {Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z, "5000"},
        {Qt::ControlModifier | Qt::Key_Z, "420"},
        {Qt::ControlModifier | Qt::Key_Y, "5000"},
    };
    for (const Key& key : keys) {
      // The keys reach the window's history from the cell's own editor too.
      QWidget* focus = QApplication::focusWidget();
      QVERIFY(focus != nullptr);
      QTest::keyClick(focus, key.key.key(), key.key.keyboardModifiers());
      QCoreApplication::processEvents();
      const bool edited = std::string(key.value) == "5000";
      QCOMPARE(footman->GetValue("uhpm"), std::string(key.value));
      QCOMPARE(editor->Cells(1, row), QString(key.value));
      QCOMPARE(editor->CellColour(1, row), edited ? TCellColour::Yellow : TCellColour::Window);
      QCOMPARE(TFRM_Main::StateIndex(editor->NodeOf(footman)), edited ? 1 : 0);
      QCOMPARE(editor->windowTitle(), edited ? kTitle + " *" : kTitle);
    }
    QCOMPARE(editor->UndoStack->count(), 1);
  }

  // Edits, Create New Unit, Delete Selected Unit and both resets, one after the other: each
  // undo gives back exactly the units (values, places in the list) and the tree from before its
  // step, and redoing every step gives back the state after it.
  void severalStepsUndoneAndRedone() {
    TEditor editor = StartEditor();
    TUnit* footman = UnitById(*editor, "hfoo");
    TUnit* grunt = UnitById(*editor, "ogru");
    struct Step {
      const char* name;
      std::function<void()> run;
    };
    const Step steps[] = {
        {"edit",
         [&] {
           SelectUnit(*editor, footman);
           Type(*editor, "uhpm", "500");
           editor->CommitEdit();
         }},
        {"rename",
         [&] {
           SelectUnit(*editor, grunt);
           Type(*editor, "unam", "Raider");
           editor->CommitEdit();
         }},
        {"create", [&] { Create(editor, "o001", "Peon Chief"); }},
        {"create another",
         [&] {
           SelectUnit(*editor, footman);
           Create(editor, "h001", "Knight");
         }},
        {"reset a field",
         [&] {
           editor->sgUnits->setCurrentIndex(editor->CellIndex(FieldRow(*editor, "uhpm")));
           editor->ResetToGameValue1->trigger();
         }},
        {"edit the new unit",
         [&] {
           SelectUnit(*editor, UnitById(*editor, "o001"));
           Type(*editor, "ugol", "1");
           editor->CommitEdit();
         }},
        {"delete the first new unit",
         [&] {
           editor.Dialogs->YesNo = {true};
           editor->DeleteSelectedUnit1->trigger();
         }},
        {"reset a unit",
         [&] {
           SelectUnit(*editor, grunt);
           editor->ResetUnit1->trigger();
         }},
    };
    QList<QStringList> states{Units(*editor)};
    for (const Step& step : steps) {
      step.run();
      QCOMPARE(editor.Dialogs->TakeShown().filter("UNSCRIPTED"), QStringList());
      QVERIFY2(Units(*editor) != states.last(), step.name);
      states << Units(*editor);
    }
    QCOMPARE(editor->UndoStack->count(), static_cast<int>(std::size(steps)));
    for (int i = static_cast<int>(std::size(steps)) - 1; i >= 0; --i) {
      editor->Undo1->trigger();
      QVERIFY2(Units(*editor) == states[i], qPrintable(QString("undo of ") + steps[i].name));
    }
    QVERIFY(!editor->UndoStack->canUndo());
    QCOMPARE(editor->windowTitle(), kTitle);
    for (std::size_t i = 0; i < std::size(steps); ++i) {
      editor->Redo1->trigger();
      QVERIFY2(Units(*editor) == states[static_cast<int>(i) + 1],
               qPrintable(QString("redo of ") + steps[i].name));
    }
    QVERIFY(editor.Dialogs->Shown.isEmpty());
  }

  // Undoing Delete Selected Unit puts the unit back at its place, shown again in the grid;
  // undoing Create New Unit takes away the unit shown in the grid, which empties it.
  void undoBringsTheUnitBackIntoView() {
    TEditor editor = StartEditor();
    SelectUnit(*editor, UnitById(*editor, "hfoo"));
    Create(editor, "h001", "Knight");
    Create(editor, "h002", "Squire");
    TUnit* knight = UnitById(*editor, "h001");
    SelectUnit(*editor, knight);
    const int place = editor->UnitList->IndexOf(knight);
    editor.Dialogs->YesNo = {true};
    editor->DeleteSelectedUnit1->trigger();
    QVERIFY(editor->SelectedUnit == nullptr);
    editor->Undo1->trigger();
    QCOMPARE(editor->UnitList->IndexOf(knight), place);
    QCOMPARE(editor->SelectedUnit, knight);
    QCOMPARE(editor->tvUnits->currentIndex(), editor->NodeOf(knight));
    QCOMPARE(editor->Cells(1, FieldRow(*editor, "unam")), QString("Knight"));

    TUnit* squire = UnitById(*editor, "h002");
    SelectUnit(*editor, squire);
    editor->Undo1->trigger();  // Squire's creation, the step before the delete
    QVERIFY(UnitById(*editor, "h002") == nullptr);
    QVERIFY(editor->SelectedUnit == nullptr);
    QCOMPARE(editor->GridRowCount(), 1);
  }

  // Save marks the history clean without emptying it; the "*" follows the history: an undo
  // after a save is a change again, its redo is the saved state. Open empties the history.
  void saveKeepsAndOpenEmptiesTheHistory() {
    TEditor editor = StartEditor();
    SelectUnit(*editor, UnitById(*editor, "hfoo"));
    Type(*editor, "uhpm", "500");
    QCOMPARE(editor->windowTitle(), kTitle + " *");
    const QString path = folder_.filePath("history.zvk");
    editor.Dialogs->Files = {path};
    editor->Save1->trigger();
    QCOMPARE(editor->windowTitle(), kTitle + " - history.zvk");
    QVERIFY(editor->UndoStack->canUndo());
    editor->Undo1->trigger();
    QCOMPARE(editor->windowTitle(), kTitle + " - history.zvk *");
    QVERIFY(editor->Document().Modified());
    editor->Redo1->trigger();
    QCOMPARE(editor->windowTitle(), kTitle + " - history.zvk");
    QVERIFY(!editor->Document().Modified());

    Create(editor, "h001", "Knight");
    editor.Dialogs->YesNo = {true};
    editor.Dialogs->Files = {path};
    editor->Open1->trigger();
    QCOMPARE(editor->UndoStack->count(), 0);
    QVERIFY(!editor->UndoStack->canUndo());
    editor->Undo1->trigger();  // nothing left: changes nothing
    QCOMPARE(UnitById(*editor, "hfoo")->GetValue("uhpm"), std::string("500"));
    QVERIFY(UnitById(*editor, "h001") == nullptr);
    QCOMPARE(editor->windowTitle(), kTitle + " - history.zvk");
  }

  // Typing a value and then the one it had before is no change to save or take back.
  void anEditBackToItsValueIsNoStep() {
    TEditor editor = StartEditor();
    SelectUnit(*editor, UnitById(*editor, "hfoo"));
    Type(*editor, "uhpm", "4");
    QCOMPARE(editor->windowTitle(), kTitle + " *");
    Type(*editor, "uhpm", "420");
    editor->CommitEdit();
    QCOMPARE(editor->UndoStack->count(), 0);
    QCOMPARE(editor->windowTitle(), kTitle);
  }

  // ---- Reset ----

  void resets_data() {
    QTest::addColumn<bool>("custom");
    QTest::addColumn<bool>("wholeUnit");
    QTest::newRow("field of a standard unit") << false << false;
    QTest::newRow("field of a custom unit") << true << false;
    QTest::newRow("standard unit") << false << true;
    QTest::newRow("custom unit") << true << true;
  }

  // "Reset to Game Value" puts one field back, "Reset Unit" every field of the unit (a custom
  // unit's game values are its base's); both are one step to undo.
  void resets() {
    QFETCH(bool, custom);
    QFETCH(bool, wholeUnit);
    TEditor editor = StartEditor();
    TUnit* footman = UnitById(*editor, "hfoo");
    SelectUnit(*editor, footman);
    if (custom) Create(editor, "h001", "Knight");
    TUnit* unit = custom ? UnitById(*editor, "h001") : footman;
    SelectUnit(*editor, unit);
    Type(*editor, "uhpm", "999");
    Type(*editor, "ugol", "1");
    editor->CommitEdit();
    const QStringList before = Units(*editor);
    const QStringList grid = GridLines(*editor);
    const int hitPoints = FieldRow(*editor, "uhpm");

    if (wholeUnit) {
      editor->ResetUnit1->trigger();
    } else {
      editor->sgUnits->setCurrentIndex(editor->CellIndex(hitPoints));
      editor->ResetToGameValue1->trigger();
    }
    QCOMPARE(unit->GetValue("uhpm"), std::string("420"));
    QCOMPARE(editor->Cells(1, hitPoints), QString("420"));
    QCOMPARE(editor->CellColour(1, hitPoints), TCellColour::Window);
    QCOMPARE(unit->GetValue("ugol"), std::string(wholeUnit ? "135" : "1"));
    QCOMPARE(unit->GetValue("unam"), std::string(wholeUnit ? "Footman"
                                                 : custom  ? "Knight"
                                                           : "Footman"));
    QCOMPARE(TFRM_Main::StateIndex(editor->NodeOf(unit)), wholeUnit ? 0 : 1);
    QCOMPARE(unit->IsModified(), !wholeUnit);

    editor->Undo1->trigger();
    QCOMPARE(Units(*editor), before);
    QCOMPARE(GridLines(*editor), grid);
    QVERIFY(editor.Dialogs->Shown.isEmpty());
  }

  // While an invalid value blocks the grid, neither reset runs, and the message says why.
  void resetsRefusedWhileAValueIsInvalid() {
    TEditor editor = StartEditor();
    TUnit* footman = UnitById(*editor, "hfoo");
    SelectUnit(*editor, footman);
    Type(*editor, "uhpm", "500");
    Type(*editor, "uhpr", "fast");
    editor->CommitEdit();
    const QStringList before = Units(*editor);
    const int steps = editor->UndoStack->count();
    editor->sgUnits->setCurrentIndex(editor->CellIndex(FieldRow(*editor, "uhpm")));
    for (QAction* reset : {editor->ResetToGameValue1, editor->ResetUnit1}) {
      reset->trigger();
      QCOMPARE(editor.Dialogs->TakeShown(), QStringList{kInvalid});
      QCOMPARE(Units(*editor), before);
      QCOMPARE(editor->UndoStack->count(), steps);
    }
  }

  // ---- New units without clashes ----

  // The id prompt offers the base's first letter and the first free three characters, digits
  // first, then upper-case letters; ids of standard and custom units are taken.
  void createOffersAFreeId() {
    TEditor editor = StartEditor();
    SelectUnit(*editor, UnitById(*editor, "hfoo"));
    struct Offer {
      const char* selected;
      const char* typed;  // the id the user then gives; empty to take the offer
      const char* offered;
    };
    const Offer offers[] = {
        {"hfoo", "", "h000"}, {"hfoo", "", "h001"}, {"hfoo", "h003", "h002"}, {"hfoo", "", "h002"},
        {"h003", "", "h004"}, {"ogru", "", "o000"}, {"uske", "u001", "u000"},
    };
    for (const Offer& offer : offers) {
      SelectUnit(*editor, UnitById(*editor, offer.selected));
      editor.Dialogs->InputStarts.clear();
      const QString offered = offer.offered;
      Create(editor, offer.typed[0] == '\0' ? offered : QString(offer.typed), "Made");
      QCOMPARE(editor.Dialogs->InputStarts, (QStringList{offered, ""}));
      QVERIFY(UnitById(*editor, offer.typed[0] == '\0' ? offer.offered : offer.typed) != nullptr);
    }
    // Cancel on the offered id stops the command, as Cancel always did.
    const int units = editor->UnitList->Count();
    editor.Dialogs->Inputs = {std::nullopt};
    editor->CreateNewUnit1->trigger();
    QCOMPARE(editor.Dialogs->TakeShown(), QStringList{"Input Enter Unit ID:|Enter Unit ID:"});
    QCOMPARE(editor->UnitList->Count(), units);
  }

  void createAsksAboutAnIdInUse_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("answer");
    QTest::newRow("a standard unit's, No") << "ogru" << false;
    QTest::newRow("a standard unit's, Yes") << "ogru" << true;
    QTest::newRow("a custom unit's, No") << "h001" << false;
    QTest::newRow("a custom unit's, Yes") << "h001" << true;
  }

  // An id that a unit uses asks before going on: No stops with nothing made, Yes goes on to the
  // name and makes the unit. A free id asks nothing.
  void createAsksAboutAnIdInUse() {
    QFETCH(QString, id);
    QFETCH(bool, answer);
    TEditor editor = StartEditor();
    SelectUnit(*editor, UnitById(*editor, "hfoo"));
    Create(editor, "h001", "Knight");
    const int units = editor->UnitList->Count();
    editor.Dialogs->Inputs = {id, "Twin"};
    editor.Dialogs->YesNo = {answer};
    editor->CreateNewUnit1->trigger();
    const QString question =
        "YesNo Hey|A unit with the id " + id + " already exists. Create another one?";
    QStringList shown{"Input Enter Unit ID:|Enter Unit ID:", question};
    if (answer)
      shown << "Input Enter Unit Name:|Enter Unit Name:"
            << "Message Custom Unit Created!";
    QCOMPARE(editor.Dialogs->TakeShown(), shown);
    QCOMPARE(editor->UnitList->Count(), units + (answer ? 1 : 0));

    editor.Dialogs->Inputs = {"h00Z", "Free"};
    editor->CreateNewUnit1->trigger();
    QCOMPARE(
        editor.Dialogs->TakeShown(),
        (QStringList{"Input Enter Unit ID:|Enter Unit ID:",
                     "Input Enter Unit Name:|Enter Unit Name:", "Message Custom Unit Created!"}));
  }

  // ---- The new controls ----

  void newControlsHaveAccessibleNames() {
    TEditor editor = StartEditor();
    const QList<QWidget*> controls{editor->pnUnits,  editor->edUnitFilter,  editor->lbUnitCount,
                                   editor->pnFields, editor->edFieldFilter, editor->Edit1,
                                   editor->View1,    editor->pmUnit,        editor->pmValue};
    QStringList names;
    for (QWidget* control : controls) {
      QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
      names << control->accessibleName();
    }
    names.removeDuplicates();
    QCOMPARE(names.size(), controls.size());
    for (QAction* action :
         {editor->Undo1, editor->Redo1, editor->FindUnit1, editor->ShowFieldIds1,
          editor->ShowGameValues1, editor->ResetUnit1, editor->ResetToGameValue1}) {
      QCOMPARE(editor->findChild<QAction*>(action->objectName()), action);
    }
  }

 private:
  QTemporaryDir folder_;
};

QTEST_MAIN(TestFindUndoReset)
#include "FindUndoResetTest.moc"
