// The four editor commands with scripted answers, and the whole job on the sample data.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <vector>

#include "Conversions.h"
#include "LoadForm.h"
#include "TestSupport.h"
#include "UnitExchange.h"
#include "ZvkFile.h"

namespace {

// One modification for AddEntry. The test data pairs type 0 with intValue, types 1 and 2 with
// realValue and type 3 with text; the other values keep their zero or empty defaults and are
// written as they are.
struct TMod {
  const char* field;
  int32_t type;
  int32_t intValue = 0;
  float realValue = 0;
  const char* text = "";
};

// Appends an entry that changes a unit. A standard entry keeps NewId at 0, and a custom one stores
// the id of the new unit beside the base it copies.
void AddEntry(TZvkFile& file, bool custom, const char* base, const char* id,
              const std::vector<TMod>& mods) {
  auto* entry = new TUnitEntry(custom);
  entry->StandardId = PackId(base);
  entry->NewId = custom ? PackId(id) : 0;
  for (const TMod& mod : mods) {
    auto* params = new TUnitParams();
    params->ModId = PackId(mod.field);
    params->VarType = mod.type;
    params->IntValue = mod.intValue;
    params->RealValue = mod.realValue;
    params->StringValue = mod.text;
    entry->Params.Add(params);
  }
  // Set only after every modification is added, so the stored count equals the number of params
  // the file will hold.
  entry->ModCount = entry->Params.Count();
  file.Entries.Add(entry);
}

// Returns an empty array when the file cannot be opened, so a missing file compares equal to empty
// contents.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncate drops any longer earlier contents, and the size check confirms every byte was written.
void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(file.write(bytes), bytes.size());
}

// Every unit with every current value, in list order.
QStringList UnitValues(const TFRM_Main& form) {
  // One line per unit: own id, base, race and each property as id=value. Two editors therefore
  // compare equal only when every current value matches.
  QStringList lines;
  for (const auto& unit : *form.UnitList) {
    QString line = ToQ(unit->OwnId() + " base " + unit->BaseId + " race " + unit->Race + ":");
    for (const auto& property : unit->Properties)
      line += " " + ToQ(property.Id) + "=" + ToQ(property.Value);
    lines.append(line);
  }
  return lines;
}

// Everything a command could change: units, tree, grid and selection.
QStringList EditorState(const TFRM_Main& form) {
  // Units, tree lines and grid lines in that order, then the selected unit, so a command that
  // leaves the editor alone gives an identical list.
  QStringList state = UnitValues(form) + TreeLines(form) + GridLines(form);
  state.append(form.SelectedUnit ? ToQ("selected " + form.SelectedUnit->OwnId()) : "selected none");
  return state;
}

// trigger() runs the command's handlers as a menu click would, before it returns, so the tests
// read the outcome on the next line.
void Run(QAction* command) {
  command->trigger();
}

// The bare title with no file and no unsaved changes. The tests append " - " and a file name, and
// " *" for changes.
const QString kTitle = "Warcraft III Unit Editor 2.00 (Aug 26 2002)";
// The record of a three-answer question: the kind, then caption and text split by '|'. The tests
// expect it as the first thing shown when closing with changes.
const QString kSaveQuestion =
    "YesNoCancel Warcraft III Unit Editor|Save changes to the unit data before closing?";

// The captions of the expanded races, in tree order.
QStringList ExpandedRaces(const TFRM_Main& form) {
  QStringList races;
  // Only top-level rows are races. Their captions are collected in tree order so that two lists
  // compare directly.
  for (int r = 0; r < form.tvUnits->model()->rowCount(); ++r) {
    if (form.tvUnits->isExpanded(TreeNode(form, r))) races << TreeNode(form, r).data().toString();
  }
  return races;
}

bool InView(const TFRM_Main& form, const TUnit* unit) {
  // visualRect is invalid for a node inside a collapsed race. The node must also lie wholly inside
  // the viewport, so a partly scrolled-off node does not count.
  const QRect place = form.tvUnits->visualRect(form.NodeOf(unit));
  return place.isValid() && form.tvUnits->viewport()->rect().contains(place);
}

}  // namespace

class TestCommands : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Fixes the decimal separator so that expected text such as "0.50" and "1.25" holds under any
    // system locale.
    kestrin::SetDecimalSeparator('.');
    QVERIFY(folder_.isValid());
    IsolateSettings();
  }
  // Runs before each test, so a last file remembered in one test cannot change the dialogs of the
  // next.
  void init() { ClearSettings(); }
  void cleanupTestCase() { ReleaseLoadForm(); }

  void openAnsweredNoOrCancelledChangesNothing() {
    TEditor editor = StartEditor();
    SelectUnit(*editor, UnitById(*editor, "hfoo"));
    Type(*editor, "uhpm", "500");
    const QStringList before = EditorState(*editor);

    // The scripted answers are queues taken in order, one per dialog shown. Here the first and
    // only question is answered No.
    editor.Dialogs->YesNo = {false};
    Run(editor->Open1);
    QCOMPARE(editor.Dialogs->TakeShown(),
             QStringList{"YesNo Hey|Opening Unit Data Will Replace Current Data, Continue?"});
    QCOMPARE(EditorState(*editor), before);

    editor.Dialogs->YesNo = {true};
    // nullopt stands for a cancelled file dialog: the question is asked, the dialog is shown, and
    // nothing is loaded.
    editor.Dialogs->Files = {std::nullopt};
    Run(editor->Open1);
    QCOMPARE(editor.Dialogs->TakeShown(),
             (QStringList{"YesNo Hey|Opening Unit Data Will Replace Current Data, Continue?",
                          "File Open"}));
    QCOMPARE(EditorState(*editor), before);
  }

  // The file changes a standard unit, derives custom units from two known bases, and derives one
  // from the base zzzz, which the game data lacks.
  void openAppliesStandardAndCustomEntries() {
    const QString path = folder_.filePath("mixed.zvk");
    {
      TZvkFile file;
      AddEntry(file, false, "ogru", "", {{"uhpm", 0, 800}, {"unam", 3, 0, 0, "Warrior"}});
      AddEntry(file, true, "hfoo", "h001", {{"unam", 3, 0, 0, "Knight"}, {"uhpr", 1, 0, 0.5f}});
      AddEntry(file, true, "earc", "e001", {{"usca", 2, 0, 1.25f}});
      AddEntry(file, true, "zzzz", "z001", {{"unam", 3, 0, 0, "Lost"}});
      file.SaveFile(FileNameOf(path));
    }
    TEditor editor = StartEditor();
    // A custom unit of the session, selected: Open takes it away with the selection.
    SelectUnit(*editor, UnitById(*editor, "hfoo"));
    Type(*editor, "uhpm", "1");
    // The two inputs answer the id prompt and then the name prompt.
    editor.Dialogs->Inputs = {"h009", "Gone"};
    Run(editor->CreateNewUnit1);
    SelectUnit(*editor, UnitById(*editor, "h009"));
    editor.Dialogs->TakeShown();

    editor.Dialogs->YesNo = {true};
    editor.Dialogs->Files = {path};
    Run(editor->Open1);
    QCOMPARE(editor.Dialogs->TakeShown(),
             (QStringList{"YesNo Hey|Opening Unit Data Will Replace Current Data, Continue?",
                          "File Open"}));
    QVERIFY(UnitById(*editor, "h009") == nullptr);
    // 8 game units plus h001 and e001 make 10. The entry based on zzzz is dropped, and the
    // session's h009 is gone because Open replaces everything.
    QCOMPARE(editor->UnitList->Count(), 10);
    // The earlier edit to hfoo is gone: Open starts from the game values and applies only the
    // file's entries.
    QCOMPARE(UnitById(*editor, "hfoo")->GetValue("uhpm"), std::string("420"));
    QCOMPARE(UnitById(*editor, "ogru")->GetValue("uhpm"), std::string("800"));
    // The stored 0.5 is shown with two decimals.
    QCOMPARE(UnitById(*editor, "h001")->GetValue("uhpr"), std::string("0.50"));
    QCOMPARE(UnitById(*editor, "e001")->GetValue("usca"), std::string("1.25"));
    QCOMPARE(TreeLines(*editor),
             (QStringList{"Human", "  Footman (hfoo)", "  0 (hnon)", "  Knight (h001) *", "Orc",
                          "  Warrior (ogru) *", "Undead", "  Skeleton (uske)", "Night Elf",
                          "  Archer (earc)", "  Archer (e001) *", "Neutral", "  Kobold (nkob)",
                          "  Captain (hcap)", "  " + QString::fromUtf8("Sentinelle élue (nelf)")}));
    // Nothing left to edit that a save would not write.
    QVERIFY(editor->SelectedUnit == nullptr);
    QVERIFY(!editor->tvUnits->currentIndex().isValid());
    QCOMPARE(GridLines(*editor), QStringList{"Property|Value|"});
    // Storing a cell with nothing selected must neither change anything nor show a dialog.
    editor->StoreEditText(1, 1, "x");
    QCOMPARE(editor.Dialogs->Shown, QStringList());
  }

  // An empty file leaves the game data as it is, so the result matches a fresh start: 8 units,
  // none modified or custom.
  void openOfAFileWithoutEntries() {
    const QString path = folder_.filePath("empty.zvk");
    TZvkFile().SaveFile(FileNameOf(path));
    TEditor editor = StartEditor();
    const QStringList fresh = TreeLines(*editor);
    SelectUnit(*editor, UnitById(*editor, "ogru"));
    Type(*editor, "unam", "Changed");
    editor.Dialogs->Inputs = {"o001", "Other"};
    Run(editor->CreateNewUnit1);
    editor.Dialogs->TakeShown();

    editor.Dialogs->YesNo = {true};
    editor.Dialogs->Files = {path};
    Run(editor->Open1);
    QCOMPARE(TreeLines(*editor), fresh);
    for (const auto& unit : *editor->UnitList) QVERIFY(!unit->IsModified() && !unit->IsCustom);
    QCOMPARE(editor->UnitList->Count(), 8);
  }

  void openOfAMissingOrTruncatedFileChangesNothing() {
    const QString whole = folder_.filePath("whole.zvk");
    {
      TZvkFile file;
      AddEntry(file, false, "ogru", "", {{"uhpm", 0, 800}});
      AddEntry(file, true, "hfoo", "h001", {{"unam", 3, 0, 0, "Knight"}});
      file.SaveFile(FileNameOf(whole));
    }
    const QByteArray bytes = ReadAll(whole);
    const QString truncated = folder_.filePath("truncated.zvk");
    // Cutting the last 6 bytes leaves a file whose entries end early, so loading must fail as it
    // does for the missing file.
    WriteAll(truncated, bytes.left(bytes.size() - 6));
    const QString missing = folder_.filePath("missing.zvk");

    TEditor editor = StartEditor();
    SelectUnit(*editor, UnitById(*editor, "hfoo"));
    editor.Dialogs->Inputs = {"h002", "Squire"};
    Run(editor->CreateNewUnit1);
    SelectUnit(*editor, UnitById(*editor, "h002"));
    Type(*editor, "uhpm", "123");
    editor.Dialogs->TakeShown();
    const QStringList before = EditorState(*editor);

    for (const QString& path : {missing, truncated}) {
      editor.Dialogs->YesNo = {true};
      editor.Dialogs->Files = {path};
      Run(editor->Open1);
      const QStringList shown = editor.Dialogs->TakeShown();
      // Three dialogs: the question, the file dialog and the error. The unchanged state shows a
      // failed load applies none of the file.
      QCOMPARE(shown.size(), 3);
      QVERIFY2(shown[2].startsWith("Error "), qPrintable(shown.join('\n')));
      QCOMPARE(EditorState(*editor), before);
    }
    QVERIFY(editor.Dialogs->TakeShown().isEmpty());
  }

  // With no modified unit, the file holds only its fixed 12 bytes, and saving twice gives
  // identical bytes.
  void saveWithoutModifiedUnitsWrites12Bytes() {
    TEditor editor = StartEditor();
    const QString first = folder_.filePath("first.zvk");
    const QString second = folder_.filePath("second.zvk");
    editor.Dialogs->Files = {first, second};
    Run(editor->Save1);
    Run(editor->Save1);
    QCOMPARE(editor.Dialogs->TakeShown(), (QStringList{"File Save", "File Save"}));
    QCOMPARE(ReadAll(first).size(), 12);
    QCOMPARE(ReadAll(second), ReadAll(first));

    // A cancelled Save dialog writes nothing and shows nothing further.
    editor.Dialogs->Files = {std::nullopt};
    Run(editor->Save1);
    QCOMPARE(editor.Dialogs->TakeShown(), QStringList{"File Save"});
  }

  void saveAndOpenGiveBackEveryType() {
    const QString path = folder_.filePath("types.zvk");
    TEditor editor = StartEditor();
    TUnit* footman = UnitById(*editor, "hfoo");
    SelectUnit(*editor, footman);
    Type(*editor, "unam", "Knight");
    Type(*editor, "uhpm", "555");
    Type(*editor, "uhpr", "0.125");
    Type(*editor, "usca", "1.5");
    Type(*editor, "utar", "6");
    editor.Dialogs->Inputs = {"h001", "Squire"};
    // The new unit is derived from footman while footman is still selected.
    Run(editor->CreateNewUnit1);
    editor.Dialogs->Files = {path};
    Run(editor->Save1);
    QCOMPARE(editor.Dialogs->TakeShown(),
             (QStringList{"Input Enter Unit ID:|Enter Unit ID:",
                          "Input Enter Unit Name:|Enter Unit Name:", "Message Custom Unit Created!",
                          "File Save"}));
    // Saving changes nothing in the editor.
    QCOMPARE(editor->SelectedUnit, footman);
    // Saving leaves typed values as typed: the editor still holds 0.125.
    QCOMPARE(footman->GetValue("uhpr"), std::string("0.125"));

    editor.Dialogs->YesNo = {true};
    editor.Dialogs->Files = {path};
    Run(editor->Open1);
    footman = UnitById(*editor, "hfoo");
    QCOMPARE(footman->GetValue("unam"), std::string("Knight"));
    QCOMPARE(footman->GetValue("uhpm"), std::string("555"));
    // After the reopen, 0.125 reads back as "0.13" and 1.5 as "1.50", with two decimals. The
    // integer-typed utar stays "6".
    QCOMPARE(footman->GetValue("uhpr"), std::string("0.13"));
    QCOMPARE(footman->GetValue("usca"), std::string("1.50"));
    QCOMPARE(footman->GetValue("utar"), std::string("6"));
    const TUnit* squire = UnitById(*editor, "h001");
    QVERIFY(squire != nullptr);
    QCOMPARE(squire->GetValue("unam"), std::string("Squire"));
    // A new unit takes its base's game values, not the base's unsaved edits, so Squire has 420 and
    // not 555.
    QCOMPARE(squire->GetValue("uhpm"), std::string("420"));
  }

  void saveRefusesAnInvalidNumber() {
    const QString path = folder_.filePath("kept.zvk");
    const QByteArray old("old contents, not a unit data file");
    WriteAll(path, old);
    TEditor editor = StartEditor();
    SelectUnit(*editor, UnitById(*editor, "hfoo"));
    Type(*editor, "uhpm", "600");
    Type(*editor, "uhpr", "fast");
    // Each Save consumes one file name. Both saves must stop at the invalid uhpr, giving four
    // dialogs: File Save and Error, twice.
    editor.Dialogs->Files = {path, folder_.filePath("never.zvk")};
    Run(editor->Save1);
    Run(editor->Save1);
    const QStringList shown = editor.Dialogs->TakeShown();
    QCOMPARE(shown.size(), 4);
    for (const QString& error : {shown[1], shown[3]}) {
      QVERIFY2(error.startsWith("Error ") && error.contains("fast") && error.contains("hfoo") &&
                   error.contains("uhpr"),
               qPrintable(error));
    }
    // A refused save must leave an existing file untouched and create no new one, while the valid
    // edit to uhpm stays in the editor.
    QCOMPARE(ReadAll(path), old);
    QVERIFY(!QFile::exists(folder_.filePath("never.zvk")));
    QCOMPARE(UnitById(*editor, "hfoo")->GetValue("uhpm"), std::string("600"));
  }

  void saveThatCannotWriteKeepsGoing() {
    TEditor editor = StartEditor();
    SelectUnit(*editor, UnitById(*editor, "hfoo"));
    Type(*editor, "uhpm", "600");
    editor.Dialogs->Files = {folder_.filePath("no such folder/x.zvk")};
    Run(editor->Save1);
    const QStringList shown = editor.Dialogs->TakeShown();
    // The file dialog, then an error naming the path that could not be written.
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown[1].startsWith("Error ") && shown[1].contains("no such folder"),
             qPrintable(shown[1]));
  }

  void createNewUnitMessagesAndSilentStops() {
    const QString askId = "Input Enter Unit ID:|Enter Unit ID:";
    const QString askName = "Input Enter Unit Name:|Enter Unit Name:";
    const QString tooLong = "Message Unit ID MUST be 4 characters in length.";
    struct Case {
      QStringList inputs;
      QStringList shown;
    };
    // The id must be 4 bytes long: "abcé" has four characters but five bytes in UTF-8, so it is
    // refused. An empty id or an empty name stops without any message.
    const Case cases[] = {
        {{"h01"}, {askId, tooLong}},
        {{"h0001"}, {askId, tooLong}},
        {{QString::fromUtf8("abcé")}, {askId, tooLong}},  // four letters, five bytes
        {{""}, {askId}},                                  // empty, or Cancel
        {{"h001", ""}, {askId, askName}},
    };
    TEditor editor = StartEditor();
    // With no unit selected, only the message is shown, and no input is asked for.
    Run(editor->CreateNewUnit1);
    QCOMPARE(editor.Dialogs->TakeShown(), QStringList{"Message Please Select a Unit."});

    SelectUnit(*editor, UnitById(*editor, "hfoo"));
    const QStringList before = EditorState(*editor);
    for (const Case& c : cases) {
      editor.Dialogs->Inputs.assign(c.inputs.begin(), c.inputs.end());
      Run(editor->CreateNewUnit1);
      QCOMPARE(editor.Dialogs->TakeShown(), c.shown);
      QCOMPARE(EditorState(*editor), before);
    }
  }

  void createNewUnitFromStandardAndCustomUnits() {
    TEditor editor = StartEditor();
    TUnit* footman = UnitById(*editor, "hfoo");
    SelectUnit(*editor, footman);
    Type(*editor, "uhpm", "999");
    const QStringList grid = GridLines(*editor);
    editor.Dialogs->Inputs = {"h001", "Knight"};
    Run(editor->CreateNewUnit1);
    QCOMPARE(editor.Dialogs->TakeShown().last(), QString("Message Custom Unit Created!"));
    QCOMPARE(editor->SelectedUnit, footman);
    QCOMPARE(GridLines(*editor), grid);
    TUnit* knight = UnitById(*editor, "h001");
    // The new unit is appended at the end of the list, while the selection and the grid stay on
    // its base.
    QCOMPARE(editor->UnitList->Items(editor->UnitList->Count() - 1), knight);
    QVERIFY(knight->IsCustom);
    QCOMPARE(knight->BaseId, std::string("hfoo"));
    QCOMPARE(knight->Race, std::string("human"));
    // Derived from game values, so 420 and not the 999 typed into the base.
    QCOMPARE(knight->GetValue("uhpm"), std::string("420"));
    QCOMPARE(TreeLines(*editor).mid(0, 5), (QStringList{"Human", "  Footman (hfoo) *", "  0 (hnon)",
                                                        "  Knight (h001) *", "Orc"}));
    // The selected unit's edits still mark its node in the rebuilt tree.
    Type(*editor, "uhpm", "420");
    // Typing the game's value back clears the base's marker (state index 0) even after the tree
    // was rebuilt.
    QCOMPARE(TFRM_Main::StateIndex(editor->NodeOf(footman)), 0);

    SelectUnit(*editor, knight);
    Type(*editor, "uhpm", "1");
    // An id that is taken is taken as it is, once the user says so.
    editor.Dialogs->Inputs = {"h001", "Lord"};
    // The Yes answers the question about the taken id. The new unit keeps h001 and still takes the
    // base's game values, not the selected custom unit's 1.
    editor.Dialogs->YesNo = {true};
    Run(editor->CreateNewUnit1);
    const TUnit* lord = editor->UnitList->Items(editor->UnitList->Count() - 1);
    QCOMPARE(lord->CustomId, std::string("h001"));
    QCOMPARE(lord->BaseId, std::string("hfoo"));
    QCOMPARE(lord->GetValue("unam"), std::string("Lord"));
    QCOMPARE(lord->GetValue("uhpm"), std::string("420"));
  }

  void createNewUnitWithTheBasesNameIsNotSaved() {
    TEditor editor = StartEditor();
    SelectUnit(*editor, UnitById(*editor, "hfoo"));
    editor.Dialogs->Inputs = {"h001", "Footman"};
    Run(editor->CreateNewUnit1);
    // A custom unit that only repeats its base's name carries no change, so the save below still
    // writes just the empty 12-byte file.
    QVERIFY(TreeLines(*editor).contains("  Footman (h001)"));
    const QString path = folder_.filePath("unchanged.zvk");
    editor.Dialogs->Files = {path};
    Run(editor->Save1);
    QCOMPARE(ReadAll(path).size(), 12);
  }

  void deleteSelectedUnit() {
    TEditor editor = StartEditor();
    SelectUnit(*editor, UnitById(*editor, "ogru"));
    const QStringList standard = EditorState(*editor);
    // A standard unit cannot be deleted: nothing is asked and nothing changes.
    Run(editor->DeleteSelectedUnit1);
    QCOMPARE(editor.Dialogs->TakeShown(), QStringList());
    QCOMPARE(EditorState(*editor), standard);

    editor.Dialogs->Inputs = {"o001", "Raider"};
    Run(editor->CreateNewUnit1);
    SelectUnit(*editor, UnitById(*editor, "o001"));
    editor.Dialogs->TakeShown();
    const QStringList withCustom = EditorState(*editor);

    // A custom unit is deleted only after Yes; No keeps every value, node and the selection.
    editor.Dialogs->YesNo = {false};
    Run(editor->DeleteSelectedUnit1);
    QCOMPARE(editor.Dialogs->TakeShown(), QStringList{"YesNo Hey|Are You Sure?"});
    QCOMPARE(EditorState(*editor), withCustom);

    editor.Dialogs->YesNo = {true};
    Run(editor->DeleteSelectedUnit1);
    QCOMPARE(editor.Dialogs->TakeShown(), QStringList{"YesNo Hey|Are You Sure?"});
    QVERIFY(UnitById(*editor, "o001") == nullptr);
    QVERIFY(!TreeLines(*editor).join('\n').contains("o001"));
    // After deletion the selection and the grid are cleared, leaving only the header row.
    QVERIFY(editor->SelectedUnit == nullptr);
    QCOMPARE(GridLines(*editor), QStringList{"Property|Value|"});

    // Deleting again finds nothing selected: nothing happens, nothing is shown.
    const QStringList after = EditorState(*editor);
    Run(editor->DeleteSelectedUnit1);
    QCOMPARE(editor.Dialogs->TakeShown(), QStringList());
    QCOMPARE(EditorState(*editor), after);
    // Nor can a unit be derived from the removed one.
    Run(editor->CreateNewUnit1);
    QCOMPARE(editor.Dialogs->TakeShown(), QStringList{"Message Please Select a Unit."});
  }

  void deleteOfAUnitOutsideTheListDoesNothing() {
    TEditor editor = StartEditor();
    // A custom unit that is not in UnitList. Deleting it must neither ask nor change anything.
    TUnit stray;
    stray.IsCustom = true;
    stray.BaseId = "hfoo";
    stray.CustomId = "h404";
    editor->SelectedUnit = &stray;
    const QStringList before = EditorState(*editor);
    editor.Dialogs->YesNo = {true};
    Run(editor->DeleteSelectedUnit1);
    QCOMPARE(editor.Dialogs->TakeShown(), QStringList());
    QCOMPARE(EditorState(*editor), before);
    // stray is destroyed before the editor at the end of the scope, so the editor must not keep
    // pointing at it.
    editor->SelectedUnit = nullptr;
  }

  // The tree's label follows the name as it is typed, for standard and custom units alike.
  void nameEditsRelabelTheNode() {
    struct Case {
      const char* unit;
      QString name;
      QString line;
    };
    // The label is "name (id)" with " *" for changes. An empty name leaves three spaces before the
    // id. Typing the game's name back removes the marker. A custom unit keeps its marker whatever
    // its name.
    const Case cases[] = {
        {"hfoo", "Knight", "  Knight (hfoo) *"},
        {"hfoo", "", "   (hfoo) *"},
        {"hfoo", "Footman", "  Footman (hfoo)"},  // the game's own name again: no marker
        {"h001", "Lord Commander of the Realm", "  Lord Commander of the Realm (h001) *"},
        {"nelf", QString::fromUtf8("Garde forestière"),
         "  " + QString::fromUtf8("Garde forestière (nelf) *")},
    };
    TEditor editor = StartEditor();
    SelectUnit(*editor, UnitById(*editor, "hfoo"));
    editor.Dialogs->Inputs = {"h001", "Squire"};
    Run(editor->CreateNewUnit1);
    for (const Case& c : cases) {
      SelectUnit(*editor, UnitById(*editor, c.unit));
      Type(*editor, "unam", c.name);
      QVERIFY2(TreeLines(*editor).contains(c.line), qPrintable(TreeLines(*editor).join('\n')));
      // Editing a different field must keep the label the name edit gave.
      Type(*editor, "uhpm", "420");  // another field leaves the label alone
      QVERIFY(TreeLines(*editor).contains(c.line));
    }
  }

  // Open, Create New Unit and Delete Selected Unit rebuild the tree, which keeps its expanded
  // races and its scroll position; after Create its race is open and the new unit in view.
  void rebuildsKeepTheTreeAsTheUserLeftIt() {
    const QString file = folder_.filePath("rebuild.zvk");
    {
      TZvkFile units;
      AddEntry(units, false, "hfoo", "", {{"uhpm", 0, 800}});
      units.SaveFile(FileNameOf(file));
    }
    struct Case {
      const char* command;
      bool keepsScroll;
    };
    // Open and Delete must keep the scroll position. Create opens its race and scrolls to the new
    // unit, so only its race and visibility are checked.
    const Case cases[] = {{"Open", true}, {"Delete", true}, {"Create", false}};
    for (const Case& c : cases) {
      TEditor editor = StartEditor(SampleDataDir());
      // A small window, so the expanded tree is taller than the view and the scroll bar has a
      // range.
      editor->resize(640, 360);
      editor->show();
      // The view needs its real size before the scroll range and the visual rects mean anything.
      QVERIFY(QTest::qWaitForWindowExposed(editor.Form.get()));
      const std::string command = c.command;
      // A Human unit a few rows down, chosen as a click does.
      TUnit* source = TFRM_Main::NodeUnit(TreeNode(*editor, 0, 2));
      QVERIFY(source != nullptr);
      SelectUnit(*editor, source);
      if (command == "Delete") {
        editor.Dialogs->Inputs = {"hZ01", "Doomed"};
        Run(editor->CreateNewUnit1);
        SelectUnit(*editor, UnitById(*editor, "hZ01"));
        editor.Dialogs->YesNo = {true};
      } else if (command == "Open") {
        editor.Dialogs->YesNo = {true};
        editor.Dialogs->Files = {file};
      } else {
        editor.Dialogs->Inputs = {"hZ02", "Newcomer"};
      }
      // Discards the dialogs of the setup so that only the command's own dialogs would remain.
      editor.Dialogs->TakeShown();
      QTreeView* tree = editor->tvUnits;
      for (int race = 0; race < tree->model()->rowCount(); ++race) {
        // Collapses the first and third races and expands the rest, a mix that a rebuild could
        // lose.
        tree->setExpanded(TreeNode(*editor, race), race != 0 && race != 2);
      }
      // Lets the view lay out again so the scroll bar's maximum reflects the new expansion.
      QCoreApplication::processEvents();
      QScrollBar* bar = tree->verticalScrollBar();
      QVERIFY(bar->maximum() > 0);
      bar->setValue(bar->maximum() / 2);
      const QStringList expanded = ExpandedRaces(*editor);
      const int scrolled = bar->value();

      Run(command == "Open"     ? editor->Open1
          : command == "Delete" ? editor->DeleteSelectedUnit1
                                : editor->CreateNewUnit1);
      QCoreApplication::processEvents();
      if (c.keepsScroll) {
        QCOMPARE(ExpandedRaces(*editor), expanded);
        QCOMPARE(bar->value(), scrolled);
      } else {
        // Human is the first race in tree order, so opening it puts it in front of the races that
        // were already open.
        QCOMPARE(ExpandedRaces(*editor), QStringList{"Human"} + expanded);
        QVERIFY(InView(*editor, UnitById(*editor, "hZ02")));
        QCOMPARE(editor->SelectedUnit, source);
      }
    }
  }

  // Exit and the window's close button ask before unsaved changes are lost: Yes saves through
  // the Save dialog and closes only when the save succeeded, No closes, Cancel stays.
  void unsavedChangesAskBeforeClosing() {
    struct Case {
      const char* name;
      TAnswer answer;
      std::optional<QString> file;  // the Save dialog's answer, when asked
      bool closes;
      bool saved;
    };
    // Expected dialogs: 1 for No or Cancel. For Yes, 2 when the save succeeds or its dialog is
    // cancelled, and 3 when it fails with an error.
    const Case cases[] = {
        {"Cancel", TAnswer::Cancel, std::nullopt, false, false},
        {"No", TAnswer::No, std::nullopt, true, false},
        {"Yes", TAnswer::Yes, folder_.filePath("closing.zvk"), true, true},
        {"Yes, Save cancelled", TAnswer::Yes, std::nullopt, false, false},
        {"Yes, Save fails", TAnswer::Yes, folder_.filePath("no such folder/x.zvk"), false, false},
    };
    for (const Case& c : cases) {
      for (const bool byMenu : {true, false}) {
        const QString where = QString(c.name) + (byMenu ? " by Exit" : " by the close button");
        // Removed first, so its existence afterwards shows that this case saved.
        QFile::remove(folder_.filePath("closing.zvk"));
        TEditor editor = StartEditor();
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.Form.get()));
        SelectUnit(*editor, UnitById(*editor, "hfoo"));
        Type(*editor, "uhpm", "500");
        editor.Dialogs->YesNoCancel = {c.answer};
        // A file answer is queued only when Yes leads to the Save dialog.
        if (c.answer == TAnswer::Yes) editor.Dialogs->Files = {c.file};
        if (byMenu) {
          Run(editor->Exit1);
        } else {
          editor->close();
        }
        const QStringList shown = editor.Dialogs->TakeShown();
        QVERIFY2(!shown.isEmpty() && shown.front() == kSaveQuestion, qPrintable(where));
        QVERIFY2(shown.size() == (c.answer == TAnswer::Yes ? (c.file && !c.saved ? 3 : 2) : 1),
                 qPrintable(where + ": " + shown.join(" / ")));
        QVERIFY2(editor->isVisible() != c.closes, qPrintable(where));
        QVERIFY2(QFile::exists(folder_.filePath("closing.zvk")) == c.saved, qPrintable(where));
        // Only a successful save clears the modified flag; every other outcome keeps the changes
        // unsaved.
        QVERIFY2(editor->Document().Modified() != c.saved, qPrintable(where));
      }
    }
  }

  // Nothing to lose, nothing asked: after start-up, Open and Save the window closes at once;
  // every edit, Create and Delete counts as a change.
  void closingAsksOnlyAfterChanges() {
    struct Step {
      const char* action;
      bool asks;
    };
    const QString saved = folder_.filePath("asked.zvk");
    // Each step is followed by a close answered Cancel. asks says whether that close must ask, and
    // matches both the modified flag and the " *" in the title.
    const Step steps[] = {{"start", false}, {"edit", true},  {"save", false}, {"create", true},
                          {"save", false},  {"open", false}, {"race", false}, {"delete", true}};
    TEditor editor = StartEditor();
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.Form.get()));
    for (const Step& step : steps) {
      const std::string action = step.action;
      if (action == "edit") {
        SelectUnit(*editor, UnitById(*editor, "hfoo"));
        Type(*editor, "uhpm", "500");
      } else if (action == "save") {
        editor.Dialogs->Files = {saved};
        Run(editor->Save1);
      } else if (action == "create") {
        SelectUnit(*editor, UnitById(*editor, "hfoo"));
        editor.Dialogs->Inputs = {"h001", "Squire"};
        Run(editor->CreateNewUnit1);
      } else if (action == "open") {
        editor.Dialogs->YesNo = {true};
        editor.Dialogs->Files = {saved};
        Run(editor->Open1);
      } else if (action == "delete") {
        SelectUnit(*editor, UnitById(*editor, "h001"));
        editor.Dialogs->YesNo = {true};
        Run(editor->DeleteSelectedUnit1);
      } else if (action == "race") {
        // Selecting a race node changes no unit and so must not count as a change.
        editor->tvUnits->setCurrentIndex(TreeNode(*editor, 1));
      }
      editor.Dialogs->TakeShown();
      QCOMPARE(editor->Document().Modified(), step.asks);
      QCOMPARE(editor->windowTitle().endsWith(" *"), step.asks);
      editor.Dialogs->YesNoCancel = {TAnswer::Cancel};
      editor->close();
      QCOMPARE(editor.Dialogs->TakeShown(), step.asks ? QStringList{kSaveQuestion} : QStringList());
      // A close without the question closes at once, so the window is shown again for the next
      // step.
      QCOMPARE(editor->isVisible(), step.asks);
      if (!step.asks) editor->show();
      editor.Dialogs->YesNoCancel.clear();
    }
  }

  // The title names the file last opened or saved and shows "*" while there are unsaved changes.
  void titleShowsTheFileAndUnsavedChanges() {
    const QString first = folder_.filePath("first title.zvk");
    const QString second = folder_.filePath("second.zvk");
    TEditor editor = StartEditor();
    QCOMPARE(editor->windowTitle(), kTitle);
    SelectUnit(*editor, UnitById(*editor, "hfoo"));
    Type(*editor, "uhpm", "500");
    QCOMPARE(editor->windowTitle(), kTitle + " *");
    editor.Dialogs->Files = {first};
    Run(editor->Save1);
    QCOMPARE(editor->windowTitle(), kTitle + " - first title.zvk");
    // Any edit after a save counts, even one back to the game's value.
    Type(*editor, "uhpm", "420");  // back to the game's value: still a change since the save
    QCOMPARE(editor->windowTitle(), kTitle + " - first title.zvk *");
    editor.Dialogs->Files = {second};
    Run(editor->Save1);
    QCOMPARE(editor->windowTitle(), kTitle + " - second.zvk");
    // An Open that fails keeps the file and the state.
    Type(*editor, "uhpm", "1");
    editor.Dialogs->YesNo = {true};
    editor.Dialogs->Files = {folder_.filePath("missing.zvk")};
    Run(editor->Open1);
    // The failed Open keeps both the file name and the unsaved marker.
    QCOMPARE(editor->windowTitle(), kTitle + " - second.zvk *");
    editor.Dialogs->YesNo = {true};
    editor.Dialogs->Files = {first};
    Run(editor->Open1);
    QCOMPARE(editor->windowTitle(), kTitle + " - first title.zvk");
  }

  // The file dialogs start in the folder and with the name of the file last opened or saved,
  // in this run and the next.
  void fileDialogsStartAtTheLastFile() {
    QVERIFY(QDir(folder_.path()).mkpath("maps"));
    const QString maps = QDir(folder_.filePath("maps")).absolutePath();
    const QString path = maps + "/war3map.zvk";
    {
      TEditor editor = StartEditor();
      editor.Dialogs->Files = {path};
      Run(editor->Save1);
      // The first Open is answered No, so only the second Open shows a file dialog; both file
      // dialogs are cancelled.
      editor.Dialogs->YesNo = {false, true};
      editor.Dialogs->Files = {std::nullopt, std::nullopt};
      Run(editor->Save1);
      Run(editor->Open1);  // answered No: no dialog
      Run(editor->Open1);
      // Each start is recorded as folder|name. The first entry, from the Save before any file was
      // known, is skipped, so both later dialogs start at the saved file.
      QCOMPARE(editor.Dialogs->FileDialogStarts.mid(1),
               (QStringList{maps + "|war3map.zvk", maps + "|war3map.zvk"}));
      QCOMPARE(editor->LastFile(), path);
    }
    // A new editor in the same test keeps the settings, because init runs only before each test,
    // so the next run starts at the same file.
    TEditor editor = StartEditor();
    editor.Dialogs->YesNo = {true};
    editor.Dialogs->Files = {std::nullopt};
    Run(editor->Open1);
    QCOMPARE(editor.Dialogs->FileDialogStarts, QStringList{maps + "|war3map.zvk"});
  }

  // A file named on the command line opens without the question; a file that cannot be read is
  // shown as Open shows it, and the editor goes on with the game data.
  void fileNamedOnTheCommandLine() {
    const QString good = folder_.filePath("started.zvk");
    {
      TZvkFile file;
      AddEntry(file, false, "ogru", "", {{"uhpm", 0, 801}});
      AddEntry(file, true, "hfoo", "h007", {{"unam", 3, 0, 0, "Guard"}});
      file.SaveFile(FileNameOf(good));
    }
    const QString broken = folder_.filePath("broken.zvk");
    // The first 10 bytes only, so reading fails partway.
    WriteAll(broken, ReadAll(good).left(10));
    struct Case {
      QString file;
      bool opens;
    };
    const Case cases[] = {{good, true}, {broken, false}, {folder_.filePath("absent.zvk"), false}};
    // The values of an editor started without a file, for comparing the failed starts.
    const QStringList fresh = UnitValues(*StartEditor());
    for (const Case& c : cases) {
      TEditor editor = StartEditor(TestDataDir(), c.file);
      const QStringList shown = editor.Dialogs->TakeShown();
      // Opening at start-up, or failing to, leaves nothing unsaved.
      QVERIFY(!editor->Document().Modified());
      if (c.opens) {
        QCOMPARE(shown, QStringList());
        QCOMPARE(editor->windowTitle(), kTitle + " - started.zvk");
        QCOMPARE(UnitById(*editor, "ogru")->GetValue("uhpm"), std::string("801"));
        QCOMPARE(UnitById(*editor, "h007")->GetValue("unam"), std::string("Guard"));
        QCOMPARE(editor->LastFile(), good);
      } else {
        // Only the error is shown, with no question and no file dialog, and it names the file.
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith("Error ") && shown[0].contains(QFileInfo(c.file).fileName()),
                 qPrintable(shown[0]));
        QCOMPARE(editor->windowTitle(), kTitle);
        QCOMPARE(UnitValues(*editor), fresh);
      }
    }
  }

  // A map maker's session on the bundled sample data, typed into the grid's own editor: edits
  // and a custom unit, Exit answered Cancel and then Yes with a file name, and the next start
  // with that file on the command line.
  void wholeJobOnTheSampleData() {
    const QString path = folder_.filePath("session.zvk");
    std::string baseId, hitPoints, name;
    {
      TEditor editor = StartEditor(SampleDataDir());
      editor->show();
      QVERIFY(QTest::qWaitForWindowExposed(editor.Form.get()));
      // Field ids come from the catalogue, so the test depends on no id fixed in the sample data.
      hitPoints = editor->Catalogue->FieldToId("HitPoints");
      name = editor->Catalogue->FieldToId("Name");
      const QPersistentModelIndex unitNode = TreeNode(*editor, 0, 0);
      QVERIFY(unitNode.isValid());
      editor->tvUnits->setCurrentIndex(unitNode);
      baseId = editor->SelectedUnit->BaseId;
      // Typed through the grid's in-place editor, as a user would, instead of storing the values
      // directly.
      TypeIntoCell(*editor, FieldRow(*editor, hitPoints), "777");
      TypeIntoCell(*editor, FieldRow(*editor, name), "Veteran");
      QCOMPARE(unitNode.data().toString(), ToQ("Veteran (" + baseId + ")"));

      editor.Dialogs->Inputs = {"hX01", "Recruit"};
      Run(editor->CreateNewUnit1);
      SelectUnit(*editor, UnitById(*editor, "hX01"));
      // Column 1 of the field's row holds the value, here the name given at creation.
      QCOMPARE(editor->Cells(1, FieldRow(*editor, name)), QString("Recruit"));
      TypeIntoCell(*editor, FieldRow(*editor, name), "Elite Recruit");
      QCOMPARE(editor->windowTitle(), kTitle + " *");

      editor.Dialogs->YesNoCancel = {TAnswer::Cancel};
      Run(editor->Exit1);
      QVERIFY(editor->isVisible());
      editor.Dialogs->YesNoCancel = {TAnswer::Yes};
      editor.Dialogs->Files = {path};
      Run(editor->Exit1);
      QVERIFY(!editor->isVisible());
      // Two save questions: the Cancel that kept the window, then the Yes that led to the Save
      // dialog.
      QCOMPARE(editor.Dialogs->TakeShown(),
               (QStringList{
                   "Input Enter Unit ID:|Enter Unit ID:", "Input Enter Unit Name:|Enter Unit Name:",
                   "Message Custom Unit Created!", kSaveQuestion, kSaveQuestion, "File Save"}));
    }
    TEditor editor = StartEditor(SampleDataDir(), path);
    QCOMPARE(editor.Dialogs->TakeShown(), QStringList());
    QCOMPARE(editor->windowTitle(), kTitle + " - session.zvk");
    const TUnit* veteran = UnitById(*editor, baseId);
    const TUnit* recruit = UnitById(*editor, "hX01");
    QVERIFY(veteran != nullptr && recruit != nullptr);
    QCOMPARE(veteran->GetValue(hitPoints), std::string("777"));
    QCOMPARE(veteran->GetValue(name), std::string("Veteran"));
    QCOMPARE(recruit->GetValue(name), std::string("Elite Recruit"));
    QCOMPARE(recruit->BaseId, baseId);
    // The recruit was derived after the veteran's edits, so it still holds the game value of hit
    // points.
    QCOMPARE(recruit->GetValue(hitPoints), veteran->GetStandardValue(hitPoints));
    // State index 1 marks the reopened modified unit and the custom unit.
    QCOMPARE(TFRM_Main::StateIndex(editor->NodeOf(veteran)), 1);
    QCOMPARE(TFRM_Main::StateIndex(editor->NodeOf(recruit)), 1);
  }

 private:
  // Clicks the value cell and retypes its text through the in-place editor.
  static void TypeIntoCell(TFRM_Main& form, int row, const QString& text) {
    form.sgUnits->setFocus();
    // The grid shows its in-place editor again only once the focus change is processed.
    QCoreApplication::processEvents();  // the grid shows its editor again once it has the focus
    form.sgUnits->setCurrentIndex(form.CellIndex(row));
    TValueEditor* editor = CellEditor(form, row);
    QVERIFY(editor != nullptr);
    // Selecting all first makes the typed keys replace the old text instead of adding to it.
    editor->selectAll();
    QTest::keyClicks(editor, text);
  }

  // One temporary folder for every test in this class, removed when the test object goes. Tests
  // use distinct file names in it.
  QTemporaryDir folder_;
};

// Creates the application object and runs the private slots in order, with init before each test.
QTEST_MAIN(TestCommands)
#include "CommandsTest.moc"
