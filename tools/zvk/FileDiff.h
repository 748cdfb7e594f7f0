// The changes from one unit data file to another, for `zvk diff`.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "ZvkFile.h"

namespace zvktool {

// One line per change: "added ...", "removed ..." or "changed ...". Units are matched by table,
// standard id and new id, fields within a unit by field id; where a key occurs more than once the
// occurrences are paired in order, and the second and later ones are labelled "#2", "#3", ...
std::vector<std::string> Differences(const TZvkFile& from, const TZvkFile& to);

// The same lines for the files at the two paths, written to out as they are found; returns how
// many. Neither file becomes a file object: the second is kept compactly, the first is read
// unit by unit. Both are checked whole before the first line.
std::size_t WriteFileDifferences(const std::string& from, const std::string& to, std::ostream& out);

}  // namespace zvktool
