// The JSON that `zvk json` writes, read back into a unit data file object as one stream of tokens:
// no document tree is built, so the memory held is that of the file object plus the token being
// read, and a text that cannot be this JSON is refused at the first byte that shows it.
#pragma once

#include <istream>
#include <memory>
#include <string_view>

#include "Errors.h"
#include "ZvkFile.h"

namespace zvktool {

// JSON that is not valid or lacks the file's shape. what() names the place in the document and
// in the text, as in "entries[3].mods[0].type: expected an integer (line 5, column 28)"; columns
// count bytes from 1, and a place at the end of the text is the column after its last byte.
struct EJsonError : kestrin::Exception {
  using kestrin::Exception::Exception;
};

// Builds a whole new file object, or throws EJsonError and builds nothing. The rules:
// - every entry goes to the table that its "custom" flag names, whatever its position: the
//   object holds the standard entries first, then the custom ones, each in the order of the text;
// - "version", "standardCount" and "customCount" may be left out; when given they must be
//   integers, and are otherwise ignored, since saving computes them;
// - unknown keys, a key given twice, and anything but white space after the document are refused.
// The stream is read through its own buffer, from its position to its end.
std::unique_ptr<TZvkFile> FileFromJson(std::istream& in);
std::unique_ptr<TZvkFile> FileFromJson(std::string_view text);

}  // namespace zvktool
