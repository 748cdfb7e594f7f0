// The main window: the unit tree, the property grid and the menu commands.
#pragma once

#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "EditorRules.h"
#include "GameData.h"
#include "ImageList.h"
#include "MetaData.h"
#include "StringList.h"
#include "Texts.h"
#include "Tunit.h"
#include "UnitCommands.h"

class QAction;
class QCloseEvent;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QModelIndex;
class QPainter;
class QSplitter;
class QTableView;
class QTreeView;
class QUndoStack;
class TFieldFilterModel;
class TUnitFilterModel;
class TUnitGridModel;
class TUnitTreeModel;

class TFRM_Main : public QMainWindow, private TCommandTarget {
 public:
  // Builds the window, loads the game data from dataDir with the loading window showing the
  // progress, and builds the tree. A loading error leaves the constructor. dialogs answer every
  // question of the window; null means Qt's own.
  explicit TFRM_Main(std::unique_ptr<TDialogs> dialogs = nullptr,
                     const std::string& dataDir = DataDir());
  ~TFRM_Main() override;

  QMenuBar* MainMenu1;
  QMenu* File1;
  QAction* New1;
  QAction* Open1;
  QAction* Save1;
  QAction* N1;
  QAction* Exit1;
  QMenu* Edit1;
  QAction* Undo1;
  QAction* Redo1;
  QAction* N2;
  QAction* FindUnit1;
  QMenu* View1;
  QAction* ShowFieldIds1;
  QAction* ShowGameValues1;
  QMenu* CustomUnit1;
  QAction* CreateNewUnit1;
  QAction* DeleteSelectedUnit1;
  QMenu* Help1;
  QAction* About1;
  // The context menus of a unit node and of a value cell.
  QMenu* pmUnit;
  QAction* ResetUnit1;
  QMenu* pmValue;
  QAction* ResetToGameValue1;
  // Left of the splitter: the filter box of the tree, the count of units it finds, the tree.
  QWidget* pnUnits;
  QLineEdit* edUnitFilter;
  QLabel* lbUnitCount;
  QTreeView* tvUnits;
  QSplitter* Splitter1;
  // Right of it: the filter box of the grid and the grid.
  QWidget* pnFields;
  QLineEdit* edFieldFilter;
  QTableView* sgUnits;
  QFileDialog* Open;
  QFileDialog* Save;
  TImageList ImageList1;

  // What the tree and the grid show, and the filters in front of them.
  TUnitTreeModel* UnitTree;
  TUnitFilterModel* UnitFilter;
  TUnitGridModel* Grid;
  TFieldFilterModel* FieldFilter;
  // Every change of the units that the user can take back; its clean state is "saved".
  QUndoStack* UndoStack;

  std::unique_ptr<TMetaData> Catalogue;
  std::unique_ptr<TUnitList> UnitList;
  std::unique_ptr<kestrin::TStringList> StringsTable;
  TUnit* SelectedUnit = nullptr;
  // The node of tvUnits's model through which SelectedUnit was chosen; invalid while the tree's
  // filter hides it.
  QPersistentModelIndex SelectedNode;

  void FormCreate();
  void FormResize();
  void Exit1Click();
  void Open1Click();
  void Save1Click();
  void CreateNewUnit1Click();
  void DeleteSelectedUnit1Click();
  void Undo1Click();
  void Redo1Click();
  // Ctrl+F: the focus into the tree's filter box.
  void FindUnit1Click();
  void ShowFieldIds1Click(bool show);
  void ShowGameValues1Click(bool show);
  // "Reset Unit" on the unit of the node the menu was opened on (the current node otherwise).
  void ResetUnit1Click();
  // "Reset to Game Value" on the grid's current value cell.
  void ResetToGameValue1Click();
  void edUnitFilterChange(const QString& text);
  void edFieldFilterChange(const QString& text);

  // What Open does once a file is chosen: reads it, then replaces every unit's values with the
  // game data and the file on top. A file that cannot be read raises and changes nothing.
  void OpenFile(const QString& fileName);
  // Opens a file named on the command line, without the question: an error is shown and the
  // editor goes on with what it has.
  void OpenStartFile(const QString& fileName);
  // Save through the save dialog; false when the user cancelled or the save failed (the error
  // has then been shown).
  bool SaveThroughDialog();
  // Asks whether to save unsaved changes before the window closes; true when it may close.
  bool ConfirmClose();

  // Ends the edit of a value cell in progress: the value it began with and the one it ends with
  // become one step of the undo history. Closing the cell's editor does this, and so does every
  // command before it runs.
  void CommitEdit();

  // The units' file and whether they have unsaved changes.
  const TDocumentState& Document() const { return document_; }
  // The file that the file dialogs start with: the one last opened or saved, in this run or an
  // earlier one.
  const QString& LastFile() const { return lastFile_; }

  void FillUnitTree();
  void FillGrid(TUnit* unit);

  void tvUnitsChange(const QModelIndex& Node);
  void sgUnitsSetEditText(int ACol, int ARow, const QString& Value);
  void sgUnitsDrawCell(QPainter& painter, int ACol, int ARow, const QRect& Rect, bool focused);

  // What the in-place editor does on every change of its text: store it in the cell, then tell
  // sgUnitsSetEditText.
  void StoreEditText(int ACol, int ARow, const QString& Value);

  // The grid in its own coordinates, whatever its filter shows: row 0 is the header row
  // "Property"/"Value"/"Game Value", column 0 the captions, column 1 the values and column 2,
  // while it is shown, the game values. On screen the captions are the rows' headers, so that
  // they stay in place while the values scroll sideways.
  int GridRowCount() const;
  QString Cells(int ACol, int ARow) const;
  const TLVUnit* Objects(int ACol, int ARow) const;
  int ColWidths(int ACol) const;
  TCellColour CellColour(int ACol, int ARow) const;
  // The index of value cell ARow in sgUnits's model; invalid while the grid's filter hides it.
  QModelIndex CellIndex(int ARow) const;
  // The grid row (1 and on) that a row of sgUnits's model shows.
  int GridRow(int viewRow) const;
  // The tooltip of a cell: the whole text when the cell is too narrow for it, and for a field
  // that the unit lacks the reason it takes no edit; empty otherwise.
  QString CellToolTip(int ACol, int ARow) const;
  // What the cell's tooltip shows: CellToolTip, then for a modified value the game value.
  QString CellHint(int ACol, int ARow) const;

  // Tree nodes, of tvUnits's model: the unit a node shows (null for a race node) and its state
  // image index.
  static TUnit* NodeUnit(const QModelIndex& node);
  static int StateIndex(const QModelIndex& node);
  // The node of tvUnits's model that shows unit, or an invalid index when the tree (or its
  // filter) does not show it.
  QModelIndex NodeOf(const TUnit* unit) const;

  TDialogs& Dialogs() { return *dialogs_; }

  // Runs a handler; an error that leaves it is shown and the program goes on. Returns whether
  // the handler ran to its end.
  template <class Handler>
  bool Guard(Handler&& handler) {
    try {
      handler();
      return true;
    } catch (const std::bad_alloc&) {
      dialogs_->ShowError(kNoMemoryForCommand);
    } catch (const std::exception& error) {
      dialogs_->ShowError(QString::fromLocal8Bit(error.what()));
    }
    return false;
  }

  static constexpr const char* kNoMemoryForCommand =
      "There is not enough memory to finish this command. Close other programs and try again.";

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateMenus();
  void CreateFileDialogs();
  void CreateTree();
  void CreateGrid();
  void CreateContextMenus();
  void LoadData(const std::string& dataDir);
  void ConnectHandlers();

  // TCommandTarget: what the window does after a command changed the units.
  void ValuesChanged(TUnit& unit, const std::string& fieldId) override;
  void UnitListChanged(TUnit& unit, bool entered) override;
  // Pushes a command, which does its change at once.
  void Push(QUndoCommand* command);

  // Changes the rows or columns that the grid shows without opening an editor where the grid
  // does not have the focus.
  void ChangeGridRows(const std::function<void()>& change);
  void ClearGrid();
  void ClearSelection();
  void SetColumnWidths();
  void RefreshCellEditor();
  bool IsRowDimmed(int ARow) const;
  // Whether the grid lets the selection move on, or a reset start: not while a value of the unit
  // on display is invalid. Says why when it does not.
  bool ValuesAllowChange();
  // Shows unit in the grid and highlights its node, as a click on the node does, when the grid
  // may change; used when an undo or redo changes a unit that is not on display.
  void BringIntoView(TUnit& unit, const std::string& fieldId);

  // What a rebuild of the tree keeps: the expanded races and the scroll position.
  struct TTreeView {
    bool Expanded[kRaceNodeCount] = {};
    int Vertical = 0;
    int Horizontal = 0;
  };
  TTreeView KeepTreeView() const;
  void RestoreTreeView(const TTreeView& view);
  // The node of a race in tvUnits's model; invalid while the filter hides the race.
  QModelIndex RaceNode(int race) const;
  // Highlights node (none for an invalid one) without a selection change and without scrolling.
  void HighlightNode(const QModelIndex& node);
  void ShowNode(const QModelIndex& node);
  // After a refused selection change: the highlight back on the unit on display, the focus on
  // its first invalid value.
  void ReturnToSelectedUnit();
  int TreeWidthForLabels() const;
  void UpdateUnitCount();

  void MarkClean(const QString& fileName);
  // The title and the question before closing follow the undo history's clean state, and an
  // edit in progress that changed its value.
  void UpdateDocumentState();
  void UpdateTitle();
  void UpdateResetActions();
  void StartDialogAtLastFile(QFileDialog& dialog) const;
  void RestoreWindowState();
  void SaveWindowState() const;

  // The edit of one value cell from its first change to its commit.
  struct TPendingEdit {
    TUnit* Unit = nullptr;
    std::string FieldId;
    std::string Before;
  };

  std::unique_ptr<TDialogs> dialogs_;
  std::string caption_;
  TDocumentState document_;
  QString lastFile_;
  std::optional<TPendingEdit> pendingEdit_;
  // Set while the window itself moves the tree's current node, which is no choice of the user's.
  bool quietTree_ = false;
  // Set while a command is pushed: its first run is the change the user just made, not an undo.
  bool pushing_ = false;
  // The expanded races and scroll position from before the filter was typed, for when it is
  // cleared again.
  TTreeView unfilteredView_;
  // The unit that the tree's context menu was opened on.
  TUnit* contextUnit_ = nullptr;
};

// The one main window.
extern TFRM_Main* FRM_Main;

// The caption before FormCreate appends the version and the build date.
inline constexpr const char* kMainCaption = "Warcraft III Unit Editor";
inline constexpr const char* kEditorVersion = "2.00";
inline constexpr const char* kEditorBuildDate = "Aug 26 2002";
// The question before a window with unsaved changes closes.
inline constexpr const char* kSaveBeforeClosing = "Save changes to the unit data before closing?";
