// The streaming reader beyond what it shares with loading (ZvkFileTest runs every test of loading
// on it too): the order of its calls, where it stops, and the memory it holds while it reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AllocationProbe.h"
#include "Errors.h"
#include "ZvkReader.h"
#include "ZvkTestSupport.h"

namespace {

TBytes TwoTables() {
  return TFileBytes()
      .I32(3)
      .I32(2)
      .Id("hfoo")
      .Id("")
      .I32(2)
      .Id("unam")
      .I32(3)
      .Str("Footman")
      .I32(0)
      .Id("uhpm")
      .I32(0)
      .I32(420)
      .I32(0)
      .Id("hkni")
      .Id("")
      .I32(-1)
      .I32(1)
      .Id("hfoo")
      .Id("h000")
      .I32(1)
      .Id("umvs")
      .I32(2)
      .F32(270.5f)
      .I32(0)
      .Bytes();
}

// The message loading gives for bytes read as name.
std::string ReferenceMessageOf(const TBytes& bytes, const std::string& name) {
  try {
    TZvkFile file;
    LoadBytes(file, bytes, name);
  } catch (const kestrin::EFormatError& error) {
    return error.what();
  }
  return "(loads)";
}

}  // namespace

TEST(ZvkReader, VisitsEveryRecordInFileOrderAndStopsAfterTheLast) {
  TBytes bytes = TwoTables();
  const std::size_t records = bytes.size();
  bytes.insert(bytes.end(), {'t', 'a', 'i', 'l'});
  const std::string expected =
      "header 3 2\n"
      "entry hfoo  2\n  mod unam 3\n  mod uhpm 0\nend\n"
      "entry hkni  -1\nend\n"
      "custom table 1\n"
      "entry hfoo h000 1 custom\n  mod umvs 2\nend\n";

  TTreeRecorder inMemory;
  EXPECT_EQ(ReadZvk(bytes, "two.zvk", inMemory), records);
  EXPECT_EQ(inMemory.Calls(), expected);

  const TScratchDir dir;
  WriteBytes(dir.Path("two.zvk"), bytes);
  for (const std::size_t block : {std::size_t{1}, std::size_t{13}, kZvkBlockSize}) {
    TTreeRecorder fromFile;
    EXPECT_EQ(ReadZvk(dir.Path("two.zvk"), fromFile, block), records) << "blocks of " << block;
    EXPECT_EQ(fromFile.Calls(), expected) << "blocks of " << block;
  }
}

// The reader holds one block of the file at a time, whatever the file's size; only a text longer
// than a block needs a buffer as long as the text.
TEST(ZvkReader, MemoryDoesNotGrowWithTheFile) {
  const TScratchDir dir;
  constexpr std::size_t kBlock = 4096;
  const struct {
    const char* name;
    std::size_t units, textLength;
    std::size_t mostAllowed;  // the largest single allocation while reading
  } cases[] = {
      {"20,000 units with short texts", 20000, 40, kBlock},
      {"one text of 100,000 bytes", 1, 100000, 2 * 100000 + kBlock},
  };
  for (const auto& c : cases) {
    TFileBytes bytes;
    bytes.I32(1).I32(static_cast<int32_t>(c.units));
    for (std::size_t u = 0; u < c.units; ++u)
      bytes.Id("hfoo")
          .Id("")
          .I32(2)
          .Id("unam")
          .I32(3)
          .Str(std::string(c.textLength, 'n'))
          .I32(0)
          .Id("uhpm")
          .I32(0)
          .I32(static_cast<int32_t>(u))
          .I32(0);
    bytes.I32(0);
    const TBytes file = bytes.Bytes();
    const std::string path = dir.Path("big.zvk");
    WriteBytes(path, file);

    TZvkVisitor checkOnly;
    const long long live = LiveAllocations();
    ResetLargestAllocation();
    const std::uint64_t end = ReadZvk(path, checkOnly, kBlock);
    EXPECT_EQ(end, file.size()) << c.name;
    EXPECT_LE(LargestAllocation(), c.mostAllowed) << c.name;
    EXPECT_EQ(LiveAllocations(), live) << c.name;
  }
}

// A visitor that declines an entry's modifications gets none of them, and they are still checked.
TEST(ZvkReader, DeclinedModificationsAreCheckedButNotHandedOut) {
  struct TDeclinesStandard : TTreeRecorder {
    bool Entry(const TUnitEntryView& entry) override {
      TTreeRecorder::Entry(entry);
      return entry.IsCustom;
    }
  };
  const TBytes bytes = TwoTables();
  TDeclinesStandard visitor;
  EXPECT_EQ(ReadZvk(bytes, "two.zvk", visitor), bytes.size());
  EXPECT_EQ(visitor.Calls(),
            "header 3 2\n"
            "entry hfoo  2\nend\n"
            "entry hkni  -1\nend\n"
            "custom table 1\n"
            "entry hfoo h000 1 custom\n  mod umvs 2\nend\n");

  // Cut at every offset, in memory and from files read in blocks of 5 bytes and whole: the same
  // messages as loading gives.
  const TScratchDir dir;
  const std::string path = dir.Path("cut.zvk");
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    const TBytes cut(bytes.begin(), bytes.begin() + static_cast<long>(length));
    std::filesystem::remove(path);
    WriteBytes(path, cut);
    const std::string expected = ReferenceMessageOf(cut, path);
    for (const std::size_t block : {std::size_t{0}, std::size_t{5}, kZvkBlockSize}) {
      TDeclinesStandard declining;
      try {
        if (block == 0)
          ReadZvk(cut, path, declining);
        else
          ReadZvk(path, declining, block);
        ADD_FAILURE() << "no error for a file cut at " << length;
      } catch (const kestrin::EFormatError& error) {
        EXPECT_EQ(std::string(error.what()), expected) << "blocks of " << block;
      }
    }
  }
}
