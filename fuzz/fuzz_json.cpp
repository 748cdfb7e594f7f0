// Feeds arbitrary bytes to the JSON reader of `zvk build`. Besides not crashing, the reader must
// either refuse the text with a message that names its place (the path in the document, then the
// line and column in the text), or build a file that holds its standard entries before its custom
// ones and whose JSON, as `zvk json` writes it, reads back to the same file: the same JSON written
// again and the same saved bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "FuzzCheck.h"
#include "JsonConversion.h"
#include "JsonReader.h"
#include "ZvkFile.h"

namespace {

// "<place>: <problem> (line L, column C)", the place never empty.
bool NamesItsPlace(const std::string& message) {
  const std::size_t problem = message.find(": ");
  const std::size_t line = message.rfind(" (line ");
  return problem != std::string::npos && problem > 0 && line != std::string::npos &&
         line > problem && message.find(", column ", line) != std::string::npos &&
         message.back() == ')';
}

bool StandardBeforeCustom(const TZvkFile& file) {
  bool custom = false;
  for (const TUnitEntry* entry : file.Entries) {
    if (custom && !entry->IsCustom) return false;
    custom = entry->IsCustom;
  }
  return true;
}

std::string JsonOf(const TZvkFile& file) {
  std::ostringstream out;
  zvktool::WriteJson(file, out);
  return std::move(out).str();
}

std::string SavedBytes(TZvkFile& file) {
  TMemoryStream stream;
  file.SaveToStream(stream);
  return {reinterpret_cast<const char*>(stream.Memory()), stream.Size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::unique_ptr<TZvkFile> file;
  try {
    file = zvktool::FileFromJson(TextOf(data, size));
  } catch (const zvktool::EJsonError& error) {
    FUZZ_CHECK(NamesItsPlace(error.what()));
    return 0;
  }
  FUZZ_CHECK(StandardBeforeCustom(*file));
  const std::string json = JsonOf(*file);
  const auto again =
      zvktool::FileFromJson(json);  // what was written must read; an error ends the run
  FUZZ_CHECK(JsonOf(*again) == json);
  FUZZ_CHECK(SavedBytes(*again) == SavedBytes(*file));
  return 0;
}
