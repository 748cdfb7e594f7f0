// Readable text forms of a unit data file, for `zvk dump`, `zvk check` and `zvk diff`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "FileWalk.h"
#include "ZvkFile.h"
#include "ZvkRecords.h"

namespace zvktool {

// "hfoo" when every byte before the trailing zeros is printable, "-" for four zero bytes,
// otherwise the four bytes in file order: "[61 00 62 ff]".
std::string IdForListing(uint32_t id);

// The value that belongs to the type code: 420, 270.5, nan [7fc00000], "Footman", or "no value".
std::string ValueForListing(const TUnitParams& mod);
std::string ValueForListing(const TUnitParamsView& mod);

// "(type 3, trailer -)"
std::string ModDetails(const TUnitParams& mod);
std::string ModDetails(const TUnitParamsView& mod);

// "standard hfoo" or "custom hfoo h000"; the new id is left out only where it is the usual zero.
std::string UnitLabel(const TUnitEntry& entry);
std::string UnitLabel(const TUnitEntryView& entry);

// Header values, then each entry with its modifications, one a line.
void WriteListing(const TZvkFile& file, std::ostream& out);
// The same for the file at path, read through the streaming reader. The file is checked whole
// first, so one that does not load prints nothing.
void WriteFileListing(const std::string& path, std::ostream& out);

// "12 entries (3 custom units), 57 modifications"
std::string Summary(const TZvkFile& file);
std::string Summary(const TFileCounts& counts);

// Pairing two versions of a file, for diff and merge.
//
// Whether two modifications hold the same value: only the value field that belongs to the type
// code counts, and reals compare by their bits, so a NaN equals itself and -0 differs from 0.
bool SameValue(const TUnitParamsView& a, const TUnitParamsView& b);
// A label for the occurrence-th item (from 0) of its key: the label itself for the first, then
// "label #2", "label #3", ...
std::string WithOccurrence(std::string label, std::size_t occurrence);

}  // namespace zvktool
