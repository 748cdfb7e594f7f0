// Feeds arbitrary bytes to the unit data file loader. Besides not crashing, the loader must either
// reject the bytes and leave the file object as it was, or produce a tree that saves and loads
// again to the very same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Errors.h"
#include "FuzzCheck.h"
#include "ZvkFile.h"

namespace {

TMemoryStream StreamOf(const uint8_t* data, std::size_t size) {
  TMemoryStream stream;
  stream.Write(data, size);
  stream.Seek(0);
  stream.FileName = "fuzz.zvk";
  return stream;
}

bool SameBytes(const TMemoryStream& a, const TMemoryStream& b) {
  return a.Size() == b.Size() &&
         (a.Size() == 0 || std::memcmp(a.Memory(), b.Memory(), a.Size()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  TMemoryStream input = StreamOf(data, size);
  // An object that already holds an entry: a rejected file must leave it exactly so.
  TZvkFile file;
  file.Entries.Add(new TUnitEntry(true));
  file.Version = 42;
  try {
    file.LoadFromStream(input);
  } catch (const kestrin::EFormatError&) {
    FUZZ_CHECK(file.Entries.Count() == 1 && file.Version == 42 && file.StandardCount == 0);
    return 0;
  }

  TMemoryStream saved;
  file.SaveToStream(saved);
  saved.Seek(0);
  TZvkFile again;
  again.LoadFromStream(saved);  // what was saved must load; an error here ends the run
  TMemoryStream resaved;
  again.SaveToStream(resaved);
  FUZZ_CHECK(SameBytes(saved, resaved));
  return 0;
}
