#include "MainForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QUndoStack>
#include <algorithm>
#include <functional>

#include "Format.h"
#include "LoadForm.h"
#include "UnitExchange.h"
#include "UnitGridModel.h"
#include "UnitIds.h"
#include "UnitTreeModel.h"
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

// A tooltip that wraps a long text instead of running across the screen, a paragraph a line.
QString WrappedTip(const QString& text) {
  QString tip;
  for (const QString& line : text.split('\n')) tip += "<p>" + line.toHtmlEscaped() + "</p>";
  return tip;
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
    form_.sgUnitsDrawCell(*painter, index.column() + 1, form_.GridRow(index.row()), option.rect,
                          focused);
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex& index) const override {
    auto* editor = new TValueEditor(parent);
    editor->setFont(form_.sgUnits->font());
    const int row = form_.GridRow(index.row());
    editor->setAccessibleName(QString("Value of %1").arg(form_.Cells(0, row)));
    TFRM_Main* form = &form_;
    editor->OnEdited = [form, row](const QString& text) { form->StoreEditText(1, row, text); };
    TGridDelegate* self = const_cast<TGridDelegate*>(this);
    editor->OnEnter = [self, editor] { emit self->closeEditor(editor); };
    editor->OnContextMenu = [form](QMenu& menu) {
      menu.insertAction(menu.actions().value(0), form->Undo1);
      menu.insertAction(menu.actions().value(1), form->Redo1);
      menu.addSeparator();
      menu.addAction(form->ResetToGameValue1);
    };
    return editor;
  }

  void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
    // The edit of the cell ends with its editor, however it closes. Committed once the view is
    // done with it, as the view may be in the middle of a change of its model.
    TFRM_Main* form = &form_;
    QTimer::singleShot(0, form, [form] { form->CommitEdit(); });
    QStyledItemDelegate::destroyEditor(editor, index);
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
    ShowTip(*event, view, form_.CellHint(index.column() + 1, form_.GridRow(index.row())));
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
    if (orientation() == Qt::Horizontal) {
      form_.sgUnitsDrawCell(*painter, logicalIndex + 1, 0, rect, false);
    } else {
      form_.sgUnitsDrawCell(*painter, 0, form_.GridRow(logicalIndex), rect, false);
    }
    painter->setPen(palette().color(QPalette::Dark));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
  }

  bool viewportEvent(QEvent* event) override {
    if (event->type() == QEvent::ToolTip && orientation() == Qt::Vertical) {
      const auto* help = static_cast<QHelpEvent*>(event);
      const int section = logicalIndexAt(help->pos());
      ShowTip(*help, this, section < 0 ? QString() : form_.CellToolTip(0, form_.GridRow(section)));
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
class TPropertyGrid : public QTableView {
 public:
  using QTableView::QTableView;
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

// A filter box: Escape clears it, and OnFocus runs when it gets the focus.
class TFilterBox : public QLineEdit {
 public:
  explicit TFilterBox(QWidget* parent = nullptr) : QLineEdit(parent) {
    setClearButtonEnabled(true);
  }
  std::function<void()> OnFocus;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape && !text().isEmpty()) {
      clear();
      event->accept();
      return;
    }
    QLineEdit::keyPressEvent(event);
  }
  void focusInEvent(QFocusEvent* event) override {
    QLineEdit::focusInEvent(event);
    if (OnFocus) OnFocus();
  }
};

// A panel of a filter box above a view (and, for the tree, the count of units it finds).
QWidget* FilterPanel(QLineEdit* filter, QLabel* count, QAbstractItemView* view) {
  auto* panel = new QWidget();
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  auto* row = new QHBoxLayout();
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(filter, 1);
  if (count != nullptr) row->addWidget(count);
  layout->addLayout(row);
  layout->addWidget(view, 1);
  return panel;
}

}  // namespace

TFRM_Main::TFRM_Main(std::unique_ptr<TDialogs> dialogs, const std::string& dataDir)
    : dialogs_(dialogs ? std::move(dialogs) : MakeQtDialogs(this)) {
  setObjectName("FRM_Main");
  setAccessibleName(kMainCaption);
  setWindowTitle(kMainCaption);
  setFont(FormFont());
  resize(640, 480);
  CentreOnScreen(*this);
  UndoStack = new QUndoStack(this);
  CreateMenus();
  CreateFileDialogs();
  CreateTree();
  CreateGrid();
  CreateContextMenus();
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName("Splitter1");
  Splitter1->setAccessibleName("Between the units and their fields");
  Splitter1->setHandleWidth(kSplitterWidth);
  Splitter1->setChildrenCollapsible(false);
  Splitter1->addWidget(pnUnits);
  Splitter1->addWidget(pnFields);
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({kTreeWidth, width() - kTreeWidth - kSplitterWidth});
  setCentralWidget(Splitter1);
  ConnectHandlers();

  LoadData(dataDir);
  FRM_Main = this;
  Guard([this] { FormCreate(); });
  RestoreWindowState();
  // The window opens with the tree to work in, not with its filter box, the first in tab order.
  tvUnits->setFocus();
}

TFRM_Main::~TFRM_Main() {
  // The tree and the grid go first: while they are torn down they must not reach the units. The
  // history goes before the units too, with the units its commands hold; emptying itself, it
  // reports a change of its place, which must not reach the grid just taken down.
  pendingEdit_.reset();
  delete Splitter1;
  disconnect(UndoStack, nullptr, this, nullptr);
  delete UndoStack;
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
  Edit1 = MainMenu1->addMenu("&Edit");
  Undo1 = Edit1->addAction("&Undo");
  Redo1 = Edit1->addAction("&Redo");
  N2 = Edit1->addSeparator();
  FindUnit1 = Edit1->addAction("&Find Unit");
  View1 = MainMenu1->addMenu("&View");
  ShowFieldIds1 = View1->addAction("Show field ids");
  ShowGameValues1 = View1->addAction("Show game values");
  CustomUnit1 = MainMenu1->addMenu("Custom Unit");
  CreateNewUnit1 = CustomUnit1->addAction("&Create New Unit");
  DeleteSelectedUnit1 = CustomUnit1->addAction("&Delete Selected Unit");
  Help1 = MainMenu1->addMenu("&Help");
  About1 = Help1->addAction("&About");

  Open1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  Save1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  Undo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  Redo1->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  FindUnit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  for (QAction* toggle : {ShowFieldIds1, ShowGameValues1}) toggle->setCheckable(true);

  // The form's names, so that test robots and scripts find each control.
  const std::pair<QObject*, const char*> names[] = {
      {File1, "File1"},
      {New1, "New1"},
      {Open1, "Open1"},
      {Save1, "Save1"},
      {N1, "N1"},
      {Exit1, "Exit1"},
      {Edit1, "Edit1"},
      {Undo1, "Undo1"},
      {Redo1, "Redo1"},
      {N2, "N2"},
      {FindUnit1, "FindUnit1"},
      {View1, "View1"},
      {ShowFieldIds1, "ShowFieldIds1"},
      {ShowGameValues1, "ShowGameValues1"},
      {CustomUnit1, "CustomUnit1"},
      {CreateNewUnit1, "CreateNewUnit1"},
      {DeleteSelectedUnit1, "DeleteSelectedUnit1"},
      {Help1, "Help1"},
      {About1, "About1"},
  };
  for (const auto& [object, name] : names) object->setObjectName(name);
  for (QMenu* menu : {File1, Edit1, View1, CustomUnit1, Help1}) {
    menu->setAccessibleName(menu->title().remove('&') + " menu");
  }
}

void TFRM_Main::CreateContextMenus() {
  pmUnit = new QMenu(this);
  pmUnit->setObjectName("pmUnit");
  pmUnit->setAccessibleName("Unit menu");
  ResetUnit1 = pmUnit->addAction("Reset Unit");
  ResetUnit1->setObjectName("ResetUnit1");

  pmValue = new QMenu(this);
  pmValue->setObjectName("pmValue");
  pmValue->setAccessibleName("Value menu");
  pmValue->addAction(Undo1);
  pmValue->addAction(Redo1);
  pmValue->addSeparator();
  ResetToGameValue1 = pmValue->addAction("Reset to Game Value");
  ResetToGameValue1->setObjectName("ResetToGameValue1");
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
  UnitTree = new TUnitTreeModel(ImageList1, this);
  UnitFilter = new TUnitFilterModel(this);
  UnitFilter->setSourceModel(UnitTree);

  auto* filter = new TFilterBox();
  filter->OnFocus = [this] { UnitFilter->TakeTexts(); };
  edUnitFilter = filter;
  edUnitFilter->setObjectName("edUnitFilter");
  edUnitFilter->setAccessibleName("Find units");
  edUnitFilter->setPlaceholderText("Find units by name or id");
  lbUnitCount = new QLabel();
  lbUnitCount->setObjectName("lbUnitCount");
  lbUnitCount->setAccessibleName("Units found");

  tvUnits = new QTreeView();
  tvUnits->setObjectName("tvUnits");
  tvUnits->setAccessibleName("Units by race");
  tvUnits->setModel(UnitFilter);
  tvUnits->setHeaderHidden(true);
  tvUnits->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvUnits->setSelectionMode(QAbstractItemView::SingleSelection);
  tvUnits->setIndentation(kTreeIndent);
  tvUnits->setRootIsDecorated(true);
  tvUnits->setUniformRowHeights(true);
  tvUnits->setIconSize(QSize(kStateImageSize, kStateImageSize));
  tvUnits->setContextMenuPolicy(Qt::CustomContextMenu);
  // Long labels are shown whole and the tree scrolls sideways, rather than cut with an ellipsis.
  tvUnits->setTextElideMode(Qt::ElideNone);
  QHeaderView* column = tvUnits->header();
  column->setSectionResizeMode(QHeaderView::ResizeToContents);
  column->setStretchLastSection(false);
  // Only the rows on screen are measured for the column's width (measuring Qt's default of a
  // thousand rows made each rebuild of a large tree 16 ms slower), so the width follows the rows
  // as they scroll into view: every label on screen is whole.
  column->setResizeContentsPrecision(0);
  const auto fit = [column] { column->resizeSections(QHeaderView::ResizeToContents); };
  connect(tvUnits->verticalScrollBar(), &QScrollBar::valueChanged, column, fit);
  // The selected node stays highlighted while the tree does not have the focus.
  QPalette palette = tvUnits->palette();
  for (const auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  }
  tvUnits->setPalette(palette);
  pnUnits = FilterPanel(edUnitFilter, lbUnitCount, tvUnits);
  pnUnits->setObjectName("pnUnits");
  pnUnits->setAccessibleName("Units");
}

void TFRM_Main::CreateGrid() {
  Grid = new TUnitGridModel(this);
  FieldFilter = new TFieldFilterModel(this);
  FieldFilter->setSourceModel(Grid);
  auto* filter = new TFilterBox();
  edFieldFilter = filter;
  edFieldFilter->setObjectName("edFieldFilter");
  edFieldFilter->setAccessibleName("Find fields");
  edFieldFilter->setPlaceholderText("Find fields by caption or id");

  sgUnits = new TPropertyGrid();
  sgUnits->setObjectName("sgUnits");
  sgUnits->setAccessibleName("Fields of the selected unit");
  sgUnits->setModel(FieldFilter);
  auto* header = new TGridHeader(*this, Qt::Horizontal, sgUnits);
  sgUnits->setHorizontalHeader(header);
  // The value column takes the room that the captions (and the game values) leave, never less
  // than its minimum.
  header->setMinimumSectionSize(kMinValueColumnWidth);
  header->setSectionsClickable(false);
  header->setHighlightSections(false);
  header->setFixedHeight(kRowHeight + 1);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setSectionResizeMode(TUnitGridModel::kValueColumn, QHeaderView::Stretch);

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
  sgUnits->setContextMenuPolicy(Qt::CustomContextMenu);
  // The editor is always shown on the current value cell.
  sgUnits->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::AnyKeyPressed |
                           QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::EditKeyPressed);
  pnFields = FilterPanel(edFieldFilter, nullptr, sgUnits);
  pnFields->setObjectName("pnFields");
  pnFields->setAccessibleName("Fields");
}

void TFRM_Main::ConnectHandlers() {
  const std::pair<QAction*, void (TFRM_Main::*)()> commands[] = {
      {Open1, &TFRM_Main::Open1Click},
      {Save1, &TFRM_Main::Save1Click},
      {Exit1, &TFRM_Main::Exit1Click},
      {Undo1, &TFRM_Main::Undo1Click},
      {Redo1, &TFRM_Main::Redo1Click},
      {FindUnit1, &TFRM_Main::FindUnit1Click},
      {CreateNewUnit1, &TFRM_Main::CreateNewUnit1Click},
      {DeleteSelectedUnit1, &TFRM_Main::DeleteSelectedUnit1Click},
      {ResetUnit1, &TFRM_Main::ResetUnit1Click},
      {ResetToGameValue1, &TFRM_Main::ResetToGameValue1Click},
  };
  for (const auto& [action, handler] : commands) {
    connect(action, &QAction::triggered, this,
            [this, handler = handler] { Guard([this, handler] { (this->*handler)(); }); });
  }
  connect(ShowFieldIds1, &QAction::toggled, this,
          [this](bool show) { Guard([&] { ShowFieldIds1Click(show); }); });
  connect(ShowGameValues1, &QAction::toggled, this,
          [this](bool show) { Guard([&] { ShowGameValues1Click(show); }); });
  connect(edUnitFilter, &QLineEdit::textChanged, this,
          [this](const QString& text) { Guard([&] { edUnitFilterChange(text); }); });
  connect(edFieldFilter, &QLineEdit::textChanged, this,
          [this](const QString& text) { Guard([&] { edFieldFilterChange(text); }); });

  connect(tvUnits->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& node, const QModelIndex&) {
            if (!quietTree_) Guard([&] { tvUnitsChange(node); });
          });
  connect(tvUnits, &QWidget::customContextMenuRequested, this, [this](const QPoint& place) {
    TUnit* unit = NodeUnit(tvUnits->indexAt(place));
    if (unit == nullptr) return;
    contextUnit_ = unit;
    ResetUnit1->setEnabled(unit->IsModified());
    pmUnit->exec(tvUnits->viewport()->mapToGlobal(place));
    contextUnit_ = nullptr;
  });
  connect(sgUnits, &QWidget::customContextMenuRequested, this, [this](const QPoint& place) {
    const QModelIndex cell = sgUnits->indexAt(place);
    if (!cell.isValid() || cell.column() != TUnitGridModel::kValueColumn) return;
    sgUnits->setCurrentIndex(cell);
    pmValue->exec(sgUnits->viewport()->mapToGlobal(place));
  });
  connect(pmValue, &QMenu::aboutToShow, this, [this] { UpdateResetActions(); });
  // The value editor shows its own menu with the same entries.
  connect(sgUnits->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { UpdateResetActions(); });

  // Enter and Escape close Qt's editor; the grid shows it again while it has the focus.
  connect(sgUnits->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
    QTimer::singleShot(0, this, [this] {
      if (sgUnits->hasFocus() && sgUnits->currentIndex().isValid()) {
        sgUnits->edit(sgUnits->currentIndex());
      }
    });
  });

  connect(UndoStack, &QUndoStack::indexChanged, this, [this] { UpdateDocumentState(); });
  connect(UndoStack, &QUndoStack::cleanChanged, this, [this] { UpdateDocumentState(); });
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
  UpdateResetActions();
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
  CommitEdit();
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

void TFRM_Main::MarkClean(const QString& fileName) {
  UndoStack->setClean();
  document_.MarkClean(FromQ(fileName));
  lastFile_ = QFileInfo(fileName).absoluteFilePath();
  Settings().setValue(kLastFileKey, lastFile_);
  UpdateDocumentState();
}

void TFRM_Main::UpdateDocumentState() {
  const bool editing = pendingEdit_ && pendingEdit_->Unit->GetValue(pendingEdit_->FieldId) !=
                                           std::string_view(pendingEdit_->Before);
  if (!UndoStack->isClean() || editing) {
    document_.MarkChanged();
  } else {
    document_.MarkUnchanged();
  }
  UpdateTitle();
  UpdateResetActions();
}

void TFRM_Main::UpdateTitle() {
  if (caption_.empty()) return;
  setWindowTitle(ToQ(EditorTitle(caption_, document_)));
}

void TFRM_Main::UpdateResetActions() {
  const QModelIndex cell = sgUnits->currentIndex();
  const TLVUnit* descriptor = cell.isValid() ? Objects(1, GridRow(cell.row())) : nullptr;
  ResetToGameValue1->setEnabled(descriptor != nullptr && SelectedUnit != nullptr &&
                                SelectedUnit->IsPropertyModified(descriptor->Id));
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

// ---- Undo and redo ----

void TFRM_Main::Push(QUndoCommand* command) {
  pushing_ = true;
  try {
    UndoStack->push(command);
  } catch (...) {
    pushing_ = false;
    throw;
  }
  pushing_ = false;
}

void TFRM_Main::CommitEdit() {
  if (!pendingEdit_) return;
  const TPendingEdit edit = std::move(*pendingEdit_);
  pendingEdit_.reset();
  std::string after(edit.Unit->GetValue(edit.FieldId));
  if (after == edit.Before) {
    UpdateDocumentState();
    return;
  }
  Push(new TEditValueCommand(*this, *edit.Unit, edit.FieldId, edit.Before, std::move(after)));
}

void TFRM_Main::Undo1Click() {
  CommitEdit();
  if (UndoStack->canUndo()) UndoStack->undo();
}

void TFRM_Main::Redo1Click() {
  CommitEdit();
  if (UndoStack->canRedo()) UndoStack->redo();
}

void TFRM_Main::ValuesChanged(TUnit& unit, const std::string& fieldId) {
  UnitTree->UnitChanged(&unit);
  if (&unit == SelectedUnit) {
    Grid->Reload(fieldId);
    const int row = fieldId.empty() ? -1 : Grid->RowOf(fieldId);
    const QModelIndex cell = row < 0 ? QModelIndex() : CellIndex(row + 1);
    if (!pushing_ && cell.isValid()) sgUnits->scrollTo(cell);
  } else if (!pushing_) {
    BringIntoView(unit, fieldId);
  }
  UpdateResetActions();
}

void TFRM_Main::UnitListChanged(TUnit& unit, bool entered) {
  // A unit that left the list is not shown any more: no edit may reach a unit no save writes.
  if (!entered && &unit == SelectedUnit) ClearSelection();
  FillUnitTree();
  if (entered && !pushing_) BringIntoView(unit, {});
}

void TFRM_Main::BringIntoView(TUnit& unit, const std::string& fieldId) {
  const QModelIndex node = NodeOf(&unit);
  if (!node.isValid()) return;
  if (SelectedUnit != nullptr && !AllValuesValid(*SelectedUnit, *Catalogue)) return;
  ShowNode(node);
  HighlightNode(node);
  SelectedUnit = &unit;
  SelectedNode = node;
  FillGrid(SelectedUnit);
  const int row = fieldId.empty() ? -1 : Grid->RowOf(fieldId);
  const QModelIndex cell = row < 0 ? QModelIndex() : CellIndex(row + 1);
  if (cell.isValid()) sgUnits->scrollTo(cell);
}

// ---- Find ----

void TFRM_Main::FindUnit1Click() {
  edUnitFilter->setFocus(Qt::ShortcutFocusReason);
  edUnitFilter->selectAll();
}

void TFRM_Main::edUnitFilterChange(const QString& text) {
  const bool wasFiltering = !UnitFilter->Filter().IsEmpty();
  const bool filtering = !text.isEmpty();
  // What the user had opened before the first letter, to be given back when the box is cleared.
  if (filtering && !wasFiltering) unfilteredView_ = KeepTreeView();
  quietTree_ = true;
  UnitFilter->SetFilterText(FromQ(text));
  quietTree_ = false;
  if (filtering) {
    // Every race with a match is open.
    tvUnits->expandToDepth(0);
  } else if (wasFiltering) {
    RestoreTreeView(unfilteredView_);
  }
  SelectedNode = NodeOf(SelectedUnit);
  HighlightNode(SelectedNode);
  // The unit on display, perhaps chosen from the filtered tree, stays in sight.
  if (!filtering) ShowNode(SelectedNode);
  UpdateUnitCount();
}

void TFRM_Main::UpdateUnitCount() {
  if (UnitFilter->Filter().IsEmpty()) {
    lbUnitCount->clear();
    return;
  }
  const int count = UnitFilter->MatchCount();
  lbUnitCount->setText(count == 0   ? QString("No units")
                       : count == 1 ? QString("1 unit")
                                    : QString("%1 units").arg(count));
}

void TFRM_Main::ChangeGridRows(const std::function<void()>& change) {
  // A change that takes away the current cell moves the grid to another one, and Qt opens the
  // editor of a new current cell with the focus in it: the user's next keys, meant for the
  // filter box, would go into that value. The editor opens only where the grid has the focus.
  const QAbstractItemView::EditTriggers triggers = sgUnits->editTriggers();
  sgUnits->setEditTriggers(triggers & ~QAbstractItemView::CurrentChanged);
  change();
  sgUnits->setEditTriggers(triggers);
  RefreshCellEditor();
}

void TFRM_Main::edFieldFilterChange(const QString& text) {
  ChangeGridRows([&] { FieldFilter->SetFilterText(FromQ(text)); });
}

void TFRM_Main::ShowFieldIds1Click(bool show) {
  Grid->SetShowFieldIds(show);
  SetColumnWidths();
}

void TFRM_Main::ShowGameValues1Click(bool show) {
  ChangeGridRows([&] { Grid->SetShowGameValue(show); });
  if (show) {
    sgUnits->horizontalHeader()->resizeSection(TUnitGridModel::kGameValueColumn,
                                               kMinValueColumnWidth);
  }
}

// ---- Reset ----

bool TFRM_Main::ValuesAllowChange() {
  if (SelectedUnit == nullptr || AllValuesValid(*SelectedUnit, *Catalogue)) return true;
  dialogs_->ShowMessage(kInvalidValues);
  QTimer::singleShot(0, this, [this] { ReturnToSelectedUnit(); });
  return false;
}

void TFRM_Main::ResetUnit1Click() {
  TUnit* unit = contextUnit_ != nullptr ? contextUnit_ : NodeUnit(tvUnits->currentIndex());
  if (unit == nullptr) return;
  CommitEdit();
  if (!ValuesAllowChange()) return;
  if (!unit->IsModified()) return;
  Push(new TResetUnitCommand(*this, *unit));
}

void TFRM_Main::ResetToGameValue1Click() {
  const QModelIndex cell = sgUnits->currentIndex();
  if (!cell.isValid() || SelectedUnit == nullptr) return;
  const TLVUnit* descriptor = Objects(1, GridRow(cell.row()));
  if (descriptor == nullptr || !SelectedUnit->IsPropertyModified(descriptor->Id)) return;
  CommitEdit();
  if (!ValuesAllowChange()) return;
  Push(new TResetFieldCommand(*this, *SelectedUnit, descriptor->Id));
}

// ---- Unit tree ----

TUnit* TFRM_Main::NodeUnit(const QModelIndex& node) {
  return node.isValid() ? TUnitTreeModel::UnitOf(node) : nullptr;
}

int TFRM_Main::StateIndex(const QModelIndex& node) {
  return node.isValid() ? TUnitTreeModel::StateIndexOf(node) : 0;
}

QModelIndex TFRM_Main::NodeOf(const TUnit* unit) const {
  return UnitFilter->mapFromSource(UnitTree->IndexOf(unit));
}

QModelIndex TFRM_Main::RaceNode(int race) const {
  return UnitFilter->mapFromSource(UnitTree->RaceIndex(static_cast<TRaceNode>(race)));
}

TFRM_Main::TTreeView TFRM_Main::KeepTreeView() const {
  TTreeView view;
  for (int race = 0; race < kRaceNodeCount; ++race) {
    const QModelIndex node = RaceNode(race);
    view.Expanded[race] = node.isValid() && tvUnits->isExpanded(node);
  }
  view.Vertical = tvUnits->verticalScrollBar()->value();
  view.Horizontal = tvUnits->horizontalScrollBar()->value();
  return view;
}

void TFRM_Main::RestoreTreeView(const TTreeView& view) {
  for (int race = 0; race < kRaceNodeCount; ++race) {
    const QModelIndex node = RaceNode(race);
    if (node.isValid()) tvUnits->setExpanded(node, view.Expanded[race]);
  }
  // The scroll bars know their new range only once the rows are laid out.
  tvUnits->doItemsLayout();
  tvUnits->verticalScrollBar()->setValue(view.Vertical);
  tvUnits->horizontalScrollBar()->setValue(view.Horizontal);
}

void TFRM_Main::HighlightNode(const QModelIndex& node) {
  quietTree_ = true;
  const bool autoScroll = tvUnits->hasAutoScroll();
  tvUnits->setAutoScroll(false);
  if (node.isValid()) {
    tvUnits->setCurrentIndex(node);
  } else {
    tvUnits->selectionModel()->clear();
  }
  tvUnits->setAutoScroll(autoScroll);
  quietTree_ = false;
}

void TFRM_Main::ShowNode(const QModelIndex& node) {
  if (!node.isValid()) return;
  if (node.parent().isValid()) tvUnits->expand(node.parent());
  tvUnits->doItemsLayout();
  tvUnits->scrollTo(node);
}

int TFRM_Main::TreeWidthForLabels() const {
  const QFontMetrics metrics(tvUnits->font());
  const TUnit* widest = nullptr;
  int widestText = 0;
  for (const auto& unit : *UnitList) {
    const int text = metrics.horizontalAdvance(ToQ(UnitLabel(*unit)));
    if (text > widestText) {
      widestText = text;
      widest = unit.get();
    }
  }
  if (widest == nullptr) return 0;
  // The node as the tree draws it (marker and margins), at its depth of two indentations, with
  // the frame and a vertical scroll bar beside it.
  const QModelIndex node = NodeOf(widest);
  const int drawn =
      node.isValid() ? tvUnits->sizeHintForIndex(node).width() : widestText + kStateImageSize;
  return drawn + 2 * tvUnits->indentation() + 2 * tvUnits->frameWidth() +
         tvUnits->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

void TFRM_Main::FillUnitTree() {
  const bool filtering = !UnitFilter->Filter().IsEmpty();
  const TTreeView view = KeepTreeView();
  quietTree_ = true;
  UnitTree->Reset(UnitList.get());
  quietTree_ = false;
  // A rebuild keeps what the user opened and where the tree was scrolled to; while the filter is
  // on, every race with a match is open.
  if (filtering) {
    tvUnits->expandToDepth(0);
  } else {
    RestoreTreeView(view);
  }

  // The old node of the selected unit is gone; its edits now mark its node in this tree, which
  // is highlighted as the one on display.
  SelectedNode = NodeOf(SelectedUnit);
  HighlightNode(SelectedNode);
  UpdateUnitCount();
}

// ---- Property grid ----

int TFRM_Main::GridRowCount() const {
  return Grid->RowCount() + 1;
}

int TFRM_Main::GridRow(int viewRow) const {
  return FieldFilter->mapToSource(FieldFilter->index(viewRow, 0)).row() + 1;
}

QString TFRM_Main::Cells(int ACol, int ARow) const {
  if (ARow == 0) return Grid->HeaderText(ACol);
  if (ARow < 1 || ARow >= GridRowCount()) return {};
  switch (ACol) {
    case 0:
      return Grid->CaptionText(ARow - 1);
    case 1:
      return Grid->Text(ARow - 1);
    case 2:
      return Grid->ShowGameValue() ? Grid->GameValue(ARow - 1) : QString();
    default:
      return {};
  }
}

const TLVUnit* TFRM_Main::Objects(int ACol, int ARow) const {
  if (ACol != 1 || ARow < 1) return nullptr;
  return Grid->Descriptor(ARow - 1);
}

int TFRM_Main::ColWidths(int ACol) const {
  if (ACol == 0) return sgUnits->verticalHeader()->minimumWidth();
  return sgUnits->columnWidth(ACol - 1);
}

QModelIndex TFRM_Main::CellIndex(int ARow) const {
  return FieldFilter->mapFromSource(Grid->index(ARow - 1, TUnitGridModel::kValueColumn));
}

void TFRM_Main::SetColumnWidths() {
  const QFontMetrics metrics(font());
  int widest = 0;
  for (int row = 0; row < Grid->RowCount(); ++row)
    widest = std::max(widest, metrics.horizontalAdvance(Grid->CaptionText(row)));
  const int natural = widest + kCaptionMargin;
  QHeaderView* captions = sgUnits->verticalHeader();
  const int scrollBar = sgUnits->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const int rowsHeight = captions->length();
  const int height =
      sgUnits->height() - 2 * sgUnits->frameWidth() - sgUnits->horizontalHeader()->height();
  int room = sgUnits->width() - 2 * sgUnits->frameWidth();
  if (rowsHeight > height) room -= scrollBar;
  captions->setFixedWidth(CaptionColumnWidth(natural, room, kMinValueColumnWidth));
  // The grid places its viewport and decides on its scroll bars from the captions' width only
  // when it lays itself out; without this a narrower caption column left the sideways scroll
  // bar hidden while the values needed it.
  sgUnits->doItemsLayout();
}

void TFRM_Main::FillGrid(TUnit* unit) {
  if (unit == nullptr) return;
  Grid->Fill(*Catalogue, unit);
  SetColumnWidths();
  // A caption whose text stays may still change its look (dimmed for a field that this unit
  // lacks), and Qt repaints a header only where its text changed.
  sgUnits->verticalHeader()->viewport()->update();
  RefreshCellEditor();
  UpdateResetActions();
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
  Grid->Clear();
}

void TFRM_Main::tvUnitsChange(const QModelIndex& Node) {
  TUnit* unit = NodeUnit(Node);
  if (unit == nullptr) return;
  CommitEdit();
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
  if (!cell.isValid()) return;  // hidden by the grid's filter
  sgUnits->setFocus();
  sgUnits->setCurrentIndex(cell);
  // The cell may have been current already, with its editor closed as the focus left the grid;
  // and the window may not be active again yet after the message.
  if (sgUnits->indexWidget(cell) == nullptr) sgUnits->edit(cell);
}

void TFRM_Main::StoreEditText(int ACol, int ARow, const QString& Value) {
  if (ACol != 1 || ARow < 1 || ARow >= GridRowCount() || IsRowDimmed(ARow)) return;
  Grid->SetText(ARow - 1, Value);
  Guard([&] { sgUnitsSetEditText(ACol, ARow, Value); });
}

void TFRM_Main::sgUnitsSetEditText(int ACol, int ARow, const QString& Value) {
  const TLVUnit* descriptor = Objects(ACol, ARow);
  if (descriptor == nullptr || SelectedUnit == nullptr) return;
  // The first change of a cell starts its edit, which keeps the value from before it.
  if (!pendingEdit_ || pendingEdit_->Unit != SelectedUnit ||
      pendingEdit_->FieldId != descriptor->Id) {
    CommitEdit();
    pendingEdit_ = TPendingEdit{SelectedUnit, descriptor->Id,
                                std::string(SelectedUnit->GetValue(descriptor->Id))};
  }
  SelectedUnit->SetValue(descriptor->Id, FromQ(Value));
  UpdateDocumentState();
  // The marker and the label follow the value as it is typed.
  UnitTree->UnitChanged(SelectedUnit);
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

QString TFRM_Main::CellHint(int ACol, int ARow) const {
  QStringList lines;
  const QString tip = CellToolTip(ACol, ARow);
  if (!tip.isEmpty()) lines.append(tip);
  // A modified value tells what the game has there.
  if (ACol == 1 && ARow >= 1 && CellColour(ACol, ARow) == TCellColour::Yellow) {
    lines.append(
        Grid->index(ARow - 1, TUnitGridModel::kValueColumn).data(Qt::ToolTipRole).toString());
  }
  return lines.join('\n');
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
  SelectedNode = QPersistentModelIndex();
  ClearGrid();
}

void TFRM_Main::Open1Click() {
  CommitEdit();
  if (!dialogs_->AskYesNo("Hey", "Opening Unit Data Will Replace Current Data, Continue?")) return;
  QString fileName;
  StartDialogAtLastFile(*Open);
  if (!dialogs_->Execute(*Open, fileName)) return;
  OpenFile(fileName);
}

void TFRM_Main::OpenFile(const QString& fileName) {
  CommitEdit();
  // The file is read and checked whole before anything changes: a file that cannot be read costs
  // no work.
  ReplaceWithUnitDataFile(*UnitList, FileNameOf(fileName));
  // Open replaces every unit: nothing from before it can be taken back. The history goes before
  // the units it refers to.
  UndoStack->clear();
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
  CommitEdit();
  QString fileName;
  StartDialogAtLastFile(*Save);
  if (!dialogs_->Execute(*Save, fileName)) return false;
  return Guard([&] {
    SaveUnitData(*UnitList, *Catalogue, FileNameOf(fileName));
    MarkClean(fileName);
  });
}

void TFRM_Main::CreateNewUnit1Click() {
  CommitEdit();
  if (SelectedUnit == nullptr) {
    dialogs_->ShowMessage("Please Select a Unit.");
    return;
  }
  // The first id that no unit uses is offered; the user may type another.
  QString id = ToQ(ProposeUnitId(*SelectedUnit, *UnitList));
  if (!dialogs_->InputQuery("Enter Unit ID:", "Enter Unit ID:", id) || id.isEmpty()) return;
  const std::string customId = FromQ(id);
  if (!IsValidUnitIdLength(customId)) {
    dialogs_->ShowMessage("Unit ID MUST be 4 characters in length.");
    return;
  }
  // Two units with one id make a map that the game reads wrongly.
  if (IsUnitIdUsed(*UnitList, customId) &&
      !dialogs_->AskYesNo(
          "Hey", ToQ(kestrin::Format("A unit with the id %s already exists. Create another one?",
                                     customId)))) {
    return;
  }
  const QString name = dialogs_->InputBox("Enter Unit Name:", "Enter Unit Name:", QString());
  if (name.isEmpty()) return;
  auto command = new TCreateUnitCommand(*this, *UnitList,
                                        CreateCustomUnit(*SelectedUnit, customId, FromQ(name)));
  TUnit& created = command->Unit();
  Push(command);
  dialogs_->ShowMessage("Custom Unit Created!");
  ShowNode(NodeOf(&created));
}

void TFRM_Main::DeleteSelectedUnit1Click() {
  CommitEdit();
  if (SelectedUnit == nullptr || !SelectedUnit->IsCustom) return;
  // A unit that is no longer in the list has nothing left to delete: no question, no error.
  if (UnitList->IndexOf(SelectedUnit) < 0) return;
  if (!dialogs_->AskYesNo("Hey", "Are You Sure?")) return;
  Push(new TDeleteUnitCommand(*this, *UnitList, *SelectedUnit));
}
