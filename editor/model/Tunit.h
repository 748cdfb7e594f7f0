// The unit model: units with a current and a standard value per field, and the unit list.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FirstIndex.h"
#include "UnitProperties.h"

// One unit. Lookups by id take the first property with that id, as the game data's
// first-value-wins rule needs; they go through an index, not a scan.
class TUnit {
 public:
  TUnit() = default;
  virtual ~TUnit() = default;
  TUnit(const TUnit&) = delete;
  TUnit& operator=(const TUnit&) = delete;

  // The unit's own properties, in the order they were added.
  TPropertyList Properties;
  std::string BaseId;    // a standard unit's own id; a custom unit's standard base
  std::string CustomId;  // a custom unit's own id; empty for standard units
  bool IsCustom = false;
  std::string Race;

  // Appends a property with Value = StandardValue = value, without looking for an existing one.
  void AddProperty(std::string_view id, std::string_view value) { Properties.Add(id, value); }
  // The first property with id. Like every text the unit gives, its views are valid until the
  // unit next changes.
  std::optional<TUnitProperty> FindProperty(std::string_view id) const;
  // The first property's Value or StandardValue; the text "0" when there is none.
  std::string_view GetValue(std::string_view id) const;
  std::string_view GetStandardValue(std::string_view id) const;
  // Sets the first property's Value; does nothing when there is none.
  void SetValue(std::string_view id, std::string_view value);
  bool IsPropertyModified(std::string_view id) const;
  // Any property, duplicates and ids outside the catalogue included, differs from its standard.
  bool IsModified() const { return Properties.AnyModified(); }
  void Reset() { Properties.ResetAll(); }

  // The id the tree shows: CustomId for a custom unit, BaseId otherwise.
  const std::string& OwnId() const { return IsCustom ? CustomId : BaseId; }
};

// The unit list: every standard unit in load order, then every custom unit in the order it was
// appended. The list owns its units, but a unit deleted from it stays valid until
// ReleaseRemoved, because the tree and the selection may still refer to it.
class TUnitList {
 public:
  TUnitList() = default;
  ~TUnitList() = default;
  TUnitList(const TUnitList&) = delete;
  TUnitList& operator=(const TUnitList&) = delete;

  // Room for count units, so that adding them moves nothing.
  void Reserve(std::size_t count);
  // The unit's BaseId must be set before it is added: FindUnit indexes it here.
  int Add(std::unique_ptr<TUnit> unit);
  int Count() const { return static_cast<int>(units_.size()); }
  // Raises EListError outside 0 .. Count() - 1.
  TUnit* Items(int index) const;
  // Compared by identity; -1 when the unit is not in the list.
  int IndexOf(const TUnit* unit) const;
  // Raises EListError outside 0 .. Count() - 1; the removed unit stays valid (see above).
  void Delete(int index);
  // Takes the unit at index out of the list and hands it to the caller, who may put it back
  // with Insert. Raises EListError outside 0 .. Count() - 1 and then changes nothing.
  std::unique_ptr<TUnit> Extract(int index);
  // Puts unit at index (0 .. Count()), the later units moving up by one; FindUnit finds it when
  // it now comes first among the units of its BaseId. Raises EListError outside that range. unit
  // is taken only once room has been made: after an error it is still the caller's.
  void Insert(int index, std::unique_ptr<TUnit>&& unit);
  // Destroys the units deleted so far. Call only when nothing refers to them any more.
  void ReleaseRemoved();

  // The first unit in list order whose BaseId equals id exactly, or null. Never looks at CustomId.
  TUnit* FindUnit(std::string_view id) const;

  auto begin() const { return units_.begin(); }
  auto end() const { return units_.end(); }

 private:
  std::vector<std::unique_ptr<TUnit>> units_;
  std::vector<std::unique_ptr<TUnit>> removed_;
  // BaseId -> the first unit in list order with it. Loading a large game asks for a unit by id
  // once per txt section and slk row, with ids that the game data chooses.
  kestrin::TFirstIndex<TUnit*> firstByBaseId_;
};
