// The unit tree as an item model: five race nodes and, under each, the units of the unit list
// that the race takes, in list order. Labels and markers are read from the units when a view
// asks for the rows on screen, so a reset costs sorting the units into races, not an item per
// unit, and a label or marker is never stale.
#pragma once

#include <QAbstractItemModel>
#include <QSortFilterProxyModel>
#include <array>
#include <vector>

#include "EditorRules.h"
#include "ImageList.h"
#include "Tunit.h"
#include "UnitSearch.h"

class TUnitTreeModel : public QAbstractItemModel {
 public:
  // The unit a node shows, as a void*: null for a race node.
  static constexpr int kUnitRole = Qt::UserRole;
  // The node's state image index: 1 for a modified unit, 0 otherwise.
  static constexpr int kStateIndexRole = Qt::UserRole + 1;

  explicit TUnitTreeModel(const TImageList& images, QObject* parent = nullptr);

  // Lists the units of units anew; null gives the five races without units. The model keeps
  // pointers to the units, so the list must outlive it or be replaced before units leave it.
  void Reset(const TUnitList* units);

  QModelIndex RaceIndex(TRaceNode race) const;
  // The node of unit, or an invalid index when the tree does not list it.
  QModelIndex IndexOf(const TUnit* unit) const;
  // Tells the views that unit's label or marker may have changed.
  void UnitChanged(const TUnit* unit);

  // Through this model or any proxy in front of it.
  static TUnit* UnitOf(const QModelIndex& index);
  static int StateIndexOf(const QModelIndex& index);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  const TImageList& images_;
  std::array<std::vector<TUnit*>, kRaceNodeCount> children_;
};

// The tree's filter, in front of a TUnitTreeModel: only the units that a TUnitFilter finds,
// under the races that have any. With an empty filter everything passes, the races without units
// included.
class TUnitFilterModel : public QSortFilterProxyModel {
 public:
  explicit TUnitFilterModel(QObject* parent = nullptr);

  void setSourceModel(QAbstractItemModel* source) override;
  void SetFilterText(const std::string& text);
  const TUnitFilter& Filter() const { return filter_; }
  // The number of units that pass, over every race.
  int MatchCount() const;
  // Takes what the filter searches from every unit now, as the first filter would: called when
  // the filter box gets the focus, so that the first keystroke finds it ready.
  void TakeTexts() const;

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  // What the filter searches in each unit of a race, in row order: every label, and the base id
  // of every custom unit, end to end in one block. Reading a unit's name costs a few cache misses
  // of its own, which over tens of thousands of units is most of a keystroke; the texts are taken
  // once, at the first filter after the tree changed, and every further keystroke reads them
  // from this block.
  struct TRaceTexts {
    bool Taken = false;
    std::string Bytes;
    std::vector<uint32_t> Ends;  // per row: where its label ends, then where its base id ends
  };

  const TRaceTexts& TextsOf(const QModelIndex& race) const;
  void ForgetTexts();

  TUnitFilter filter_;
  mutable std::array<TRaceTexts, kRaceNodeCount> texts_;
};
