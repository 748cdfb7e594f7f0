// The three-way merge of unit data files, for `zvk merge` and for git's merge driver.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ZvkFile.h"

namespace zvktool {

struct MergedFile {
  std::unique_ptr<TZvkFile> file;  // holds OURS' side of every conflict
  std::vector<std::string> conflicts;
};

// Merges the changes that ours and theirs made to base. A unit is known by its table, its two ids
// and its occurrence among the units of that key; a modification by its unit, its field id and its
// occurrence among the unit's modifications of that field (the pairing of `zvk diff`). For each
// unit and each modification: unchanged on one side takes the other side's version, changed alike
// on both sides takes it once, added on one side is added, removed on one side and unchanged on
// the other is removed; anything else is a conflict, one line each:
//   "conflict custom hfoo h000 umvs: base 270, ours 300, theirs 320"
//   "conflict unit standard hfoo: ours removed, theirs edited"
// A modification's version is its type code, its value (reals by their bits) and its trailer. A
// unit that both sides added is merged against a base without modifications.
// The order is OURS', with what only THEIRS added placed after the item that precedes it in
// THEIRS, or at the end of its table or unit when nothing there precedes it. Standard units come
// before custom units. The inputs are copied, never changed.
MergedFile MergeFiles(const TZvkFile& base, const TZvkFile& ours, const TZvkFile& theirs);

}  // namespace zvktool
