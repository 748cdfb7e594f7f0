// The direct writer: the bytes SaveFile writes, from records instead of a tree, and a file that
// stays as it was whenever the writing does not reach Commit.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Errors.h"
#include "ZvkTestSupport.h"
#include "ZvkWriter.h"

namespace {

// Writes file's entries through TZvkWriter as the editor would: counts first, then the entries in
// their order, each with its modifications as views.
void WriteThroughWriter(const TZvkFile& file, const std::string& path) {
  const int32_t custom = file.GetCustomCount();
  TZvkWriter writer(path, file.Entries.Count() - custom, custom);
  for (const TUnitEntry* entry : file.Entries) {
    std::vector<TUnitParamsView> mods;
    for (const TUnitParams* params : entry->Params) mods.push_back(ViewOf(*params));
    writer.AddEntry(entry->StandardId, entry->NewId, mods);
  }
  writer.Commit();
}

void Nothing(TZvkFile&) {}

void EveryTypeCode(TZvkFile& file) {
  auto* entry = new TUnitEntry(false);
  file.Entries.Add(entry);
  entry->StandardId = PackedId("hfoo");
  AddParams(*entry, "uhpm", 0).IntValue = -420;
  AddParams(*entry, "umvs", 1).RealValue = 270.5f;
  AddParams(*entry, "usca", 2).RealValue = -0.25f;
  AddParams(*entry, "unam", 3).StringValue = "Footman";
  AddParams(*entry, "utip", 3).StringValue = "";
  AddParams(*entry, "uxyz", 9).Trailer = 0xDEADBEEF;
  file.Entries.Add(new TUnitEntry(false));
}

// A custom entry before a standard one: the tables are split by position, not by IsCustom.
void TablesOutOfOrder(TZvkFile& file) {
  auto* custom = new TUnitEntry(true);
  file.Entries.Add(custom);
  custom->StandardId = PackedId("hfoo");
  custom->NewId = PackedId("h000");
  AddParams(*custom, "unam", 3).StringValue = "Captain";
  auto* standard = new TUnitEntry(false);
  file.Entries.Add(standard);
  standard->StandardId = PackedId("hkni");
}

// More than the writer's buffer holds, with texts longer than it: several blocks go out.
void ManyUnitsAndLongTexts(TZvkFile& file) {
  for (int i = 0; i < 3000; ++i) {
    auto* entry = new TUnitEntry(i >= 2000);
    file.Entries.Add(entry);
    entry->StandardId = PackedId("hfoo");
    entry->NewId = i >= 2000 ? PackedId("x" + std::to_string(100 + i % 900)) : 0;
    AddParams(*entry, "uhpm", 0).IntValue = i;
    AddParams(*entry, "unam", 3).StringValue.assign(i % 500 == 0 ? 300000 : 40, 'a' + i % 26);
  }
}

const struct {
  const char* name;
  void (*fill)(TZvkFile&);
} kFiles[] = {
    {"no entries", Nothing},
    {"every type code and an empty entry", EveryTypeCode},
    {"tables out of order", TablesOutOfOrder},
    {"3,000 units, some texts of 300,000 bytes", ManyUnitsAndLongTexts},
};

TEST(TZvkWriter, WritesTheBytesSaveFileWrites) {
  const TScratchDir dir;
  for (const auto& c : kFiles) {
    TZvkFile file;
    c.fill(file);
    WriteThroughWriter(file, dir.Path("written.zvk"));
    file.SaveFile(dir.Path("saved.zvk"));
    EXPECT_EQ(ReadBytes(dir.Path("written.zvk")), ReadBytes(dir.Path("saved.zvk"))) << c.name;
    EXPECT_EQ(ReadBytes(dir.Path("saved.zvk")), SavedBytes(file)) << c.name;
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"saved.zvk", "written.zvk"})) << c.name;
  }
}

const TUnitParamsView kName = [] {
  TUnitParamsView name;
  name.ModId = PackedId("unam");
  name.VarType = 3;
  name.StringValue = "Footman";
  return name;
}();

// Each use of a writer that must not reach the file: the previous file stays byte for byte, and
// nothing is left beside it.
const struct {
  const char* name;
  std::function<void(const std::string& path)> write;
  const char* error;  // the type of what it raises, or "" for nothing
} kUnfinished[] = {
    {"a text with a zero byte",
     [](const std::string& path) {
       TZvkWriter writer(path, 1, 0);
       TUnitParamsView bad = kName;
       bad.StringValue = std::string_view("Foot\0man", 8);
       writer.AddEntry(PackedId("hfoo"), 0, {&bad, 1});
     },
     "EFormatError"},
    {"more entries than announced",
     [](const std::string& path) {
       TZvkWriter writer(path, 1, 0);
       writer.AddEntry(PackedId("hfoo"), 0, {&kName, 1});
       writer.AddEntry(PackedId("hkni"), 0, {});
     },
     "logic_error"},
    {"fewer entries than announced",
     [](const std::string& path) {
       TZvkWriter writer(path, 1, 1);
       writer.AddEntry(PackedId("hfoo"), 0, {&kName, 1});
       writer.Commit();
     },
     "logic_error"},
    {"a table of fewer than no entries",
     [](const std::string& path) { TZvkWriter writer(path, 0, -1); }, "invalid_argument"},
    {"no Commit",
     [](const std::string& path) {
       TZvkWriter writer(path, 1, 0);
       writer.AddEntry(PackedId("hfoo"), 0, {&kName, 1});
     },
     ""},
};

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const kestrin::EFormatError&) {
    return "EFormatError";
  } catch (const std::invalid_argument&) {
    return "invalid_argument";
  } catch (const std::logic_error&) {
    return "logic_error";
  }
  return "";
}

TEST(TZvkWriter, UnfinishedWritingLeavesThePreviousFile) {
  const TBytes previous = TFileBytes().I32(1).I32(0).I32(0).Bytes();
  for (const auto& c : kUnfinished) {
    const TScratchDir dir;
    const std::string path = dir.Path("units.zvk");
    WriteBytes(path, previous);
    EXPECT_EQ(ErrorOf([&] { c.write(path); }), c.error) << c.name;
    EXPECT_EQ(ReadBytes(path), previous) << c.name;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"units.zvk"}) << c.name;
  }
}

}  // namespace
