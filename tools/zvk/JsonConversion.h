// A unit data file as JSON and back: the text that `zvk json` writes and `zvk build` reads.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "Errors.h"
#include "ZvkFile.h"

namespace zvktool {

// JSON that is not valid or lacks the file's shape; what() names the place, as in
// "entries[3].mods[0].type: expected an integer".
struct EJsonError : kestrin::Exception {
  using kestrin::Exception::Exception;
};

void WriteJson(const TZvkFile& file, std::ostream& out);
// The same for the file at path, read through the streaming reader. The file is checked whole
// first, so one that does not load writes nothing.
void WriteFileJson(const std::string& path, std::ostream& out);

// Builds a whole new file object, or throws EJsonError and builds nothing. The counts and the
// version in the text are ignored: saving recomputes them.
std::unique_ptr<TZvkFile> FileFromJson(std::string_view text);

}  // namespace zvktool
