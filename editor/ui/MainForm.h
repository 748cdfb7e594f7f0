// The main window: the unit tree, the property grid and the menu commands.
#pragma once

#include <QMainWindow>
#include <QString>
#include <exception>
#include <memory>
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
class QFileDialog;
class QMenu;
class QMenuBar;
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

  void FillUnitTree();
  void FillGrid(TUnit* unit);

  void tvUnitsChange(QTreeWidgetItem* Node);
  void sgUnitsSetEditText(int ACol, int ARow, const QString& Value);
  void sgUnitsDrawCell(QPainter& painter, int ACol, int ARow, const QRect& Rect, bool focused);

  // What the in-place editor does on every change of its text: store it in the cell, then tell
  // sgUnitsSetEditText.
  void StoreEditText(int ACol, int ARow, const QString& Value);

  // The grid in its own coordinates: row 0 is the header row "Property"/"Value".
  int GridRowCount() const;
  QString Cells(int ACol, int ARow) const;
  const TLVUnit* Objects(int ACol, int ARow) const;
  int ColWidths(int ACol) const;
  TCellColour CellColour(int ACol, int ARow) const;

  // Tree nodes: the unit a node shows (null for a race node) and its state image index.
  static TUnit* NodeUnit(const QTreeWidgetItem* node);
  static int StateIndex(const QTreeWidgetItem* node);
  // The node of the current tree that shows unit, or null.
  QTreeWidgetItem* NodeOf(const TUnit* unit) const;

  TDialogs& Dialogs() { return *dialogs_; }

  // Runs a handler; an error that leaves it is shown and the program goes on.
  template <class Handler>
  void Guard(Handler&& handler) {
    try {
      handler();
    } catch (const std::exception& error) {
      dialogs_->ShowError(QString::fromLocal8Bit(error.what()));
    }
  }

 protected:
  void resizeEvent(QResizeEvent* event) override;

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

  std::unique_ptr<TDialogs> dialogs_;
  // The descriptors of the value cells, one per grid row after the header row.
  std::vector<TLVUnit> descriptors_;
  std::unordered_map<const TUnit*, QTreeWidgetItem*> nodeByUnit_;
};

// The one main window.
extern TFRM_Main* FRM_Main;

// The caption before FormCreate appends the version.
inline constexpr const char* kMainCaption = "Warcraft III Unit Editor";
