#include "UnitGridModel.h"

#include <QBrush>
#include <QColor>

#include "Texts.h"

namespace {

constexpr const char* kHeaders[] = {"Property", "Value", "Game Value"};

}  // namespace

TUnitGridModel::TUnitGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void TUnitGridModel::Fill(const TMetaData& catalogue, const TUnit* unit) {
  beginResetModel();
  rows_.clear();
  rows_.reserve(catalogue.Items.size());
  for (const TMeta& field : catalogue.Items) {
    rows_.push_back(TRow{TLVUnit{field.Id, field.TypeName}, field.Caption,
                         unit != nullptr ? ToQ(unit->GetValue(field.Id)) : QString()});
  }
  unit_ = unit;
  endResetModel();
}

void TUnitGridModel::Clear() {
  beginResetModel();
  rows_.clear();
  unit_ = nullptr;
  endResetModel();
}

void TUnitGridModel::SetUnit(const TUnit* unit) {
  if (unit == unit_) return;
  unit_ = unit;
  if (!rows_.empty()) emit dataChanged(index(0, 0), index(FieldCount() - 1, columnCount() - 1));
}

int TUnitGridModel::RowOf(std::string_view fieldId) const {
  for (std::size_t row = 0; row < rows_.size(); ++row)
    if (rows_[row].Descriptor.Id == fieldId) return static_cast<int>(row);
  return -1;
}

const TLVUnit* TUnitGridModel::Descriptor(int row) const {
  if (row < 0 || row >= FieldCount()) return nullptr;
  return &rows_[static_cast<std::size_t>(row)].Descriptor;
}

const std::string& TUnitGridModel::Caption(int row) const {
  return rows_.at(static_cast<std::size_t>(row)).Caption;
}

QString TUnitGridModel::Text(int row) const {
  if (row < 0 || row >= FieldCount()) return {};
  return rows_[static_cast<std::size_t>(row)].Text;
}

void TUnitGridModel::SetText(int row, const QString& text) {
  if (row < 0 || row >= FieldCount()) return;
  rows_[static_cast<std::size_t>(row)].Text = text;
  EmitRowChanged(row);
}

void TUnitGridModel::Reload(const std::string& fieldId) {
  if (unit_ == nullptr) return;
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    TRow& cells = rows_[row];
    if (!fieldId.empty() && cells.Descriptor.Id != fieldId) continue;
    cells.Text = ToQ(unit_->GetValue(cells.Descriptor.Id));
    EmitRowChanged(static_cast<int>(row));
  }
}

void TUnitGridModel::EmitRowChanged(int row) {
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TUnitGridModel::SetShowFieldIds(bool show) {
  if (show == showFieldIds_) return;
  showFieldIds_ = show;
  if (!rows_.empty()) emit dataChanged(index(0, 0), index(FieldCount() - 1, 0));
}

void TUnitGridModel::SetShowGameValue(bool show) {
  if (show == showGameValue_) return;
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

QString TUnitGridModel::CaptionText(int row) const {
  const TRow& cells = rows_.at(static_cast<std::size_t>(row));
  if (!showFieldIds_) return ToQ(cells.Caption);
  return ToQ(cells.Caption + " (" + cells.Descriptor.Id + ")");
}

TCellColour TUnitGridModel::Colour(int column, int row) const {
  if (row < 0 || row >= FieldCount()) return TCellColour::Window;
  const TRow& cells = rows_[static_cast<std::size_t>(row)];
  if (column != kValueColumn) return ChooseCellColour(column, row + 1, nullptr, {}, unit_);
  return ChooseCellColour(column, row + 1, &cells.Descriptor, FromQ(cells.Text), unit_);
}

int TUnitGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : FieldCount();
}

int TUnitGridModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return showGameValue_ ? 3 : 2;
}

QVariant TUnitGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= FieldCount()) return {};
  const int row = index.row();
  const TRow& cells = rows_[static_cast<std::size_t>(row)];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      switch (index.column()) {
        case kCaptionColumn:
          return CaptionText(row);
        case kValueColumn:
          return cells.Text;
        default:
          return unit_ != nullptr ? ToQ(unit_->GetStandardValue(cells.Descriptor.Id)) : QString();
      }
    case Qt::ToolTipRole:
      // A yellow cell tells what the game has there.
      if (index.column() == kValueColumn && Colour(kValueColumn, row) == TCellColour::Yellow)
        return "Game Value: " + ToQ(unit_->GetStandardValue(cells.Descriptor.Id));
      return {};
    case Qt::BackgroundRole:
      switch (Colour(index.column(), row)) {
        case TCellColour::Red:
          return QBrush(Qt::red);
        case TCellColour::Yellow:
          return QBrush(Qt::yellow);
        default:
          return {};
      }
    case kColourRole:
      return static_cast<int>(Colour(index.column(), row));
    default:
      return {};
  }
}

QVariant TUnitGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section < 0 || section >= columnCount()) return {};
  return QString(kHeaders[section]);
}

Qt::ItemFlags TUnitGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  switch (index.column()) {
    case kCaptionColumn:
      return Qt::ItemIsEnabled;
    case kValueColumn:
      return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    default:
      return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  }
}

// ---- filter ----

TFieldFilterModel::TFieldFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {}

void TFieldFilterModel::SetFilterText(const std::string& text) {
  if (text == filter_.Text()) return;
  filter_ = TTextFilter(text);
  invalidateFilter();
}

bool TFieldFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  const auto* grid = static_cast<const TUnitGridModel*>(sourceModel());
  const TLVUnit* descriptor = grid->Descriptor(sourceRow);
  return descriptor != nullptr && FieldMatches(grid->Caption(sourceRow), descriptor->Id, filter_);
}
