// The field catalogue: every unit field the editor knows, in metadata table order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FirstIndex.h"
#include "ProgressSink.h"
#include "StringList.h"
#include "UnitProperties.h"

// One catalogue entry; every text exactly as read.
struct TMeta {
  std::string Id;
  std::string Field;
  std::string TypeName;
  std::string Caption;
};

class TMetaData {
 public:
  // Entries in the order of their data lines; duplicates stay, lookups take the first.
  std::vector<TMeta> Items;

  // Appends one entry per data line of the metadata table at path (line 1 is a header), with
  // captions from strings. Raises EFOpenError, or EListError for a file without lines (0) or a
  // data line with fewer than seven cells (the first missing cell among 1, 4, 5 and 6); the
  // entries of earlier lines stay.
  void LoadMetaData(const std::string& path, const kestrin::TStringList& strings,
                    ProgressSink& sink);

  // The Id of the first entry whose Field equals name exactly; "0" when none does.
  const std::string& FieldToId(std::string_view name) const;
  // The same Id as its interned field number (InternFieldId): the loaders ask this for every value
  // they read, and add the property by number, so a name costs one lookup.
  uint32_t FieldToNumber(std::string_view name) const;
  // The value type code of the first entry whose Id equals id: 0 for "int" and "attackBits",
  // 1 "float", 2 "ufloat", 3 anything else, an unknown id included.
  int TypeCodeOf(std::string_view id) const;
  // The first entry whose Id equals id, or null.
  const TMeta* FindById(std::string_view id) const;

 private:
  struct TFirstField {
    uint32_t Position;  // in Items
    uint32_t IdNumber;  // the interned number of the entry's Id
  };

  // Indexes the entries appended to Items since the last lookup, so entries added directly are
  // found as well.
  void SyncIndex() const;

  // Field -> its first entry, and Id -> its first entry; each key a copy, as Items may move.
  mutable kestrin::TFirstIndex<TFirstField> firstByField_;
  mutable kestrin::TFirstIndex<uint32_t> firstById_;
  mutable std::size_t indexed_ = 0;
  uint32_t noIdNumber_ = InternFieldId("0");
};

// The value type code of a type name (see TypeCodeOf).
int TypeCodeOfTypeName(std::string_view typeName);

// Whether text is a valid value for a field of this type: "-", " - " and the empty text always
// are; "int" needs the integer conversion, "float" and "ufloat" the floating-point conversion;
// every other type accepts every text. Never raises.
bool IsValidValue(std::string_view typeName, std::string_view text);

// Cuts text at every delimiter into cells, keeping empty ones: n delimiters give n + 1 cells.
void SplitText(std::string_view text, char delimiter, std::vector<std::string_view>& cells);
std::vector<std::string> SplitText(std::string_view text, char delimiter);
