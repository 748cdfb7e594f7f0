// Feeds arbitrary bytes to every way of reading a unit data file: LoadFromStream and LoadFile,
// which build a tree, and the streaming reader on the bytes in memory and on a file read in small
// blocks, also declining every entry's modifications. All must agree: the same bytes accepted, the
// same message for those refused, the same records for those accepted. Besides, a refused file
// leaves the file object as it was, and an accepted one saves and loads again to the very same
// bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "Errors.h"
#include "FuzzCheck.h"
#include "ZvkFile.h"
#include "ZvkReader.h"

namespace {

TMemoryStream StreamOf(const uint8_t* data, std::size_t size, const std::string& name) {
  TMemoryStream stream;
  stream.Write(data, size);
  stream.Seek(0);
  stream.FileName = name;
  return stream;
}

bool SameBytes(const TMemoryStream& a, const TMemoryStream& b) {
  return a.Size() == b.Size() &&
         (a.Size() == 0 || std::memcmp(a.Memory(), b.Memory(), a.Size()) == 0);
}

// One line per header value, entry and modification, with every field the file holds.
std::string EntryLine(uint32_t standardId, uint32_t newId, int32_t modCount, bool custom) {
  return "entry " + std::to_string(standardId) + ' ' + std::to_string(newId) + ' ' +
         std::to_string(modCount) + (custom ? " custom\n" : "\n");
}

std::string ModLine(uint32_t id, int32_t type, int32_t integer, float real, std::string_view text,
                    uint32_t trailer) {
  std::string line = "  mod " + std::to_string(id) + ' ' + std::to_string(type) + ' ';
  if (type == 0) line += std::to_string(integer);
  if (type == 1 || type == 2) {
    uint32_t bits;
    std::memcpy(&bits, &real, sizeof bits);
    line += std::to_string(bits);
  }
  if (type == 3) line += std::string(text);
  return line + ' ' + std::to_string(trailer) + '\n';
}

class TDescriber : public TZvkVisitor {
 public:
  void Header(int32_t version, int32_t standardCount) override {
    header_ = "header " + std::to_string(version) + ' ' + std::to_string(standardCount);
  }
  void CustomTable(int32_t customCount) override {
    header_ += ' ' + std::to_string(customCount) + '\n';
  }
  bool Entry(const TUnitEntryView& entry) override {
    records_ += EntryLine(entry.StandardId, entry.NewId, entry.ModCount, entry.IsCustom);
    return true;
  }
  void Modification(const TUnitParamsView& mod) override {
    records_ +=
        ModLine(mod.ModId, mod.VarType, mod.IntValue, mod.RealValue, mod.StringValue, mod.Trailer);
  }
  std::string Text() const { return header_ + records_; }

 private:
  std::string header_, records_;
};

// Declines every entry's modifications: they must still be checked alike.
class TDecliner : public TZvkVisitor {
 public:
  bool Entry(const TUnitEntryView&) override { return false; }
  void Modification(const TUnitParamsView&) override { FUZZ_CHECK(!"a declined modification"); }
};

std::string Describe(const TZvkFile& file, int firstEntry) {
  std::string text = "header " + std::to_string(file.Version) + ' ' +
                     std::to_string(file.StandardCount) + ' ' + std::to_string(file.CustomCount) +
                     '\n';
  for (int i = firstEntry; i < file.Entries.Count(); ++i) {
    const TUnitEntry& entry = *file.Entries.Items(i);
    text += EntryLine(entry.StandardId, entry.NewId, entry.ModCount, entry.IsCustom);
    for (const TUnitParams* p : entry.Params)
      text += ModLine(p->ModId, p->VarType, p->IntValue, p->RealValue, p->StringValue, p->Trailer);
  }
  return text;
}

// What one way of reading made of the input: its records, or the message it refused it with.
struct TOutcome {
  bool accepted = false;
  std::string text;
  bool operator==(const TOutcome&) const = default;
};

template <class Read>
TOutcome OutcomeOf(Read read) {
  try {
    return {true, read()};
  } catch (const kestrin::EFormatError& error) {
    return {false, error.what()};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const TScratchFile scratch("zvk_load.zvk");
  // Every way reads the same bytes under the same name, so that their messages must be equal.
  const std::string& path = scratch.Write(TextOf(data, size));

  // An object that already holds an entry: a refused file must leave it exactly so.
  TZvkFile file;
  file.Entries.Add(new TUnitEntry(true));
  file.Version = 42;
  TMemoryStream input = StreamOf(data, size, path);
  const TOutcome fromStream = OutcomeOf([&] {
    file.LoadFromStream(input);
    return Describe(file, 1);
  });
  if (!fromStream.accepted)
    FUZZ_CHECK(file.Entries.Count() == 1 && file.Version == 42 && file.StandardCount == 0);

  const TOutcome fromFile = OutcomeOf([&] {
    TZvkFile loaded;
    loaded.LoadFile(path);
    return Describe(loaded, 0);
  });
  const TOutcome readerOnBytes = OutcomeOf([&] {
    TDescriber describer;
    ReadZvk({data, size}, path, describer);
    return describer.Text();
  });
  // Blocks of 1 to 32 bytes, so that records straddle blocks everywhere.
  const std::size_t block = size ? 1 + data[size - 1] % 32 : 1;
  const TOutcome readerInBlocks = OutcomeOf([&] {
    TDescriber describer;
    ReadZvk(path, describer, block);
    return describer.Text();
  });
  const TOutcome declining = OutcomeOf([&] {
    TDecliner decliner;
    ReadZvk(path, decliner, block);
    return std::string();
  });
  FUZZ_CHECK(declining.accepted == fromStream.accepted);
  if (!declining.accepted) FUZZ_CHECK(declining.text == fromStream.text);
  FUZZ_CHECK(fromFile == fromStream);
  FUZZ_CHECK(readerOnBytes == fromStream);
  FUZZ_CHECK(readerInBlocks == fromStream);
  if (!fromStream.accepted) return 0;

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
