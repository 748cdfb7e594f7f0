// Applying a loaded unit data file to the units.
#include <gtest/gtest.h>

#include <vector>

#include "ExchangeTestSupport.h"
#include "TempDir.h"

namespace {

// Every test starts with two standard units, Footman at index 0 and Peasant at index 1, and an
// empty unit file. footman() returns the unit at index 0.
class ApplyUnitFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    units.Add(Footman());
    units.Add(Peasant());
  }
  TUnit& footman() { return *units.Items(0); }

  TUnitList units;
  TZvkFile file;
};

// One modification applied alone to Footman, with the text GetValue must then give and whether the
// field should count as modified against its game data.
struct AppliedCase {
  const char* name;
  std::unique_ptr<TUnitParams> (*modification)();
  const char* id;
  const char* text;
  bool modified;
};

// Footman's game data: ucol "0.5", uhpm "100", ulev "007", utip "Footman tip".
const AppliedCase kApplied[] = {
    {"real equal in value, not in text", [] { return RealMod("ucol", 0.5f); }, "ucol", "0.50",
     true},
    {"code 2 like code 1", [] { return RealMod("ucol", 2.5f, 2); }, "ucol", "2.50", true},
    {"integer equal to the standard text", [] { return IntMod("uhpm", 100); }, "uhpm", "100",
     false},
    {"integer without the leading zeros", [] { return IntMod("ulev", 7); }, "ulev", "7", true},
    {"empty text", [] { return TextMod("utip", ""); }, "utip", "", true},
    {"unknown type code", [] { return Modification("utip", 9); }, "utip", "", true},
    {"real half rounded away from zero", [] { return RealMod("ucol", 0.125f); }, "ucol", "0.13",
     true},
};

// Reset runs before each case so no earlier value carries over. Modified is judged by text: real
// 0.5f gives "0.50", which differs from "0.5", while integer 100 gives "100", equal to the
// standard text, and stays unmodified. The count stays 2 because an entry without a new id adds no
// unit.
TEST_F(ApplyUnitFileTest, SetsEachValueAsItsText) {
  for (const auto& c : kApplied) {
    footman().Reset();
    TZvkFile one;
    AddMod(AddEntry(one, "hfoo"), c.modification());
    ApplyUnitFile(units, one);
    EXPECT_EQ(footman().GetValue(c.id), c.text) << c.name;
    EXPECT_EQ(footman().IsPropertyModified(c.id), c.modified) << c.name;
    EXPECT_EQ(units.Count(), 2) << c.name;
  }
}

// Both changes to uhpm in one entry apply in order, so the second value, 400, remains.
TEST_F(ApplyUnitFileTest, LaterModificationOfTheSameFieldWins) {
  TUnitEntry& entry = AddEntry(file, "hfoo");
  AddMod(entry, IntMod("uhpm", 300));
  AddMod(entry, IntMod("uhpm", 400));
  ApplyUnitFile(units, file);
  EXPECT_EQ(footman().GetValue("uhpm"), "400");
}

// uabc is not one of Footman's properties, so no property is added and nothing is marked modified.
TEST_F(ApplyUnitFileTest, FieldTheUnitLacksChangesNothing) {
  const std::size_t properties = footman().Properties.size();
  AddMod(AddEntry(file, "hfoo"), IntMod("uabc", 5));
  ApplyUnitFile(units, file);
  EXPECT_EQ(footman().Properties.size(), properties);
  EXPECT_FALSE(footman().IsModified());
}

// hkni is not in the list, so its standard entry and the custom unit based on it are both skipped.
// Entries before and after them still apply, so only h001 is added, giving three units.
TEST_F(ApplyUnitFileTest, SkipsEntriesWithoutTheirUnitOrBase) {
  AddMod(AddEntry(file, "hfoo"), IntMod("uhpm", 300));
  AddMod(AddEntry(file, "hkni"), IntMod("uhpm", 1));          // no such standard unit
  AddMod(AddEntry(file, "hkni", "h000"), IntMod("uhpm", 1));  // custom unit of a missing base
  AddMod(AddEntry(file, "hpea", "h001"), IntMod("uhpm", 2));
  ApplyUnitFile(units, file);

  ASSERT_EQ(units.Count(), 3);
  EXPECT_EQ(footman().GetValue("uhpm"), "300") << "what came before a skipped entry stays";
  EXPECT_EQ(units.Items(2)->CustomId, "h001");
  EXPECT_EQ(units.FindUnit("hkni"), nullptr);
}

// The custom unit copies the base's race and standard values, not its current ones. An earlier
// entry set Footman's uhpm to 300, yet the copy reads 100. FindUnit by the base id still returns
// Footman rather than the copy.
TEST_F(ApplyUnitFileTest, CustomUnitStartsFromTheBaseGameDataValues) {
  AddMod(AddEntry(file, "hfoo"), IntMod("uhpm", 300));
  TUnitEntry& custom = AddEntry(file, "hfoo", "h000");
  AddMod(custom, TextMod("unam", "Captain"));
  ApplyUnitFile(units, file);

  ASSERT_EQ(units.Count(), 3);
  const TUnit& captain = *units.Items(2);
  EXPECT_TRUE(captain.IsCustom);
  EXPECT_EQ(captain.BaseId, "hfoo");
  EXPECT_EQ(captain.CustomId, "h000");
  EXPECT_EQ(captain.Race, "human");
  EXPECT_EQ(captain.GetValue("unam"), "Captain");
  EXPECT_EQ(captain.GetValue("uhpm"), "100") << "the base's change does not pass on";
  ASSERT_EQ(captain.Properties.size(), footman().Properties.size());
  for (std::size_t i = 0; i < captain.Properties.size(); ++i) {
    EXPECT_EQ(captain.Properties[i].Id, footman().Properties[i].Id);
    EXPECT_EQ(captain.Properties[i].StandardValue, footman().Properties[i].StandardValue);
  }
  EXPECT_EQ(units.FindUnit("hfoo"), &footman());
}

// Custom ids need not be unique: both h000 units are appended after the two standard units, in
// file order. An entry without modifications still adds an unmodified copy.
TEST_F(ApplyUnitFileTest, CustomUnitsJoinTheListInFileOrderAlsoWithOneId) {
  AddMod(AddEntry(file, "hpea", "h000"), TextMod("unam", "First"));
  AddMod(AddEntry(file, "hfoo", "h000"), TextMod("unam", "Second"));
  AddEntry(file, "hfoo", "h001");  // no modifications: an unchanged copy
  ApplyUnitFile(units, file);

  ASSERT_EQ(units.Count(), 5);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"h000", "First"}, {"h000", "Second"}, {"h001", "Footman"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const TUnit& unit = *units.Items(static_cast<int>(i) + 2);
    EXPECT_EQ(unit.CustomId, expected[i].first);
    EXPECT_EQ(unit.GetValue("unam"), expected[i].second);
  }
  EXPECT_FALSE(units.Items(4)->IsModified());
}

// Edits the file does not name survive, so utip keeps "edited" while uhpm takes the file's 300.
TEST_F(ApplyUnitFileTest, AppliesOnTopOfWhatTheListHolds) {
  footman().SetValue("utip", "edited");
  AddMod(AddEntry(file, "hfoo"), IntMod("uhpm", 300));
  ApplyUnitFile(units, file);
  EXPECT_EQ(footman().GetValue("utip"), "edited");
  EXPECT_EQ(footman().GetValue("uhpm"), "300");
}

// The loader keeps an id's bytes up to the first zero byte, so a custom id with a zero byte in
// the middle is saved again without the bytes after it.
TEST_F(ApplyUnitFileTest, ZeroByteInsideNewIdCutsTheId) {
  TempDir folder;
  const std::string path = folder.Path() + "/zero.zvk";
  TZvkFile written;
  TUnitEntry& entry = AddEntry(written, "hfoo", "abcd");
  entry.NewId = 0x64006261u;  // bytes a, b, 0, d
  AddMod(entry, TextMod("unam", "Odd"));
  written.SaveFile(path);

  TZvkFile loaded;
  loaded.LoadFile(path);
  ApplyUnitFile(units, loaded);
  ASSERT_EQ(units.Count(), 3);
  EXPECT_EQ(units.Items(2)->CustomId, "ab");

  // Only the custom unit holds a change, so the rebuilt file has exactly one entry.
  const TMetaData catalogue = TestCatalogue();
  const std::unique_ptr<TZvkFile> rebuilt = BuildUnitFile(units, catalogue);
  ASSERT_EQ(rebuilt->Entries.Count(), 1);
  // The id is written back as "ab" padded with zero bytes, 0x00006261. The 'd' that 0x64006261
  // carried is gone.
  EXPECT_EQ(rebuilt->Entries.Items(0)->NewId, 0x00006261u);
}

}  // namespace
