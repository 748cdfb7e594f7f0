// Finding units and fields by a piece of text, as the filter boxes of the editor ask for it.
#pragma once

#include <string>
#include <string_view>

#include "Tunit.h"

// A piece of text to look for, letter case ignored. Texts are in the system's 8-bit encoding
// (the locale's): letters beyond ASCII are compared through the locale's case mapping, so that
// a filter finds "Élite" from "élite" as well.
class TTextFilter {
 public:
  explicit TTextFilter(std::string_view text = {});

  bool IsEmpty() const { return text_.empty(); }
  const std::string& Text() const { return text_; }
  // Whether text contains the filter's text; the empty filter is in every text.
  bool FoundIn(std::string_view text) const;

 private:
  std::string text_;
  // The text in lower case. An ASCII filter, the common case, is compared byte by byte with
  // ASCII folding: no byte of a longer character can equal an ASCII letter, so that is exact for
  // every text. Any other filter goes through the locale's wide characters.
  bool ascii_ = true;
  std::string lowerAscii_;
  std::wstring lowerWide_;
};

// The unit tree's filter: a unit is found by its label (its name and its own id, as the tree
// shows them) and, for a custom unit, also by the id of the standard unit it was made from.
class TUnitFilter {
 public:
  explicit TUnitFilter(std::string_view text = {}) : filter_(text) {}

  bool IsEmpty() const { return filter_.IsEmpty(); }
  const std::string& Text() const { return filter_.Text(); }
  bool Matches(const TUnit& unit) const;
  // The same on texts taken from a unit before: its label, and its base's id when it is custom
  // (empty otherwise), for a caller that searches many units many times.
  bool Matches(std::string_view label, std::string_view baseOfCustom) const;

 private:
  TTextFilter filter_;
  mutable std::string label_;  // one label's room, reused for every unit
};

// Appends the unit's label, as the tree shows it and UnitLabel gives it, without a text of its own.
void AppendUnitLabel(std::string& out, const TUnit& unit);
// The base id that the filter searches for unit: a custom unit's BaseId, nothing for a standard
// unit (whose BaseId is its own id, in its label already).
std::string_view BaseOfCustom(const TUnit& unit);

// The number of units of the list that filter finds.
int CountMatches(const TUnitList& units, const TUnitFilter& filter);

// The property grid's filter: a field is found by its caption or its id.
bool FieldMatches(std::string_view caption, std::string_view id, const TTextFilter& filter);
