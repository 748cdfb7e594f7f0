// Starting the main window on test data and reading back its tree and grid.
#pragma once

#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>
#include <memory>
#include <string>

#include "MainForm.h"
#include "ScriptedDialogs.h"
#include "ValueEditor.h"

inline std::string TestDataDir() {
  return std::string(KESTRIN_UI_TEST_DATA) + "/";
}
inline std::string SampleDataDir() {
  return std::string(KESTRIN_SAMPLE_DATA) + "/";
}

// Points what the editor remembers between runs at a folder of the suite's own, so that no test
// reads or writes the user's settings. Call once before the first window is built.
inline void IsolateSettings() {
  static QTemporaryDir folder;
  QStandardPaths::setTestModeEnabled(true);
  for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    for (const auto scope : {QSettings::UserScope, QSettings::SystemScope}) {
      QSettings::setPath(format, scope, folder.path());
    }
  }
}

// Forgets what earlier windows remembered: each test starts as a first run.
inline void ClearSettings() {
  QSettings("Kestrin", "Kestrin").clear();
}

struct TEditor {
  std::unique_ptr<TFRM_Main> Form;
  TScriptedDialogs* Dialogs = nullptr;

  TFRM_Main* operator->() const { return Form.get(); }
  TFRM_Main& operator*() const { return *Form; }
};

// Starts the editor as the program does, with file (when not empty) named on the command line.
inline TEditor StartEditor(const std::string& dataDir = TestDataDir(),
                           const QString& file = QString()) {
  auto dialogs = std::make_unique<TScriptedDialogs>();
  TEditor editor;
  editor.Dialogs = dialogs.get();
  editor.Form = std::make_unique<TFRM_Main>(std::move(dialogs), dataDir);
  if (!file.isEmpty()) editor.Form->OpenStartFile(file);
  return editor;
}

// Where widget lies in ancestor's coordinates.
inline QRect PlaceIn(const QWidget& widget, const QWidget& ancestor) {
  return QRect(widget.mapTo(&ancestor, QPoint(0, 0)), widget.size());
}

// The first unit of the list whose own id (the one the tree shows) is id.
inline TUnit* UnitById(const TFRM_Main& form, const std::string& id) {
  for (const auto& unit : *form.UnitList) {
    if (unit->OwnId() == id) return unit.get();
  }
  return nullptr;
}

// Selects the unit's node as a click in the tree does.
inline void SelectUnit(TFRM_Main& form, const TUnit* unit) {
  form.tvUnits->setCurrentIndex(form.NodeOf(unit));
}

// The grid row of a catalogue field.
inline int FieldRow(const TFRM_Main& form, const std::string& id) {
  const auto& fields = form.Catalogue->Items;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].Id == id) return static_cast<int>(i) + 1;
  }
  return -1;
}

// The in-place editor on value cell row, or null when the cell shows none.
inline TValueEditor* CellEditor(const TFRM_Main& form, int row) {
  return dynamic_cast<TValueEditor*>(form.sgUnits->indexWidget(form.CellIndex(row)));
}

// Types into a value cell as the in-place editor reports it.
inline void Type(TFRM_Main& form, const std::string& fieldId, const QString& text) {
  form.StoreEditText(1, FieldRow(form, fieldId), text);
}

// The node of race r (0 = Human ... 4 = Neutral, as the tree shows them) and its child c.
inline QModelIndex TreeNode(const TFRM_Main& form, int r, int c = -1) {
  const QAbstractItemModel& tree = *form.tvUnits->model();
  const QModelIndex race = tree.index(r, 0);
  return c < 0 ? race : tree.index(c, 0, race);
}

// The whole tree as it shows, one line per node: race nodes as they are, unit nodes indented,
// "*" after a node whose marker is on.
inline QStringList TreeLines(const TFRM_Main& form) {
  QStringList lines;
  const QAbstractItemModel& tree = *form.tvUnits->model();
  for (int r = 0; r < tree.rowCount(); ++r) {
    const QModelIndex race = tree.index(r, 0);
    lines.append(race.data().toString() + (TFRM_Main::StateIndex(race) == 1 ? " *" : ""));
    for (int c = 0; c < tree.rowCount(race); ++c) {
      const QModelIndex node = tree.index(c, 0, race);
      lines.append("  " + node.data().toString() + (TFRM_Main::StateIndex(node) == 1 ? " *" : ""));
    }
  }
  return lines;
}

// The whole grid, one line per row: caption | value | descriptor's id and type name.
inline QStringList GridLines(const TFRM_Main& form) {
  QStringList lines;
  for (int row = 0; row < form.GridRowCount(); ++row) {
    const TLVUnit* descriptor = form.Objects(1, row);
    lines.append(form.Cells(0, row) + "|" + form.Cells(1, row) + "|" +
                 (descriptor ? ToQ(descriptor->Id + " " + descriptor->TypeName) : QString()));
  }
  return lines;
}
