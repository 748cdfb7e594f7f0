// A unit data file as JSON: the text that `zvk json` writes and `zvk build` reads (JsonReader.h).
#pragma once

#include <ostream>

#include "ZvkFile.h"

namespace zvktool {

void WriteJson(const TZvkFile& file, std::ostream& out);

}  // namespace zvktool
