// The changes from one unit data file to another, for `zvk diff`.
#pragma once

#include <string>
#include <vector>

#include "ZvkFile.h"

namespace zvktool {

// One line per change: "added ...", "removed ..." or "changed ...". Units are matched by table,
// standard id and new id, fields within a unit by field id; where a key occurs more than once the
// occurrences are paired in order, and the second and later ones are labelled "#2", "#3", ...
std::vector<std::string> Differences(const TZvkFile& from, const TZvkFile& to);

}  // namespace zvktool
