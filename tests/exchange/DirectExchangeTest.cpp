// Open and Save without a file object: the same units and the same bytes as going through one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "EditorRules.h"
#include "Errors.h"
#include "ExchangeTestSupport.h"
#include "TempDir.h"

namespace {

// Reads a file's bytes unchanged into a string.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lists the folder's file names in the order directory_iterator yields them.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

// Every unit of the list in order, with its ids and every property's current value.
std::vector<std::string> Snapshot(const TUnitList& units) {
  std::vector<std::string> lines;
  for (const auto& unit : units) {
    std::string line = unit->BaseId + "/" + unit->CustomId + (unit->IsCustom ? " custom" : "");
    for (const TUnitProperty property : unit->Properties)
      line += " " + std::string(property.Id) + "=" + std::string(property.Value);
    lines.push_back(line);
  }
  return lines;
}

class DirectExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    units.Add(Footman());
    units.Add(Peasant());
  }

  TUnit& Unit(int index) { return *units.Items(index); }
  std::string Path(const char* name) const { return folder.Path() + "/" + name; }

  TMetaData catalogue = TestCatalogue();
  TUnitList units;
  TempDir folder;
};

TEST_F(DirectExchange, SaveWritesWhatBuildingAndSavingAFileObjectWrites) {
  const std::string direct = Path("direct.zvk");
  const std::string built = Path("built.zvk");
  // Writes the same list both ways and expects identical bytes.
  const auto both = [&] {
    SaveUnitData(units, catalogue, direct);
    BuildUnitFile(units, catalogue)->SaveFile(built);
    EXPECT_EQ(ReadBytes(direct), ReadBytes(built));
  };
  both();  // nothing modified: the 12 bytes of an empty file
  EXPECT_EQ(ReadBytes(direct).size(), 12u);

  Unit(0).SetValue("uhpm", "420");
  Unit(0).SetValue("ucol", "12.5");
  Unit(0).SetValue("usca", "-3");
  // The edits cover a text with a separator and quotes, a field outside the catalogue, an emptied
  // name, an edited custom, an unchanged custom, two customs sharing h000 with different bases,
  // and an emptied integer.
  Unit(0).SetValue("utip", "Line one|nLine two, \"quoted\"");
  Unit(0).SetValue("uxxx", "outside the catalogue");
  Unit(1).SetValue("unam", "");
  units.Add(CustomOf(Unit(0), "h000"));
  Unit(2).SetValue("unam", "Captain");
  Unit(2).SetValue("ua1b", "7");
  units.Add(CustomOf(Unit(1), "h001"));  // unchanged: not written
  units.Add(CustomOf(Unit(1), "h000"));
  Unit(4).SetValue("uhpm", "");
  both();
}

// The footman's valid entry precedes the failing peasant value; the old content must survive and
// no leftover file may appear in the folder.
TEST_F(DirectExchange, SaveRefusingAValueKeepsThePreviousFile) {
  const std::string path = folder.Write("kept.zvk", "previous");
  Unit(0).SetValue("uhpm", "500");
  Unit(1).SetValue("ucol", "wide");
  try {
    SaveUnitData(units, catalogue, path);
    FAIL() << "a real field holding a word was saved";
  } catch (const kestrin::EConvertError& error) {
    EXPECT_STREQ(error.what(),
                 "Peasant (hpea), field ucol (Collision Size): 'wide' is not a valid floating "
                 "point value");
  }
  EXPECT_EQ(ReadBytes(path), "previous");
  EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"kept.zvk"});
}

// A file of every kind of entry: a standard one, custom ones (two with one id, one whose base the
// game lacks), one for a unit the game lacks, and every value type.
void SaveFileOfEveryKind(const std::string& path) {
  TZvkFile file;
  TUnitEntry& footman = AddEntry(file, "hfoo");
  AddMod(footman, IntMod("uhpm", 420));
  AddMod(footman, RealMod("ucol", 0.125f));
  AddMod(footman, RealMod("usca", 2.5f, 2));
  AddMod(footman, TextMod("utip", "A tip"));
  AddMod(footman, IntMod("uhpm", 430));  // the later value of a field wins
  // PackId keeps only the first four bytes of "unknown".
  AddMod(footman, IntMod("unknown", 1));
  AddMod(AddEntry(file, "hxxx"), IntMod("uhpm", 1));
  TUnitEntry& captain = AddEntry(file, "hfoo", "h000");
  AddMod(captain, TextMod("unam", "Captain"));
  // Type code 9 with no value set.
  AddMod(captain, Modification("uhpm", 9));
  AddMod(AddEntry(file, "hpea", "h000"), TextMod("unam", "Second h000"));
  AddMod(AddEntry(file, "hzzz", "h002"), TextMod("unam", "No base"));
  file.SaveFile(path);
}

// Open discards the peasant edit and the "hold" custom; the result must match a fresh list that
// loads the file object and applies it with ReplaceWithUnitFile.
TEST_F(DirectExchange, OpenGivesWhatLoadingAndApplyingAFileObjectGives) {
  const std::string path = Path("every.zvk");
  SaveFileOfEveryKind(path);
  Unit(1).SetValue("uhpm", "1");  // an edit that Open throws away
  units.Add(CustomOf(Unit(0), "hold"));

  TUnitList viaObject;
  viaObject.Add(Footman());
  viaObject.Add(Peasant());
  TZvkFile loaded;
  loaded.LoadFile(path);
  ReplaceWithUnitFile(viaObject, loaded);

  ReplaceWithUnitDataFile(units, path);
  EXPECT_EQ(Snapshot(units), Snapshot(viaObject));
  // 0.125 shows as "0.13", and of the two uhpm values the later one, 430, is kept.
  EXPECT_EQ(Unit(0).GetValue("ucol"), "0.13");
  EXPECT_EQ(Unit(0).GetValue("uhpm"), "430");
  EXPECT_EQ(units.Count(), 4);
}

TEST_F(DirectExchange, OpenOfAFileThatDoesNotLoadChangesNothing) {
  const std::string whole = Path("whole.zvk");
  SaveFileOfEveryKind(whole);
  const std::string bytes = ReadBytes(whole);
  Unit(0).SetValue("uhpm", "999");
  units.Add(CustomOf(Unit(1), "hold"));
  const std::vector<std::string> before = Snapshot(units);

  // Every strict prefix of a valid file, including the empty one, must raise EFormatError and
  // leave the list exactly as before.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    const std::string cut = folder.Write("cut.zvk", std::string_view(bytes).substr(0, size));
    EXPECT_THROW(ReplaceWithUnitDataFile(units, cut), kestrin::EFormatError) << "cut at " << size;
    ASSERT_EQ(Snapshot(units), before) << "cut at " << size;
  }
  EXPECT_THROW(ReplaceWithUnitDataFile(units, Path("missing.zvk")), kestrin::EFOpenError);
  EXPECT_EQ(Snapshot(units), before);
}

}  // namespace
