#include "MainForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <algorithm>

#include "LoadForm.h"
#include "UnitExchange.h"
#include "ValueEditor.h"
#include "ZvkFile.h"

TFRM_Main* FRM_Main = nullptr;

namespace {

constexpr const char* kZvkFilter = "Warcraft 3 Unit Data (*.zvk)|*.zvk";
constexpr const char* kZvkExtension = "zvk";
constexpr const char* kInvalidValues = "One or more values are invalid.  Please fix it.";

constexpr int kTreeWidth = 177;
constexpr int kSplitterWidth = 3;
constexpr int kTreeIndent = 19;
constexpr int kRowHeight = 16;
// Column 0 is as wide as the widest caption plus this margin.
constexpr int kCaptionMargin = 4;
// The value column never gets narrower than this; in less room the grid scrolls sideways.
constexpr int kMinValueColumnWidth = 160;
// The caption column until the first fill measures the captions.
constexpr int kCaptionWidthBeforeFill = 100;
// Texts start this far right of and below the cell's corner.
constexpr int kTextOffset = 2;
// Of the window's width, the most that the tree takes at start-up to show its longest label.
constexpr double kMostTreeShare = 0.5;

constexpr int kUnitRole = Qt::UserRole;
constexpr int kStateIndexRole = Qt::UserRole + 1;

// Where the window's layout and the last file are remembered between runs.
QSettings Settings() {
  return QSettings("Kestrin", "Kestrin");
}
constexpr const char* kGeometryKey = "MainWindow/Geometry";
constexpr const char* kSplitterKey = "MainWindow/Splitter";
constexpr const char* kLastFileKey = "Files/Last";

QFont FormFont() {
  QFont font("MS Sans Serif");
  font.setPixelSize(11);
  return font;
}

// A filter of the form "description|pattern|description|pattern" as Qt's name filters.
QStringList NameFilters(const QString& filter) {
  const QStringList parts = filter.split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString pattern = QString(parts[i + 1]).replace(';', ' ');
    const QString& description = parts[i];
    filters.append(description.endsWith("(" + pattern + ")") ? description
                                                             : description + " (" + pattern + ")");
  }
  return filters;
}

QColor ColourOf(TCellColour colour, const QPalette& palette) {
  switch (colour) {
    case TCellColour::ButtonFace:
      return palette.color(QPalette::Button);
    case TCellColour::Red:
      return Qt::red;
    case TCellColour::Yellow:
      return Qt::yellow;
    case TCellColour::Dimmed:
      return palette.color(QPalette::Window);
    case TCellColour::Window:
      break;
  }
  return palette.color(QPalette::Base);
}

// A tooltip that wraps a long text instead of running across the screen.
QString WrappedTip(const QString& text) {
  return "<p>" + text.toHtmlEscaped() + "</p>";
}

void ShowTip(const QHelpEvent& event, QWidget* widget, const QString& text) {
  if (text.isEmpty()) {
    QToolTip::hideText();
  } else {
    QToolTip::showText(event.globalPos(), WrappedTip(text), widget);
  }
}

// Paints each value cell through the form's draw handler, and keeps the in-place editor wired
// to the form: every keystroke goes to the form at once, so the editor itself never writes back.
class TGridDelegate : public QStyledItemDelegate {
 public:
  TGridDelegate(TFRM_Main& form, QObject* parent) : QStyledItemDelegate(parent), form_(form) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    form_.sgUnitsDrawCell(*painter, 1, index.row() + 1, option.rect, focused);
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex& index) const override {
    auto* editor = new TValueEditor(parent);
    editor->setFont(form_.sgUnits->font());
    editor->setAccessibleName(QString("Value of %1").arg(form_.Cells(0, index.row() + 1)));
    const QPersistentModelIndex cell(index);
    TFRM_Main* form = &form_;
    editor->OnEdited = [form, cell](const QString& text) {
      if (cell.isValid()) form->StoreEditText(1, cell.row() + 1, text);
    };
    TGridDelegate* self = const_cast<TGridDelegate*>(this);
    editor->OnEnter = [self, editor] { emit self->closeEditor(editor); };
    return editor;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* valueEditor = static_cast<TValueEditor*>(editor);
    const bool first = valueEditor->Text().isEmpty();
    valueEditor->SetText(index.data(Qt::EditRole).toString());
    if (first) valueEditor->selectAll();
  }

  void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex&) const override {
    // Only the part of the cell that is on screen, so that every line of the text is in view.
    const QWidget* area = editor->parentWidget();
    QRect cell = option.rect;
    if (area != nullptr) {
      cell.setLeft(std::max(cell.left(), 0));
      cell.setRight(std::min(cell.right(), area->width() - 1));
    }
    static_cast<TValueEditor*>(editor)->PlaceOver(cell);
  }

  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem&,
                 const QModelIndex& index) override {
    if (event == nullptr || view == nullptr) return false;
    ShowTip(*event, view, form_.CellToolTip(1, index.row() + 1));
    return true;
  }

 private:
  TFRM_Main& form_;
};

// The grid's row 0 (horizontal) or its caption column (vertical): headers that never scroll
// away, painted by the same draw handler as the values.
class TGridHeader : public QHeaderView {
 public:
  TGridHeader(TFRM_Main& form, Qt::Orientation orientation, QWidget* parent)
      : QHeaderView(orientation, parent), form_(form) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    QHeaderView::paintEvent(event);
    // Below the last row the grid is empty, not a column of captions.
    const int end = length() - offset();
    if (orientation() == Qt::Vertical && end < viewport()->height()) {
      QPainter painter(viewport());
      painter.fillRect(0, end, viewport()->width(), viewport()->height() - end,
                       palette().color(QPalette::Base));
    }
  }

  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    if (!rect.isValid()) return;
    painter->save();
    const bool horizontal = orientation() == Qt::Horizontal;
    form_.sgUnitsDrawCell(*painter, horizontal ? 1 : 0, horizontal ? 0 : logicalIndex + 1, rect,
                          false);
    painter->setPen(palette().color(QPalette::Dark));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
  }

  bool viewportEvent(QEvent* event) override {
    if (event->type() == QEvent::ToolTip && orientation() == Qt::Vertical) {
      const auto* help = static_cast<QHelpEvent*>(event);
      const int section = logicalIndexAt(help->pos());
      ShowTip(*help, this, section < 0 ? QString() : form_.CellToolTip(0, section + 1));
      return true;
    }
    return QHeaderView::viewportEvent(event);
  }

 private:
  TFRM_Main& form_;
};

// The property grid. Typing is for values only: Qt's type-ahead would take keys typed on a row
// that takes no edit to another row whose value starts with them, and the next key would change
// that field.
class TPropertyGrid : public QTableWidget {
 public:
  using QTableWidget::QTableWidget;
  void keyboardSearch(const QString&) override {}
};

// Paints the grid's top-left corner, cell (0, 0) with "Property", over Qt's empty corner button.
class TCornerPainter : public QObject {
 public:
  TCornerPainter(TFRM_Main& form, QObject* parent) : QObject(parent), form_(form) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    auto* corner = static_cast<QWidget*>(watched);
    QPainter painter(corner);
    const QRect rect = corner->rect();
    form_.sgUnitsDrawCell(painter, 0, 0, rect, false);
    painter.setPen(corner->palette().color(QPalette::Dark));
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    return true;
  }

 private:
  TFRM_Main& form_;
};

}  // namespace

TFRM_Main::TFRM_Main(std::unique_ptr<TDialogs> dialogs, const std::string& dataDir)
    : dialogs_(dialogs ? std::move(dialogs) : MakeQtDialogs(this)) {
  setObjectName("FRM_Main");
  setAccessibleName(kMainCaption);
  setWindowTitle(kMainCaption);
  setFont(FormFont());
  resize(640, 480);
  CentreOnScreen(*this);
  CreateMenus();
  CreateFileDialogs();
  CreateTree();
  CreateGrid();
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName("Splitter1");
  Splitter1->setAccessibleName("Between the units and their fields");
  Splitter1->setHandleWidth(kSplitterWidth);
  Splitter1->setChildrenCollapsible(false);
  Splitter1->addWidget(tvUnits);
  Splitter1->addWidget(sgUnits);
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({kTreeWidth, width() - kTreeWidth - kSplitterWidth});
  setCentralWidget(Splitter1);
  ConnectHandlers();

  LoadData(dataDir);
  FRM_Main = this;
  Guard([this] { FormCreate(); });
  RestoreWindowState();
}

TFRM_Main::~TFRM_Main() {
  // The tree and the grid go first: while they are torn down they must not reach the units.
  delete Splitter1;
  if (FRM_Main == this) FRM_Main = nullptr;
}

void TFRM_Main::CreateMenus() {
  MainMenu1 = menuBar();
  MainMenu1->setObjectName("MainMenu1");
  MainMenu1->setAccessibleName("Main menu");
  File1 = MainMenu1->addMenu("&File");
  New1 = File1->addAction("&New");
  Open1 = File1->addAction("&Open");
  Save1 = File1->addAction("&Save");
  N1 = File1->addSeparator();
  Exit1 = File1->addAction("&Exit");
  CustomUnit1 = MainMenu1->addMenu("Custom Unit");
  CreateNewUnit1 = CustomUnit1->addAction("&Create New Unit");
  DeleteSelectedUnit1 = CustomUnit1->addAction("&Delete Selected Unit");
  Help1 = MainMenu1->addMenu("&Help");
  About1 = Help1->addAction("&About");

  Open1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  Save1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

  // The form's names, so that test robots and scripts find each control.
  const std::pair<QObject*, const char*> names[] = {
      {File1, "File1"},
      {New1, "New1"},
      {Open1, "Open1"},
      {Save1, "Save1"},
      {N1, "N1"},
      {Exit1, "Exit1"},
      {CustomUnit1, "CustomUnit1"},
      {CreateNewUnit1, "CreateNewUnit1"},
      {DeleteSelectedUnit1, "DeleteSelectedUnit1"},
      {Help1, "Help1"},
      {About1, "About1"},
  };
  for (const auto& [object, name] : names) object->setObjectName(name);
  for (QMenu* menu : {File1, CustomUnit1, Help1}) {
    menu->setAccessibleName(menu->title().remove('&') + " menu");
  }
}

void TFRM_Main::CreateFileDialogs() {
  Open = new QFileDialog(this);
  Open->setObjectName("Open");
  Open->setAccessibleName("Open unit data");
  Open->setAcceptMode(QFileDialog::AcceptOpen);
  Open->setFileMode(QFileDialog::ExistingFile);
  Open->setNameFilters(NameFilters(kZvkFilter));
  Open->setDefaultSuffix(kZvkExtension);

  Save = new QFileDialog(this);
  Save->setObjectName("Save");
  Save->setAccessibleName("Save unit data");
  Save->setAcceptMode(QFileDialog::AcceptSave);
  Save->setFileMode(QFileDialog::AnyFile);
  Save->setNameFilters(NameFilters(kZvkFilter));
  Save->setDefaultSuffix(kZvkExtension);
  Save->setOption(QFileDialog::DontConfirmOverwrite, false);
}

void TFRM_Main::CreateTree() {
  tvUnits = new QTreeWidget();
  tvUnits->setObjectName("tvUnits");
  tvUnits->setAccessibleName("Units by race");
  tvUnits->setColumnCount(1);
  tvUnits->setHeaderHidden(true);
  tvUnits->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvUnits->setSelectionMode(QAbstractItemView::SingleSelection);
  tvUnits->setIndentation(kTreeIndent);
  tvUnits->setRootIsDecorated(true);
  tvUnits->setUniformRowHeights(true);
  tvUnits->setIconSize(QSize(kStateImageSize, kStateImageSize));
  // Long labels are shown whole and the tree scrolls sideways, rather than cut with an ellipsis.
  tvUnits->setTextElideMode(Qt::ElideNone);
  tvUnits->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tvUnits->header()->setStretchLastSection(false);
  // The selected node stays highlighted while the tree does not have the focus.
  QPalette palette = tvUnits->palette();
  for (const auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  }
  tvUnits->setPalette(palette);
}

void TFRM_Main::CreateGrid() {
  sgUnits = new TPropertyGrid(1, 1);
  sgUnits->setObjectName("sgUnits");
  sgUnits->setAccessibleName("Fields of the selected unit");
  auto* header = new TGridHeader(*this, Qt::Horizontal, sgUnits);
  sgUnits->setHorizontalHeader(header);
  // The value column takes the room that the captions leave, never less than its minimum.
  header->setStretchLastSection(true);
  header->setMinimumSectionSize(kMinValueColumnWidth);
  header->setSectionsClickable(false);
  header->setHighlightSections(false);
  header->setFixedHeight(kRowHeight + 1);
  sgUnits->setHorizontalHeaderItem(0, new QTableWidgetItem());

  // The captions are the rows' headers: fixed at the left, they never scroll away while the
  // values scroll sideways beneath a narrow window.
  auto* captions = new TGridHeader(*this, Qt::Vertical, sgUnits);
  sgUnits->setVerticalHeader(captions);
  captions->setSectionResizeMode(QHeaderView::Interactive);
  captions->setSectionsClickable(false);
  captions->setHighlightSections(false);
  captions->setMinimumSectionSize(1);
  captions->setDefaultSectionSize(kRowHeight);
  captions->setFixedWidth(kCaptionWidthBeforeFill);
  if (auto* corner = sgUnits->findChild<QAbstractButton*>()) {
    corner->installEventFilter(new TCornerPainter(*this, corner));
  }

  sgUnits->setItemDelegate(new TGridDelegate(*this, sgUnits));
  sgUnits->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  sgUnits->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  sgUnits->setSelectionMode(QAbstractItemView::ContiguousSelection);
  sgUnits->setSelectionBehavior(QAbstractItemView::SelectItems);
  sgUnits->setTabKeyNavigation(true);
  sgUnits->setWordWrap(false);
  // The editor is always shown on the current value cell.
  sgUnits->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::AnyKeyPressed |
                           QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::EditKeyPressed);
  SetCell(0, 1, QString());
  SetCell(1, 1, QString());
}

void TFRM_Main::ConnectHandlers() {
  connect(Open1, &QAction::triggered, this, [this] { Guard([this] { Open1Click(); }); });
  connect(Save1, &QAction::triggered, this, [this] { Guard([this] { Save1Click(); }); });
  connect(Exit1, &QAction::triggered, this, [this] { Guard([this] { Exit1Click(); }); });
  connect(CreateNewUnit1, &QAction::triggered, this,
          [this] { Guard([this] { CreateNewUnit1Click(); }); });
  connect(DeleteSelectedUnit1, &QAction::triggered, this,
          [this] { Guard([this] { DeleteSelectedUnit1Click(); }); });
  connect(tvUnits, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* node, QTreeWidgetItem*) { Guard([&] { tvUnitsChange(node); }); });
  // Enter and Escape close Qt's editor; the grid shows it again while it has the focus.
  connect(sgUnits->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
    QTimer::singleShot(0, this, [this] {
      if (sgUnits->hasFocus() && sgUnits->currentIndex().isValid()) {
        sgUnits->edit(sgUnits->currentIndex());
      }
    });
  });
}

void TFRM_Main::LoadData(const std::string& dataDir) {
  TFRM_Load& load = CreateLoadForm();
  load.show();
  load.RepaintNow();
  load.SetProgress("Initilizing Variables...", 0, 0);
  Catalogue = std::make_unique<TMetaData>();
  UnitList = std::make_unique<TUnitList>();
  StringsTable = std::make_unique<kestrin::TStringList>();
  SelectedUnit = nullptr;
  LoadGameData(*StringsTable, *Catalogue, *UnitList, load, dataDir);
  load.hide();
}

void TFRM_Main::FormCreate() {
  caption_ = FromQ(windowTitle() + " " + kEditorVersion + " (" + kEditorBuildDate + ")");
  UpdateTitle();
  FillUnitTree();
  // Wide enough for the longest label, as far as the window allows.
  const int room = width() - kSplitterWidth;
  const int tree = std::clamp(TreeWidthForLabels(), kTreeWidth,
                              std::max(kTreeWidth, static_cast<int>(room * kMostTreeShare)));
  Splitter1->setSizes({tree, room - tree});
}

void TFRM_Main::FormResize() {
  FillGrid(SelectedUnit);
}

void TFRM_Main::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  Guard([this] { FormResize(); });
}

void TFRM_Main::Exit1Click() {
  close();
}

void TFRM_Main::closeEvent(QCloseEvent* event) {
  if (!ConfirmClose()) {
    event->ignore();
    return;
  }
  SaveWindowState();
  event->accept();
}

bool TFRM_Main::ConfirmClose() {
  if (!document_.Modified()) return true;
  switch (dialogs_->AskYesNoCancel(kMainCaption, kSaveBeforeClosing)) {
    case TAnswer::Yes:
      return SaveThroughDialog();
    case TAnswer::No:
      return true;
    case TAnswer::Cancel:
      break;
  }
  return false;
}

// ---- What the editor remembers ----

void TFRM_Main::MarkChanged() {
  if (document_.Modified()) return;
  document_.MarkChanged();
  UpdateTitle();
}

void TFRM_Main::MarkClean(const QString& fileName) {
  document_.MarkClean(FromQ(fileName));
  lastFile_ = QFileInfo(fileName).absoluteFilePath();
  Settings().setValue(kLastFileKey, lastFile_);
  UpdateTitle();
}

void TFRM_Main::UpdateTitle() {
  if (caption_.empty()) return;
  setWindowTitle(ToQ(EditorTitle(caption_, document_)));
}

void TFRM_Main::StartDialogAtLastFile(QFileDialog& dialog) const {
  if (lastFile_.isEmpty()) return;
  const QFileInfo last(lastFile_);
  dialog.setDirectory(last.absolutePath());
  dialog.selectFile(last.fileName());
}

void TFRM_Main::RestoreWindowState() {
  const QSettings settings = Settings();
  lastFile_ = settings.value(kLastFileKey).toString();
  const QByteArray geometry = settings.value(kGeometryKey).toByteArray();
  if (!geometry.isEmpty()) restoreGeometry(geometry);
  const QByteArray splitter = settings.value(kSplitterKey).toByteArray();
  if (!splitter.isEmpty()) Splitter1->restoreState(splitter);
}

void TFRM_Main::SaveWindowState() const {
  QSettings settings = Settings();
  settings.setValue(kGeometryKey, saveGeometry());
  settings.setValue(kSplitterKey, Splitter1->saveState());
}

// ---- Unit tree ----

TUnit* TFRM_Main::NodeUnit(const QTreeWidgetItem* node) {
  if (node == nullptr) return nullptr;
  return static_cast<TUnit*>(node->data(0, kUnitRole).value<void*>());
}

int TFRM_Main::StateIndex(const QTreeWidgetItem* node) {
  return node == nullptr ? 0 : node->data(0, kStateIndexRole).toInt();
}

QTreeWidgetItem* TFRM_Main::NodeOf(const TUnit* unit) const {
  const auto found = nodeByUnit_.find(unit);
  return found == nodeByUnit_.end() ? nullptr : found->second;
}

void TFRM_Main::SetStateIndex(QTreeWidgetItem* node, int index) {
  node->setData(0, kStateIndexRole, index);
  node->setIcon(0, ImageList1.Icon(index));
}

TFRM_Main::TTreeView TFRM_Main::KeepTreeView() const {
  TTreeView view;
  const int races = std::min(tvUnits->topLevelItemCount(), kRaceNodeCount);
  for (int race = 0; race < races; ++race) {
    view.Expanded[race] = tvUnits->topLevelItem(race)->isExpanded();
  }
  view.Vertical = tvUnits->verticalScrollBar()->value();
  view.Horizontal = tvUnits->horizontalScrollBar()->value();
  return view;
}

void TFRM_Main::RestoreTreeView(const TTreeView& view) {
  for (int race = 0; race < kRaceNodeCount; ++race) {
    tvUnits->topLevelItem(race)->setExpanded(view.Expanded[race]);
  }
  // The scroll bars know their new range only once the rows are laid out.
  tvUnits->doItemsLayout();
  tvUnits->verticalScrollBar()->setValue(view.Vertical);
  tvUnits->horizontalScrollBar()->setValue(view.Horizontal);
}

void TFRM_Main::HighlightNode(QTreeWidgetItem* node) {
  const QSignalBlocker quiet(tvUnits);
  const bool autoScroll = tvUnits->hasAutoScroll();
  tvUnits->setAutoScroll(false);
  if (node != nullptr) {
    tvUnits->setCurrentItem(node);
  } else {
    tvUnits->setCurrentItem(nullptr);
    tvUnits->clearSelection();
  }
  tvUnits->setAutoScroll(autoScroll);
}

void TFRM_Main::ShowNode(QTreeWidgetItem* node) {
  if (node == nullptr) return;
  if (QTreeWidgetItem* race = node->parent()) race->setExpanded(true);
  tvUnits->doItemsLayout();
  tvUnits->scrollToItem(node);
}

int TFRM_Main::TreeWidthForLabels() const {
  const QFontMetrics metrics(tvUnits->font());
  const QTreeWidgetItem* widest = nullptr;
  int widestText = 0;
  for (const auto& [unit, node] : nodeByUnit_) {
    const int text = metrics.horizontalAdvance(node->text(0));
    if (text > widestText) {
      widestText = text;
      widest = node;
    }
  }
  if (widest == nullptr) return 0;
  // The node as the tree draws it (marker and margins), at its depth of two indentations, with
  // the frame and a vertical scroll bar beside it.
  const QModelIndex index = tvUnits->indexFromItem(widest);
  return tvUnits->sizeHintForIndex(index).width() + 2 * tvUnits->indentation() +
         2 * tvUnits->frameWidth() + tvUnits->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

void TFRM_Main::FillUnitTree() {
  const TTreeView view = KeepTreeView();
  tvUnits->clear();
  nodeByUnit_.clear();
  SelectedNode = nullptr;

  // Each race node's children are collected first and added in one step: a tree of tens of
  // thousands of units is then built in one go instead of node by node.
  QList<QTreeWidgetItem*> races;
  QList<QTreeWidgetItem*> children[kRaceNodeCount];
  for (int race = 0; race < kRaceNodeCount; ++race) {
    auto* node = new QTreeWidgetItem(QStringList(RaceNodeCaption(static_cast<TRaceNode>(race))));
    SetStateIndex(node, 0);
    races.append(node);
  }
  nodeByUnit_.reserve(static_cast<std::size_t>(UnitList->Count()));
  for (const auto& unit : *UnitList) {
    auto* node = new QTreeWidgetItem(QStringList(ToQ(UnitLabel(*unit))));
    node->setData(0, kUnitRole, QVariant::fromValue(static_cast<void*>(unit.get())));
    SetStateIndex(node, unit->IsModified() ? 1 : 0);
    children[static_cast<int>(RaceNodeOf(unit->Race))].append(node);
    nodeByUnit_.emplace(unit.get(), node);
  }
  for (int race = 0; race < kRaceNodeCount; ++race) races[race]->addChildren(children[race]);
  tvUnits->addTopLevelItems(races);
  // A rebuild keeps what the user opened and where the tree was scrolled to.
  RestoreTreeView(view);

  // The old node of the selected unit is gone; its edits now mark its node in this tree, which
  // is highlighted as the one on display.
  SelectedNode = NodeOf(SelectedUnit);
  HighlightNode(SelectedNode);
}

// ---- Property grid ----

QTableWidgetItem* TFRM_Main::CellItem(int ACol, int ARow) const {
  if (ARow < 1) return ACol == 1 ? sgUnits->horizontalHeaderItem(0) : nullptr;
  return ACol == 0 ? sgUnits->verticalHeaderItem(ARow - 1) : sgUnits->item(ARow - 1, 0);
}

int TFRM_Main::GridRowCount() const {
  return sgUnits->rowCount() + 1;
}

QString TFRM_Main::Cells(int ACol, int ARow) const {
  if (ACol == 0 && ARow == 0) return cornerText_;
  const QTableWidgetItem* item = CellItem(ACol, ARow);
  return item == nullptr ? QString() : item->text();
}

const TLVUnit* TFRM_Main::Objects(int ACol, int ARow) const {
  if (ACol != 1 || ARow < 1 || ARow > static_cast<int>(descriptors_.size())) return nullptr;
  return &descriptors_[static_cast<std::size_t>(ARow - 1)];
}

int TFRM_Main::ColWidths(int ACol) const {
  return ACol == 0 ? sgUnits->verticalHeader()->minimumWidth() : sgUnits->columnWidth(0);
}

QModelIndex TFRM_Main::CellIndex(int ARow) const {
  return sgUnits->model()->index(ARow - 1, 0);
}

void TFRM_Main::SetCell(int ACol, int ARow, const QString& text) {
  if (ACol < 0 || ACol > 1 || ARow < 0 || ARow >= GridRowCount()) return;
  if (ACol == 0 && ARow == 0) {
    cornerText_ = text;
    return;
  }
  if (QTableWidgetItem* item = CellItem(ACol, ARow)) {
    item->setText(text);
    return;
  }
  auto* item = new QTableWidgetItem(text);
  if (ARow == 0) {
    sgUnits->setHorizontalHeaderItem(0, item);
  } else if (ACol == 0) {
    sgUnits->setVerticalHeaderItem(ARow - 1, item);
  } else {
    sgUnits->setItem(ARow - 1, 0, item);
  }
}

void TFRM_Main::SetColumnWidths(int naturalCaptionWidth) {
  QHeaderView* captions = sgUnits->verticalHeader();
  const int scrollBar = sgUnits->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const int rowsHeight = captions->length();
  const int height =
      sgUnits->height() - 2 * sgUnits->frameWidth() - sgUnits->horizontalHeader()->height();
  int room = sgUnits->width() - 2 * sgUnits->frameWidth();
  if (rowsHeight > height) room -= scrollBar;
  captions->setFixedWidth(CaptionColumnWidth(naturalCaptionWidth, room, kMinValueColumnWidth));
  // The grid places its viewport and decides on its scroll bars from the captions' width only
  // when it lays itself out; without this a narrower caption column left the sideways scroll
  // bar hidden while the values needed it.
  sgUnits->doItemsLayout();
}

void TFRM_Main::FillGrid(TUnit* unit) {
  if (unit == nullptr) return;
  const auto& fields = Catalogue->Items;
  sgUnits->setRowCount(static_cast<int>(fields.size()));
  SetCell(0, 0, "Property");
  SetCell(1, 0, "Value");
  descriptors_.assign(fields.size(), TLVUnit());
  const QFontMetrics metrics(font());
  int widest = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const TMeta& field = fields[i];
    const int row = static_cast<int>(i) + 1;
    const QString caption = ToQ(field.Caption);
    SetCell(0, row, caption);
    SetCell(1, row, ToQ(unit->GetValue(field.Id)));
    descriptors_[i] = TLVUnit{field.Id, field.TypeName};
    // A field that the unit lacks takes no typing: it would go nowhere.
    QTableWidgetItem* value = CellItem(1, row);
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    value->setFlags(IsFieldEditable(*unit, field.Id) ? flags | Qt::ItemIsEditable : flags);
    widest = std::max(widest, metrics.horizontalAdvance(caption));
  }
  SetColumnWidths(widest + kCaptionMargin);
  // A caption whose text stays may still change its look (dimmed for a field that this unit
  // lacks), and Qt repaints a header only where its text changed.
  sgUnits->verticalHeader()->viewport()->update();
  RefreshCellEditor();
}

void TFRM_Main::RefreshCellEditor() {
  // The editor is shown on the current cell while the grid has the focus, and only where the
  // unit now on display takes an edit.
  const QModelIndex current = sgUnits->currentIndex();
  if (!current.isValid()) return;
  QWidget* editor = sgUnits->indexWidget(current);
  const bool editable = current.flags().testFlag(Qt::ItemIsEditable);
  if (editor != nullptr && !editable) {
    emit sgUnits->itemDelegate()->closeEditor(editor);
  } else if (editor == nullptr && editable && sgUnits->hasFocus()) {
    sgUnits->edit(current);
  }
}

void TFRM_Main::ClearGrid() {
  sgUnits->setRowCount(0);
  descriptors_.clear();
}

void TFRM_Main::tvUnitsChange(QTreeWidgetItem* Node) {
  TUnit* unit = NodeUnit(Node);
  if (unit == nullptr) return;
  if (SelectedUnit != nullptr && !AllValuesValid(*SelectedUnit, *Catalogue)) {
    dialogs_->ShowMessage(kInvalidValues);
    // Once the click that chose Node is over, the highlight goes back to the unit on display:
    // the tree and the grid agree, and choosing Node again is a change that the tree reports.
    QTimer::singleShot(0, this, [this] { ReturnToSelectedUnit(); });
    return;
  }
  SelectedUnit = unit;
  SelectedNode = Node;
  FillGrid(SelectedUnit);
}

void TFRM_Main::ReturnToSelectedUnit() {
  HighlightNode(SelectedNode);
  if (SelectedUnit == nullptr) return;
  const int field = FirstInvalidField(*SelectedUnit, *Catalogue);
  if (field < 0) return;
  const QModelIndex cell = CellIndex(field + 1);
  sgUnits->setFocus();
  sgUnits->setCurrentIndex(cell);
  // The cell may have been current already, with its editor closed as the focus left the grid;
  // and the window may not be active again yet after the message.
  if (sgUnits->indexWidget(cell) == nullptr) sgUnits->edit(cell);
}

void TFRM_Main::StoreEditText(int ACol, int ARow, const QString& Value) {
  if (ARow < 1 || ARow >= GridRowCount() || IsRowDimmed(ARow)) return;
  SetCell(ACol, ARow, Value);
  Guard([&] { sgUnitsSetEditText(ACol, ARow, Value); });
}

void TFRM_Main::sgUnitsSetEditText(int ACol, int ARow, const QString& Value) {
  const TLVUnit* descriptor = Objects(ACol, ARow);
  if (descriptor == nullptr || SelectedUnit == nullptr) return;
  SelectedUnit->SetValue(descriptor->Id, FromQ(Value));
  MarkChanged();
  if (SelectedNode == nullptr) return;
  SetStateIndex(SelectedNode, SelectedUnit->IsModified() ? 1 : 0);
  // The label follows the name as it is typed.
  const QString label = ToQ(UnitLabel(*SelectedUnit));
  if (SelectedNode->text(0) != label) SelectedNode->setText(0, label);
}

TCellColour TFRM_Main::CellColour(int ACol, int ARow) const {
  return ChooseCellColour(ACol, ARow, Objects(ACol, ARow), FromQ(Cells(ACol, ARow)), SelectedUnit);
}

bool TFRM_Main::IsRowDimmed(int ARow) const {
  const TLVUnit* descriptor = Objects(1, ARow);
  return descriptor != nullptr && SelectedUnit != nullptr &&
         !IsFieldEditable(*SelectedUnit, descriptor->Id);
}

QString TFRM_Main::CellToolTip(int ACol, int ARow) const {
  if (ARow < 1 || ARow >= GridRowCount()) return {};
  if (ACol == 1 && IsRowDimmed(ARow)) return kNoSuchFieldTip;
  const QString text = Cells(ACol, ARow);
  const int room = ColWidths(ACol) - 2 * kTextOffset;
  return QFontMetrics(sgUnits->font()).horizontalAdvance(text) <= room ? QString() : text;
}

void TFRM_Main::sgUnitsDrawCell(QPainter& painter, int ACol, int ARow, const QRect& Rect,
                                bool focused) {
  const QPalette& colours = sgUnits->palette();
  const TCellColour colour = CellColour(ACol, ARow);
  painter.fillRect(Rect, ColourOf(colour, colours));
  if (focused) {
    QStyleOptionFocusRect option;
    option.initFrom(sgUnits);
    option.rect = Rect;
    option.backgroundColor = ColourOf(colour, colours);
    sgUnits->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, sgUnits);
  }
  painter.setFont(sgUnits->font());
  const QPalette::ColorGroup group = IsRowDimmed(ARow) ? QPalette::Disabled : QPalette::Normal;
  painter.setPen(colours.color(
      group, colour == TCellColour::ButtonFace ? QPalette::ButtonText : QPalette::Text));
  // A text longer than its cell ends in an ellipsis; its tooltip shows it whole.
  const QRect textArea = Rect.adjusted(kTextOffset, kTextOffset, -kTextOffset, 0);
  const QString text =
      QFontMetrics(sgUnits->font()).elidedText(Cells(ACol, ARow), Qt::ElideRight, textArea.width());
  painter.drawText(textArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

// ---- Commands ----

void TFRM_Main::ClearSelection() {
  SelectedUnit = nullptr;
  SelectedNode = nullptr;
  ClearGrid();
}

void TFRM_Main::Open1Click() {
  if (!dialogs_->AskYesNo("Hey", "Opening Unit Data Will Replace Current Data, Continue?")) return;
  QString fileName;
  StartDialogAtLastFile(*Open);
  if (!dialogs_->Execute(*Open, fileName)) return;
  OpenFile(fileName);
}

void TFRM_Main::OpenFile(const QString& fileName) {
  // The file is read and checked whole before anything changes: a file that cannot be read costs
  // no work.
  ReplaceWithUnitDataFile(*UnitList, FileNameOf(fileName));
  // No row of the grid may edit a unit that the next save would not write.
  ClearSelection();
  FillUnitTree();
  UnitList->ReleaseRemoved();
  MarkClean(fileName);
}

void TFRM_Main::OpenStartFile(const QString& fileName) {
  Guard([&] { OpenFile(fileName); });
}

void TFRM_Main::Save1Click() {
  SaveThroughDialog();
}

bool TFRM_Main::SaveThroughDialog() {
  QString fileName;
  StartDialogAtLastFile(*Save);
  if (!dialogs_->Execute(*Save, fileName)) return false;
  return Guard([&] {
    SaveUnitData(*UnitList, *Catalogue, FileNameOf(fileName));
    MarkClean(fileName);
  });
}

void TFRM_Main::CreateNewUnit1Click() {
  if (SelectedUnit == nullptr) {
    dialogs_->ShowMessage("Please Select a Unit.");
    return;
  }
  const QString id = dialogs_->InputBox("Enter Unit ID:", "Enter Unit ID:", QString());
  if (id.isEmpty()) return;
  const std::string customId = FromQ(id);
  if (!IsValidUnitIdLength(customId)) {
    dialogs_->ShowMessage("Unit ID MUST be 4 characters in length.");
    return;
  }
  const QString name = dialogs_->InputBox("Enter Unit Name:", "Enter Unit Name:", QString());
  if (name.isEmpty()) return;
  TUnit* created =
      UnitList->Items(UnitList->Add(CreateCustomUnit(*SelectedUnit, customId, FromQ(name))));
  MarkChanged();
  dialogs_->ShowMessage("Custom Unit Created!");
  FillUnitTree();
  ShowNode(NodeOf(created));
}

void TFRM_Main::DeleteSelectedUnit1Click() {
  if (SelectedUnit == nullptr || !SelectedUnit->IsCustom) return;
  // A unit that is no longer in the list has nothing left to delete: no question, no error.
  const int index = UnitList->IndexOf(SelectedUnit);
  if (index < 0) return;
  if (!dialogs_->AskYesNo("Hey", "Are You Sure?")) return;
  UnitList->Delete(index);
  MarkChanged();
  ClearSelection();
  FillUnitTree();
  UnitList->ReleaseRemoved();
}
