// The main window: the unit tree, the property grid and the menu commands.
#pragma once

#include <QMainWindow>
#include <QString>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "Dialogs.h"
#include "EditorRules.h"
#include "GameData.h"
#include "ImageList.h"
#include "MetaData.h"
#include "StringList.h"
#include "Texts.h"
#include "Tunit.h"

class QAction;
class QCloseEvent;
class QFileDialog;
class QMenu;
class QMenuBar;
class QModelIndex;
class QPainter;
class QSplitter;
class QTableWidget;
class QTableWidgetItem;
class QTreeWidget;
class QTreeWidgetItem;

class TFRM_Main : public QMainWindow {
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
  QMenu* CustomUnit1;
  QAction* CreateNewUnit1;
  QAction* DeleteSelectedUnit1;
  QMenu* Help1;
  QAction* About1;
  QTreeWidget* tvUnits;
  QSplitter* Splitter1;
  QTableWidget* sgUnits;
  QFileDialog* Open;
  QFileDialog* Save;
  TImageList ImageList1;

  std::unique_ptr<TMetaData> Catalogue;
  std::unique_ptr<TUnitList> UnitList;
  std::unique_ptr<kestrin::TStringList> StringsTable;
  TUnit* SelectedUnit = nullptr;
  QTreeWidgetItem* SelectedNode = nullptr;

  void FormCreate();
  void FormResize();
  void Exit1Click();
  void Open1Click();
  void Save1Click();
  void CreateNewUnit1Click();
  void DeleteSelectedUnit1Click();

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

  // The units' file and whether they have unsaved changes.
  const TDocumentState& Document() const { return document_; }
  // The file that the file dialogs start with: the one last opened or saved, in this run or an
  // earlier one.
  const QString& LastFile() const { return lastFile_; }

  void FillUnitTree();
  void FillGrid(TUnit* unit);

  void tvUnitsChange(QTreeWidgetItem* Node);
  void sgUnitsSetEditText(int ACol, int ARow, const QString& Value);
  void sgUnitsDrawCell(QPainter& painter, int ACol, int ARow, const QRect& Rect, bool focused);

  // What the in-place editor does on every change of its text: store it in the cell, then tell
  // sgUnitsSetEditText.
  void StoreEditText(int ACol, int ARow, const QString& Value);

  // The grid in its own coordinates: row 0 is the header row "Property"/"Value", column 0 the
  // captions and column 1 the values. On screen the captions are the rows' headers, so that
  // they stay in place while the values scroll sideways.
  int GridRowCount() const;
  QString Cells(int ACol, int ARow) const;
  const TLVUnit* Objects(int ACol, int ARow) const;
  int ColWidths(int ACol) const;
  TCellColour CellColour(int ACol, int ARow) const;
  // The index of value cell ARow in sgUnits's model.
  QModelIndex CellIndex(int ARow) const;
  // The tooltip of a cell: the whole text when the cell is too narrow for it, and for a field
  // that the unit lacks the reason it takes no edit; empty otherwise.
  QString CellToolTip(int ACol, int ARow) const;

  // Tree nodes: the unit a node shows (null for a race node) and its state image index.
  static TUnit* NodeUnit(const QTreeWidgetItem* node);
  static int StateIndex(const QTreeWidgetItem* node);
  // The node of the current tree that shows unit, or null.
  QTreeWidgetItem* NodeOf(const TUnit* unit) const;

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
  void LoadData(const std::string& dataDir);
  void ConnectHandlers();

  void SetStateIndex(QTreeWidgetItem* node, int index);
  void SetCell(int ACol, int ARow, const QString& text);
  QTableWidgetItem* CellItem(int ACol, int ARow) const;
  void ClearGrid();
  void ClearSelection();
  void SetColumnWidths(int naturalCaptionWidth);
  void RefreshCellEditor();
  bool IsRowDimmed(int ARow) const;

  // What a rebuild of the tree keeps: the expanded races and the scroll position.
  struct TTreeView {
    bool Expanded[kRaceNodeCount] = {};
    int Vertical = 0;
    int Horizontal = 0;
  };
  TTreeView KeepTreeView() const;
  void RestoreTreeView(const TTreeView& view);
  // Highlights node (none for null) without a selection change and without scrolling.
  void HighlightNode(QTreeWidgetItem* node);
  void ShowNode(QTreeWidgetItem* node);
  // After a refused selection change: the highlight back on the unit on display, the focus on
  // its first invalid value.
  void ReturnToSelectedUnit();
  int TreeWidthForLabels() const;

  void MarkChanged();
  void MarkClean(const QString& fileName);
  void UpdateTitle();
  void StartDialogAtLastFile(QFileDialog& dialog) const;
  void RestoreWindowState();
  void SaveWindowState() const;

  std::unique_ptr<TDialogs> dialogs_;
  // The descriptors of the value cells, one per grid row after the header row.
  std::vector<TLVUnit> descriptors_;
  std::unordered_map<const TUnit*, QTreeWidgetItem*> nodeByUnit_;
  QString cornerText_;
  std::string caption_;
  TDocumentState document_;
  QString lastFile_;
};

// The one main window.
extern TFRM_Main* FRM_Main;

// The caption before FormCreate appends the version and the build date.
inline constexpr const char* kMainCaption = "Warcraft III Unit Editor";
inline constexpr const char* kEditorVersion = "2.00";
inline constexpr const char* kEditorBuildDate = "Aug 26 2002";
// The question before a window with unsaved changes closes.
inline constexpr const char* kSaveBeforeClosing = "Save changes to the unit data before closing?";
