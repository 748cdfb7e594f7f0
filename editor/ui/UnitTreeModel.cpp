#include "UnitTreeModel.h"

#include "Texts.h"

TUnitTreeModel::TUnitTreeModel(const TImageList& images, QObject* parent)
    : QAbstractItemModel(parent), images_(images) {}

void TUnitTreeModel::Reset(const TUnitList* units) {
  beginResetModel();
  for (auto& race : children_) race.clear();
  rowOf_.clear();
  rowsKnown_ = false;
  if (units != nullptr) {
    for (const auto& unit : *units)
      if (unit) children_[static_cast<std::size_t>(RaceNodeOf(unit->Race))].push_back(unit.get());
  }
  endResetModel();
}

QModelIndex TUnitTreeModel::RaceIndex(TRaceNode race) const {
  return createIndex(static_cast<int>(race), 0, nullptr);
}

QModelIndex TUnitTreeModel::IndexOf(const TUnit* unit) const {
  if (unit == nullptr) return {};
  if (!rowsKnown_) {
    for (const auto& race : children_)
      for (std::size_t row = 0; row < race.size(); ++row)
        rowOf_.emplace(race[row], static_cast<int>(row));
    rowsKnown_ = true;
  }
  const auto found = rowOf_.find(unit);
  if (found == rowOf_.end()) return {};
  return createIndex(found->second, 0, const_cast<TUnit*>(unit));
}

void TUnitTreeModel::UnitChanged(const TUnit* unit) {
  const QModelIndex node = IndexOf(unit);
  if (node.isValid()) emit dataChanged(node, node);
}

TUnit* TUnitTreeModel::UnitOf(const QModelIndex& index) {
  return static_cast<TUnit*>(index.data(kUnitRole).value<void*>());
}

int TUnitTreeModel::StateIndexOf(const QModelIndex& index) {
  return index.data(kStateIndexRole).toInt();
}

QModelIndex TUnitTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  if (!parent.isValid()) return row < kRaceNodeCount ? createIndex(row, 0, nullptr) : QModelIndex();
  if (parent.internalPointer() != nullptr) return {};  // units have no children
  const auto& race = children_[static_cast<std::size_t>(parent.row())];
  if (static_cast<std::size_t>(row) >= race.size()) return {};
  return createIndex(row, 0, race[static_cast<std::size_t>(row)]);
}

QModelIndex TUnitTreeModel::parent(const QModelIndex& child) const {
  const auto* unit = static_cast<const TUnit*>(child.internalPointer());
  if (!child.isValid() || unit == nullptr) return {};
  // A unit's race never changes after loading, so its node stays under the race it was put in.
  return RaceIndex(RaceNodeOf(unit->Race));
}

int TUnitTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return kRaceNodeCount;
  if (parent.column() != 0 || parent.internalPointer() != nullptr) return 0;
  return static_cast<int>(children_[static_cast<std::size_t>(parent.row())].size());
}

int TUnitTreeModel::columnCount(const QModelIndex&) const {
  return 1;
}

bool TUnitTreeModel::hasChildren(const QModelIndex& parent) const {
  return rowCount(parent) > 0;
}

QVariant TUnitTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const auto* unit = static_cast<const TUnit*>(index.internalPointer());
  const int stateIndex = unit != nullptr && unit->IsModified() ? 1 : 0;
  switch (role) {
    case Qt::DisplayRole:
      return unit == nullptr ? QString(RaceNodeCaption(static_cast<TRaceNode>(index.row())))
                             : ToQ(UnitLabel(*unit));
    case Qt::DecorationRole:
      return images_.Icon(stateIndex);
    case kUnitRole:
      return QVariant::fromValue(const_cast<void*>(static_cast<const void*>(unit)));
    case kStateIndexRole:
      return stateIndex;
    default:
      return {};
  }
}

Qt::ItemFlags TUnitTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---- filter ----

TUnitFilterModel::TUnitFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {
  setRecursiveFilteringEnabled(true);
}

void TUnitFilterModel::SetFilterText(const std::string& text) {
  if (text == filter_.Text()) return;
  filter_ = TUnitFilter(text);
  // A layout change, not QSortFilterProxyModel::invalidateFilter: that removes and inserts each
  // run of rows that changes, one signal and one pass over the race's rows per run, which for a
  // filter over tens of thousands of scattered units takes seconds.
  invalidate();
}

int TUnitFilterModel::MatchCount() const {
  int count = 0;
  for (int race = 0; race < rowCount(); ++race) count += rowCount(index(race, 0));
  return count;
}

bool TUnitFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (filter_.IsEmpty()) return true;
  // A race node passes through the recursive filtering, when one of its units does.
  if (!sourceParent.isValid()) return false;
  const QModelIndex node = sourceModel()->index(sourceRow, 0, sourceParent);
  const auto* unit = static_cast<const TUnit*>(node.internalPointer());
  return unit != nullptr && filter_.Matches(*unit);
}
