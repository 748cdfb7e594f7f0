#include "UnitTreeModel.h"

#include <algorithm>

#include "Texts.h"

TUnitTreeModel::TUnitTreeModel(const TImageList& images, QObject* parent)
    : QAbstractItemModel(parent), images_(images) {}

void TUnitTreeModel::Reset(const TUnitList* units) {
  beginResetModel();
  for (auto& race : children_) race.clear();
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
  // The window asks for a node a few times per command, and the tree is rebuilt after every
  // Open, Create and Delete: going through the pointers of one race costs microseconds, where an
  // index of every unit's row would cost each rebuild milliseconds at 50,000 units.
  const auto& race = children_[static_cast<std::size_t>(RaceNodeOf(unit->Race))];
  const auto found = std::find(race.begin(), race.end(), unit);
  if (found == race.end()) return {};
  return createIndex(static_cast<int>(found - race.begin()), 0, const_cast<TUnit*>(unit));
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
  // A unit renamed while a filter is on stays in view until the filter changes: a node that
  // vanished as the user types its new name would take the tree's highlight with it.
  setDynamicSortFilter(false);
}

void TUnitFilterModel::setSourceModel(QAbstractItemModel* source) {
  if (sourceModel() != nullptr) disconnect(sourceModel(), nullptr, this, nullptr);
  ForgetTexts();
  // Connected before the proxy's own handlers, so that they never read texts the change made
  // stale.
  if (source != nullptr) {
    connect(source, &QAbstractItemModel::modelReset, this, [this] { ForgetTexts(); });
    connect(source, &QAbstractItemModel::layoutChanged, this, [this] { ForgetTexts(); });
    connect(source, &QAbstractItemModel::rowsInserted, this, [this] { ForgetTexts(); });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this] { ForgetTexts(); });
    // A unit's label changes as its name is typed: only its race's texts are taken again.
    connect(source, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& first) {
      const QModelIndex race = first.parent();
      if (race.isValid() && race.row() < kRaceNodeCount)
        texts_[static_cast<std::size_t>(race.row())] = TRaceTexts();
      else
        ForgetTexts();
    });
  }
  QSortFilterProxyModel::setSourceModel(source);
}

void TUnitFilterModel::SetFilterText(const std::string& text) {
  if (text == filter_.Text()) return;
  filter_ = TUnitFilter(text);
  // A layout change, not QSortFilterProxyModel::invalidateFilter: that removes and inserts each
  // run of rows that changes, a signal and an update of the race's row map per run, which grows
  // faster than the units (the first letter typed at 50,000 units took 54 ms that way, 6 ms so).
  invalidate();
}

int TUnitFilterModel::MatchCount() const {
  int count = 0;
  for (int race = 0; race < rowCount(); ++race) count += rowCount(index(race, 0));
  return count;
}

void TUnitFilterModel::TakeTexts() const {
  if (sourceModel() == nullptr) return;
  for (int race = 0; race < sourceModel()->rowCount(); ++race)
    TextsOf(sourceModel()->index(race, 0));
}

void TUnitFilterModel::ForgetTexts() {
  for (TRaceTexts& race : texts_) race = TRaceTexts();
}

const TUnitFilterModel::TRaceTexts& TUnitFilterModel::TextsOf(const QModelIndex& race) const {
  TRaceTexts& texts = texts_[static_cast<std::size_t>(race.row())];
  if (texts.Taken) return texts;
  const QAbstractItemModel& source = *sourceModel();
  const int rows = source.rowCount(race);
  texts.Ends.reserve(2 * static_cast<std::size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    const auto* unit = static_cast<const TUnit*>(source.index(row, 0, race).internalPointer());
    AppendUnitLabel(texts.Bytes, *unit);
    texts.Ends.push_back(static_cast<uint32_t>(texts.Bytes.size()));
    texts.Bytes += BaseOfCustom(*unit);
    texts.Ends.push_back(static_cast<uint32_t>(texts.Bytes.size()));
  }
  texts.Taken = true;
  return texts;
}

bool TUnitFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (filter_.IsEmpty()) return true;
  // A race node passes through the recursive filtering, when one of its units does.
  if (!sourceParent.isValid()) return false;
  const TRaceTexts& texts = TextsOf(sourceParent);
  const auto row = static_cast<std::size_t>(sourceRow);
  if (2 * row + 1 >= texts.Ends.size()) return false;
  const std::string_view bytes = texts.Bytes;
  const uint32_t start = row == 0 ? 0 : texts.Ends[2 * row - 1];
  const uint32_t labelEnd = texts.Ends[2 * row];
  const uint32_t baseEnd = texts.Ends[2 * row + 1];
  return filter_.Matches(bytes.substr(start, labelEnd - start),
                         bytes.substr(labelEnd, baseEnd - labelEnd));
}
