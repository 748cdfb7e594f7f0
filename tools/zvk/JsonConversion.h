// A unit data file as JSON: the text that `zvk json` writes and `zvk build` reads (JsonReader.h).
#pragma once

#include <ostream>
#include <string>

#include "ZvkFile.h"

namespace zvktool {

void WriteJson(const TZvkFile& file, std::ostream& out);
// The same for the file at path, read through the streaming reader. The file is checked whole
// first, so one that does not load writes nothing.
void WriteFileJson(const std::string& path, std::ostream& out);

}  // namespace zvktool
