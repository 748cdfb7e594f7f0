/*
 * Holds the rows that the property grid shows for one unit: one per catalogue field, with its
 * caption and the unit's value as text. Model column 0 is the value and column 1, only while game
 * values are shown, the game value. The captions are vertical headers, so model columns sit one
 * below the grid's own column numbers. TFieldFilterModel sits in front and hides the rows whose
 * caption and id miss the filter text.
 */
#include "UnitGridModel.h"

#include <QBrush>

#include "Texts.h"

namespace {

constexpr const char* kHeaders[] = {"Property", "Value", "Game Value"};

}  // namespace

// rows_(1) gives one default row before the first Fill; HeaderText stays empty until filled_ is
// set.
TUnitGridModel::TUnitGridModel(QObject* parent) : QAbstractTableModel(parent), rows_(1) {}

// True only when the rows match the catalogue item for item in count, id, type name and caption.
// Fill then keeps the rows and refreshes only the texts, so no model reset drops the view's
// current index.
bool TUnitGridModel::ShowsFieldsOf(const TMetaData& catalogue) const {
  if (rows_.size() != catalogue.Items.size()) return false;
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    const TRow& cells = rows_[row];
    const TMeta& field = catalogue.Items[row];
    if (!cells.HasField || cells.Descriptor.Id != field.Id ||
        cells.Descriptor.TypeName != field.TypeName || cells.Caption != field.Caption)
      return false;
  }
  return true;
}

void TUnitGridModel::Fill(const TMetaData& catalogue, const TUnit* unit) {
  // The first Fill always resets, since filled_ is still unset; a null unit leaves every text
  // empty.
  const bool sameRows = filled_ && ShowsFieldsOf(catalogue);
  if (!sameRows) {
    beginResetModel();
    rows_.clear();
    rows_.reserve(catalogue.Items.size());
    for (const TMeta& field : catalogue.Items)
      rows_.push_back(TRow{true, TLVUnit{field.Id, field.TypeName}, field.Caption, QString()});
  }
  for (TRow& cells : rows_)
    cells.Text = unit != nullptr ? ToQ(unit->GetValue(cells.Descriptor.Id)) : QString();
  unit_ = unit;
  filled_ = true;
  // Kept rows report one change over all rows instead of a reset; kept rows that are empty report
  // nothing.
  if (!sameRows)
    endResetModel();
  else if (!rows_.empty())
    EmitRowsChanged(0, RowCount() - 1);
}

void TUnitGridModel::Clear() {
  beginResetModel();
  rows_.clear();
  unit_ = nullptr;
  endResetModel();
}

// Returns -1 when no row shows the field; the first matching row wins.
int TUnitGridModel::RowOf(std::string_view fieldId) const {
  for (std::size_t row = 0; row < rows_.size(); ++row)
    if (rows_[row].HasField && rows_[row].Descriptor.Id == fieldId) return static_cast<int>(row);
  return -1;
}

const TLVUnit* TUnitGridModel::Descriptor(int row) const {
  if (row < 0 || row >= RowCount() || !rows_[static_cast<std::size_t>(row)].HasField)
    return nullptr;
  return &rows_[static_cast<std::size_t>(row)].Descriptor;
}

// Unlike the other accessors, this throws std::out_of_range for a row outside the grid rather than
// returning something empty.
const std::string& TUnitGridModel::Caption(int row) const {
  return rows_.at(static_cast<std::size_t>(row)).Caption;
}

QString TUnitGridModel::CaptionText(int row) const {
  if (row < 0 || row >= RowCount()) return {};
  const TRow& cells = rows_[static_cast<std::size_t>(row)];
  // With ids shown, a field captioned "Speed" with id "spd" reads "Speed (spd)".
  if (!showFieldIds_ || !cells.HasField) return ToQ(cells.Caption);
  return ToQ(cells.Caption + " (" + cells.Descriptor.Id + ")");
}

QString TUnitGridModel::Text(int row) const {
  if (row < 0 || row >= RowCount()) return {};
  return rows_[static_cast<std::size_t>(row)].Text;
}

// Changes only the shown text, not the unit; the row is reported as changed so the views repaint
// it.
void TUnitGridModel::SetText(int row, const QString& text) {
  if (row < 0 || row >= RowCount()) return;
  rows_[static_cast<std::size_t>(row)].Text = text;
  EmitRowsChanged(row, row);
}

QString TUnitGridModel::GameValue(int row) const {
  const TLVUnit* descriptor = Descriptor(row);
  if (descriptor == nullptr || unit_ == nullptr) return {};
  return ToQ(unit_->GetStandardValue(descriptor->Id));
}

QString TUnitGridModel::HeaderText(int gridColumn) const {
  // gridColumn is in grid coordinates, 0 to 2.
  if (!filled_ || gridColumn < 0 || gridColumn > 2) return {};
  return kHeaders[gridColumn];
}

bool TUnitGridModel::IsDimmed(int row) const {
  const TLVUnit* descriptor = Descriptor(row);
  return descriptor != nullptr && unit_ != nullptr && !IsFieldEditable(*unit_, descriptor->Id);
}

TCellColour TUnitGridModel::Colour(int row) const {
  const TLVUnit* descriptor = Descriptor(row);
  // Row plus one because grid row 0 is the header row: model row 0 is grid row 1, the value column
  // grid column 1.
  return ChooseCellColour(1, row + 1, descriptor, FromQ(Text(row)), unit_);
}

// An empty fieldId rereads every row and sends one change for all of them; otherwise only the
// matching rows are reread, each with its own change. Nothing happens without a unit.
void TUnitGridModel::Reload(const std::string& fieldId) {
  if (unit_ == nullptr) return;
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    TRow& cells = rows_[row];
    if (!cells.HasField || (!fieldId.empty() && cells.Descriptor.Id != fieldId)) continue;
    cells.Text = ToQ(unit_->GetValue(cells.Descriptor.Id));
    if (!fieldId.empty()) EmitRowsChanged(static_cast<int>(row), static_cast<int>(row));
  }
  if (fieldId.empty() && !rows_.empty()) EmitRowsChanged(0, RowCount() - 1);
}

void TUnitGridModel::EmitRowsChanged(int first, int last) {
  emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

void TUnitGridModel::SetShowFieldIds(bool show) {
  if (show == showFieldIds_) return;
  showFieldIds_ = show;
  // The captions are vertical headers, so the new id suffixes go out as a header change.
  if (!rows_.empty()) emit headerDataChanged(Qt::Vertical, 0, RowCount() - 1);
}

void TUnitGridModel::SetShowGameValue(bool show) {
  if (show == showGameValue_) return;
  // The flag flips between begin and end, so columnCount grows or shrinks exactly where Qt
  // expects.
  if (show) {
    beginInsertColumns({}, kGameValueColumn, kGameValueColumn);
    showGameValue_ = true;
    endInsertColumns();
  } else {
    beginRemoveColumns({}, kGameValueColumn, kGameValueColumn);
    showGameValue_ = false;
    endRemoveColumns();
  }
}

int TUnitGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : RowCount();
}

int TUnitGridModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return showGameValue_ ? 2 : 1;
}

QVariant TUnitGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= RowCount()) return {};
  const int row = index.row();
  const bool value = index.column() == kValueColumn;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      // Any column other than the value column is the game value column.
      return value ? Text(row) : GameValue(row);
    case Qt::ToolTipRole:
      if (!value) return {};
      if (IsDimmed(row)) return QString(kNoSuchFieldTip);
      // A yellow cell tells what the game has there.
      if (Colour(row) == TCellColour::Yellow) return "Game Value: " + GameValue(row);
      return {};
    case Qt::BackgroundRole:
      if (!value) return {};
      switch (Colour(row)) {
        case TCellColour::Red:
          return QBrush(Qt::red);
        case TCellColour::Yellow:
          return QBrush(Qt::yellow);
        default:
          return {};
      }
    case kColourRole:
      // Game value cells always report the window colour; only value cells are coloured.
      return static_cast<int>(value ? Colour(row) : TCellColour::Window);
    default:
      return {};
  }
}

QVariant TUnitGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return CaptionText(section);
  if (section < 0 || section >= columnCount()) return {};
  // Section 0 maps to grid column 1, "Value", and section 1 to "Game Value"; "Property" never
  // appears as a column header.
  return HeaderText(section + 1);
}

Qt::ItemFlags TUnitGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  const Qt::ItemFlags shown = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // A field that the unit lacks takes no typing: it would go nowhere.
  if (index.column() != kValueColumn || IsDimmed(index.row())) return shown;
  return shown | Qt::ItemIsEditable;
}

// ---- filter ----

TFieldFilterModel::TFieldFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {}

void TFieldFilterModel::SetFilterText(const std::string& text) {
  // The same text again keeps the filter as it is and spares a new pass over the rows.
  if (text == filter_.Text()) return;
  filter_ = TTextFilter(text);
  invalidateFilter();
}

bool TFieldFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  // With a filter set, rows that carry no field are hidden; the source model must be a
  // TUnitGridModel for the cast to hold.
  if (filter_.IsEmpty()) return true;
  const auto* grid = static_cast<const TUnitGridModel*>(sourceModel());
  const TLVUnit* descriptor = grid->Descriptor(sourceRow);
  return descriptor != nullptr && FieldMatches(grid->Caption(sourceRow), descriptor->Id, filter_);
}
