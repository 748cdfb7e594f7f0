#include "MainForm.h"

#include <QAction>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

#include "LoadForm.h"
#include "UnitExchange.h"
#include "ZvkFile.h"

TFRM_Main* FRM_Main = nullptr;

namespace {

constexpr const char* kVersion = "2.00";
constexpr const char* kBuildDate = "Aug 26 2002";
constexpr const char* kZvkFilter = "Warcraft 3 Unit Data (*.zvk)|*.zvk";
constexpr const char* kZvkExtension = "zvk";
constexpr const char* kInvalidValues = "One or more values are invalid.  Please fix it.";

constexpr int kTreeWidth = 177;
constexpr int kSplitterWidth = 3;
constexpr int kTreeIndent = 19;
constexpr int kRowHeight = 16;
// Column 0 is as wide as the widest caption plus this margin.
constexpr int kCaptionMargin = 4;
// When the grid is narrower than the caption column the value column keeps this width, so that
// the values can still be scrolled to.
constexpr int kMinValueColumnWidth = 64;
// Texts start this far right of and below the cell's corner.
constexpr int kTextOffset = 2;

constexpr int kUnitRole = Qt::UserRole;
constexpr int kStateIndexRole = Qt::UserRole + 1;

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
    case TCellColour::Window:
      break;
  }
  return palette.color(QPalette::Base);
}

// Paints each value and caption cell through the form's draw handler, and keeps the in-place
// editor wired to the form: every keystroke goes to the form at once, so the editor itself never
// writes back.
class TGridDelegate : public QStyledItemDelegate {
 public:
  TGridDelegate(TFRM_Main& form, QObject* parent) : QStyledItemDelegate(parent), form_(form) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    form_.sgUnitsDrawCell(*painter, index.column(), index.row() + 1, option.rect, focused);
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex& index) const override {
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    const QPersistentModelIndex cell(index);
    TFRM_Main* form = &form_;
    QObject::connect(editor, &QLineEdit::textEdited, editor, [form, cell](const QString& text) {
      if (cell.isValid()) form->StoreEditText(cell.column(), cell.row() + 1, text);
    });
    return editor;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // Setting the same text again would move the caret while the user types.
    auto* line = static_cast<QLineEdit*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    if (line->text() != text) line->setText(text);
  }

  void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

 private:
  TFRM_Main& form_;
};

// The grid's row 0: a header that never scrolls away, painted by the same draw handler.
class TGridHeader : public QHeaderView {
 public:
  TGridHeader(TFRM_Main& form, QWidget* parent)
      : QHeaderView(Qt::Horizontal, parent), form_(form) {}

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    if (!rect.isValid()) return;
    painter->save();
    form_.sgUnitsDrawCell(*painter, logicalIndex, 0, rect, false);
    painter->setPen(palette().color(QPalette::Dark));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
  }

 private:
  TFRM_Main& form_;
};

}  // namespace

TFRM_Main::TFRM_Main(std::unique_ptr<TDialogs> dialogs, const std::string& dataDir)
    : dialogs_(dialogs ? std::move(dialogs) : MakeQtDialogs(this)) {
  setObjectName("FRM_Main");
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
}

TFRM_Main::~TFRM_Main() {
  // The tree and the grid go first: while they are torn down they must not reach the units.
  delete Splitter1;
  if (FRM_Main == this) FRM_Main = nullptr;
}

void TFRM_Main::CreateMenus() {
  MainMenu1 = menuBar();
  MainMenu1->setObjectName("MainMenu1");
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
}

void TFRM_Main::CreateFileDialogs() {
  Open = new QFileDialog(this);
  Open->setObjectName("Open");
  Open->setAcceptMode(QFileDialog::AcceptOpen);
  Open->setFileMode(QFileDialog::ExistingFile);
  Open->setNameFilters(NameFilters(kZvkFilter));
  Open->setDefaultSuffix(kZvkExtension);

  Save = new QFileDialog(this);
  Save->setObjectName("Save");
  Save->setAcceptMode(QFileDialog::AcceptSave);
  Save->setFileMode(QFileDialog::AnyFile);
  Save->setNameFilters(NameFilters(kZvkFilter));
  Save->setDefaultSuffix(kZvkExtension);
  Save->setOption(QFileDialog::DontConfirmOverwrite, false);
}

void TFRM_Main::CreateTree() {
  tvUnits = new QTreeWidget();
  tvUnits->setObjectName("tvUnits");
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
  sgUnits = new QTableWidget(1, 2);
  sgUnits->setObjectName("sgUnits");
  auto* header = new TGridHeader(*this, sgUnits);
  sgUnits->setHorizontalHeader(header);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setStretchLastSection(false);
  header->setSectionsClickable(false);
  header->setHighlightSections(false);
  header->setMinimumSectionSize(1);
  header->setFixedHeight(kRowHeight + 1);
  sgUnits->setHorizontalHeaderItem(0, new QTableWidgetItem());
  sgUnits->setHorizontalHeaderItem(1, new QTableWidgetItem());
  sgUnits->verticalHeader()->hide();
  sgUnits->verticalHeader()->setMinimumSectionSize(1);
  sgUnits->verticalHeader()->setDefaultSectionSize(kRowHeight);
  sgUnits->setItemDelegate(new TGridDelegate(*this, sgUnits));
  // The caption column is fixed: it never scrolls away, even though the value column reaches
  // under the vertical scroll bar, and the one value column has nothing to scroll to.
  sgUnits->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(sgUnits->horizontalScrollBar(), &QScrollBar::valueChanged, sgUnits, [this](int offset) {
    if (offset != 0) sgUnits->horizontalScrollBar()->setValue(0);
  });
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
  // Captions cannot be edited, so the current cell stays in the value column.
  connect(sgUnits, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
    if (column == 0 && row >= 0) sgUnits->setCurrentCell(row, 1);
  });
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
  setWindowTitle(windowTitle() + " " + kVersion + " (" + kBuildDate + ")");
  FillUnitTree();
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

void TFRM_Main::FillUnitTree() {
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

  // The old node of the selected unit is gone; its edits now mark its node in this tree.
  SelectedNode = NodeOf(SelectedUnit);
}

// ---- Property grid ----

QTableWidgetItem* TFRM_Main::CellItem(int ACol, int ARow) const {
  if (ARow == 0) return sgUnits->horizontalHeaderItem(ACol);
  return sgUnits->item(ARow - 1, ACol);
}

int TFRM_Main::GridRowCount() const {
  return sgUnits->rowCount() + 1;
}

QString TFRM_Main::Cells(int ACol, int ARow) const {
  const QTableWidgetItem* item = CellItem(ACol, ARow);
  return item == nullptr ? QString() : item->text();
}

const TLVUnit* TFRM_Main::Objects(int ACol, int ARow) const {
  if (ACol != 1 || ARow < 1 || ARow > static_cast<int>(descriptors_.size())) return nullptr;
  return &descriptors_[static_cast<std::size_t>(ARow - 1)];
}

int TFRM_Main::ColWidths(int ACol) const {
  return sgUnits->columnWidth(ACol);
}

void TFRM_Main::SetCell(int ACol, int ARow, const QString& text) {
  if (ACol < 0 || ACol >= sgUnits->columnCount() || ARow < 0 || ARow >= GridRowCount()) return;
  if (QTableWidgetItem* item = CellItem(ACol, ARow)) {
    item->setText(text);
    return;
  }
  auto* item = new QTableWidgetItem(text);
  if (ACol == 0) item->setFlags(Qt::ItemIsEnabled);
  if (ARow == 0) {
    sgUnits->setHorizontalHeaderItem(ACol, item);
  } else {
    sgUnits->setItem(ARow - 1, ACol, item);
  }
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
    widest = std::max(widest, metrics.horizontalAdvance(caption));
  }
  const int captionWidth = widest + kCaptionMargin;
  sgUnits->setColumnWidth(0, captionWidth);
  sgUnits->setColumnWidth(1, std::max(sgUnits->width() - captionWidth, kMinValueColumnWidth));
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
    return;
  }
  SelectedUnit = unit;
  SelectedNode = Node;
  FillGrid(SelectedUnit);
}

void TFRM_Main::StoreEditText(int ACol, int ARow, const QString& Value) {
  if (ARow < 1 || ARow >= GridRowCount()) return;
  SetCell(ACol, ARow, Value);
  Guard([&] { sgUnitsSetEditText(ACol, ARow, Value); });
}

void TFRM_Main::sgUnitsSetEditText(int ACol, int ARow, const QString& Value) {
  const TLVUnit* descriptor = Objects(ACol, ARow);
  if (descriptor == nullptr || SelectedUnit == nullptr) return;
  SelectedUnit->SetValue(descriptor->Id, FromQ(Value));
  if (SelectedNode != nullptr) SetStateIndex(SelectedNode, SelectedUnit->IsModified() ? 1 : 0);
}

TCellColour TFRM_Main::CellColour(int ACol, int ARow) const {
  return ChooseCellColour(ACol, ARow, Objects(ACol, ARow), FromQ(Cells(ACol, ARow)), SelectedUnit);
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
  painter.setPen(
      colours.color(colour == TCellColour::ButtonFace ? QPalette::ButtonText : QPalette::Text));
  const QRect textArea(Rect.topLeft() + QPoint(kTextOffset, kTextOffset), QSize(0x7FFF, 0x7FFF));
  painter.drawText(textArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, Cells(ACol, ARow));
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
  if (!dialogs_->Execute(*Open, fileName)) return;
  ReplaceWithUnitDataFile(*UnitList, FileNameOf(fileName));
  // No row of the grid may edit a unit that the next save would not write.
  ClearSelection();
  FillUnitTree();
  UnitList->ReleaseRemoved();
}

void TFRM_Main::Save1Click() {
  QString fileName;
  if (!dialogs_->Execute(*Save, fileName)) return;
  SaveUnitData(*UnitList, *Catalogue, FileNameOf(fileName));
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
  UnitList->Add(CreateCustomUnit(*SelectedUnit, customId, FromQ(name)));
  dialogs_->ShowMessage("Custom Unit Created!");
  FillUnitTree();
}

void TFRM_Main::DeleteSelectedUnit1Click() {
  if (SelectedUnit == nullptr || !SelectedUnit->IsCustom) return;
  // A unit that is no longer in the list has nothing left to delete: no question, no error.
  const int index = UnitList->IndexOf(SelectedUnit);
  if (index < 0) return;
  if (!dialogs_->AskYesNo("Hey", "Are You Sure?")) return;
  UnitList->Delete(index);
  ClearSelection();
  FillUnitTree();
  UnitList->ReleaseRemoved();
}
