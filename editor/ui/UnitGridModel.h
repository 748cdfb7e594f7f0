// The property grid as a table model: one row per catalogue field, its caption as the row's
// header, the text of its value cell and, on demand, a column with the field's game value. Like
// the cells of a string grid, a value cell keeps the text it was given (by a fill or by typing)
// until the next fill; colours, editability and tooltips come from the model's rules for that
// text and the unit shown.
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
  enum TColumn { kValueColumn = 0, kGameValueColumn = 1 };
  // The value cell's TCellColour, as an int.
  static constexpr int kColourRole = Qt::UserRole;

  // A new grid has one empty row, which shows no field, and empty headers until the first fill.
  explicit TUnitGridModel(QObject* parent = nullptr);

  // One row per field of catalogue, with unit's current values. A fill for the rows already
  // shown only changes the texts, so that the view keeps its place and its open editor.
  void Fill(const TMetaData& catalogue, const TUnit* unit);
  // No rows at all; the headers stay.
  void Clear();
  const TUnit* Unit() const { return unit_; }

  int RowCount() const { return static_cast<int>(rows_.size()); }
  // Row of the field with id, or -1.
  int RowOf(std::string_view fieldId) const;
  // The field of a row, or null for the row of a new grid.
  const TLVUnit* Descriptor(int row) const;
  const std::string& Caption(int row) const;
  // The caption as the grid shows it, with the field id after it while ids are shown.
  QString CaptionText(int row) const;
  QString Text(int row) const;
  // Stores text as the value cell's text, as the in-place editor does on every change.
  void SetText(int row, const QString& text);
  // The game value of the row's field for the unit shown (the text "0" for a field it lacks);
  // empty without a unit.
  QString GameValue(int row) const;
  // "Property", "Value" and "Game Value" over the captions, values and game values, once the
  // grid has been filled.
  QString HeaderText(int gridColumn) const;
  // Whether the unit shown lacks the row's field: the row is dimmed and takes no edit.
  bool IsDimmed(int row) const;
  TCellColour Colour(int row) const;
  // Reads the value cells of fieldId (or of every field, when it is empty) from the unit again,
  // after an undo or a reset has changed the unit behind the grid.
  void Reload(const std::string& fieldId = {});

  // "Show field ids": captions read "Stats - Hit Points (uhpm)".
  void SetShowFieldIds(bool show);
  bool ShowFieldIds() const { return showFieldIds_; }
  // The column "Game Value".
  void SetShowGameValue(bool show);
  bool ShowGameValue() const { return showGameValue_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  struct TRow {
    bool HasField = false;
    TLVUnit Descriptor;
    std::string Caption;
    QString Text;
  };

  bool ShowsFieldsOf(const TMetaData& catalogue) const;
  void EmitRowsChanged(int first, int last);

  std::vector<TRow> rows_;
  const TUnit* unit_ = nullptr;
  bool filled_ = false;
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
