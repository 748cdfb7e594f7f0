// The property grid as a table model: one row per catalogue field with its caption and the text
// of its value cell, and on demand a column with the field's game value. Like the cells of a
// string grid, a value cell keeps the text it was given (by a fill or by typing) until the next
// fill, also where the unit does not take it; colours, editability and tooltips come from the
// model's rules for that text and the unit shown.
#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QString>
#include <string>
#include <vector>

#include "EditorRules.h"
#include "MetaData.h"
#include "Tunit.h"
#include "UnitSearch.h"

class TUnitGridModel : public QAbstractTableModel {
 public:
  enum TColumn { kCaptionColumn = 0, kValueColumn = 1, kGameValueColumn = 2 };
  // The cell's TCellColour, as an int.
  static constexpr int kColourRole = Qt::UserRole;

  explicit TUnitGridModel(QObject* parent = nullptr);

  // One row per field of catalogue, with unit's current values. unit may be null: the rows then
  // show the captions with empty values.
  void Fill(const TMetaData& catalogue, const TUnit* unit);
  // No rows at all.
  void Clear();
  // The unit that colours and game values are taken from; null keeps the rows as they are but
  // draws no cell yellow, as after Open.
  void SetUnit(const TUnit* unit);
  const TUnit* Unit() const { return unit_; }

  int FieldCount() const { return static_cast<int>(rows_.size()); }
  // Row of the field with id, or -1.
  int RowOf(std::string_view fieldId) const;
  const TLVUnit* Descriptor(int row) const;
  const std::string& Caption(int row) const;
  QString Text(int row) const;
  // Stores text as the value cell's text, as the in-place editor does on every change.
  void SetText(int row, const QString& text);
  // Reads the value cells of fieldId (or of every field, when it is empty) from the unit again,
  // after an undo or a reset has changed the unit behind the grid.
  void Reload(const std::string& fieldId = {});

  // "Show field ids": the caption column reads "Stats - Hit Points (uhpm)".
  void SetShowFieldIds(bool show);
  bool ShowFieldIds() const { return showFieldIds_; }
  // The third column "Game Value".
  void SetShowGameValue(bool show);
  bool ShowGameValue() const { return showGameValue_; }

  QString CaptionText(int row) const;
  TCellColour Colour(int column, int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  struct TRow {
    TLVUnit Descriptor;
    std::string Caption;
    QString Text;
  };

  void EmitRowChanged(int row);

  std::vector<TRow> rows_;
  const TUnit* unit_ = nullptr;
  bool showFieldIds_ = false;
  bool showGameValue_ = false;
};

// The grid's filter: only the rows whose caption or field id contain the text, letter case
// ignored.
class TFieldFilterModel : public QSortFilterProxyModel {
 public:
  explicit TFieldFilterModel(QObject* parent = nullptr);

  void SetFilterText(const std::string& text);
  const TTextFilter& Filter() const { return filter_; }

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  TTextFilter filter_;
};
