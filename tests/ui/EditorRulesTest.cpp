// The decisions of the editor's windows, without a window.
#include <gtest/gtest.h>

#include "EditorRules.h"

namespace {

// Builds a standard unit on the heap. Each pair goes through AddProperty, so the listed fields are
// the only ones the unit holds, and the editability and dimming checks below depend on that.
std::unique_ptr<TUnit> MakeUnit(std::string id, std::string race,
                                std::initializer_list<std::pair<const char*, const char*>> values) {
  auto unit = std::make_unique<TUnit>();
  unit->BaseId = std::move(id);
  unit->Race = std::move(race);
  for (const auto& [field, value] : values) unit->AddProperty(field, value);
  return unit;
}

// Each catalogue entry reuses the field id for three of its four members and takes only the type
// from the pair, so list order is the order FirstInvalidField counts indices in.
TMetaData Catalogue(std::initializer_list<std::pair<const char*, const char*>> fields) {
  TMetaData catalogue;
  for (const auto& [id, type] : fields) catalogue.Items.push_back(TMeta{id, id, type, id});
  return catalogue;
}

}  // namespace

TEST(RaceNodeOf, ComparesExactly) {
  struct Case {
    const char* race;
    TRaceNode node;
  };
  // Only an exact lowercase match picks a race node. A capital letter, a space, quotes, an unknown
  // word or an empty string all fall back to Neutral rather than failing.
  const Case cases[] = {
      {"human", TRaceNode::Human},    {"orc", TRaceNode::Orc},
      {"undead", TRaceNode::Undead},  {"nightelf", TRaceNode::NightElf},
      {"Human", TRaceNode::Neutral},  {"night elf", TRaceNode::Neutral},
      {"human ", TRaceNode::Neutral}, {"", TRaceNode::Neutral},
      {"creeps", TRaceNode::Neutral}, {"\"orc\"", TRaceNode::Neutral},
  };
  // Quoting the race in the failure message makes a trailing space or an empty string visible.
  for (const auto& c : cases) EXPECT_EQ(RaceNodeOf(c.race), c.node) << '"' << c.race << '"';
}

TEST(RaceNodeCaption, InTreeOrder) {
  const char* captions[] = {"Human", "Orc", "Undead", "Night Elf", "Neutral"};
  // The cast assumes the enum values run from 0 up to kRaceNodeCount - 1 in tree order, and the
  // five captions require kRaceNodeCount to be at most five.
  for (int i = 0; i < kRaceNodeCount; ++i) {
    EXPECT_STREQ(RaceNodeCaption(static_cast<TRaceNode>(i)), captions[i]);
  }
}

TEST(UnitLabel, NameAndOwnId) {
  auto footman = MakeUnit("hfoo", "human", {{"unam", "Footman"}});
  EXPECT_EQ(UnitLabel(*footman), "Footman (hfoo)");
  // A unit with no name field shows "0" as its name, while an explicit empty name gives a label
  // that starts with a space.
  auto nameless = MakeUnit("hnon", "human", {{"uhpm", "1"}});
  EXPECT_EQ(UnitLabel(*nameless), "0 (hnon)");
  auto blank = MakeUnit("hbla", "human", {{"unam", ""}});
  EXPECT_EQ(UnitLabel(*blank), " (hbla)");
  auto custom = CreateCustomUnit(*footman, "h001", "Knight");
  EXPECT_EQ(UnitLabel(*custom), "Knight (h001)");
}

TEST(ChooseCellColour, FirstRuleThatApplies) {
  // Changing the value after AddProperty makes the current value differ from the stored 420, which
  // is what lets the "500" cell count as modified.
  auto unit = MakeUnit("hfoo", "human", {{"uhpm", "420"}, {"unam", "Footman"}});
  unit->SetValue("uhpm", "500");
  const TLVUnit hp{"uhpm", "int"};
  const TLVUnit name{"unam", "string"};
  const TLVUnit gold{"ugol", "int"};
  struct Case {
    int col, row;
    const TLVUnit* descriptor;
    const char* text;
    const TUnit* selected;
    TCellColour colour;
  };
  // Row 0 and column 0 are button face whatever the text. Red for an invalid value beats yellow
  // for a modified one. With no unit selected, only validity matters. With no descriptor, the cell
  // keeps the plain window colour.
  const Case cases[] = {
      {0, 0, nullptr, "Property", unit.get(), TCellColour::ButtonFace},
      {1, 0, nullptr, "Value", unit.get(), TCellColour::ButtonFace},
      {0, 3, nullptr, "x", unit.get(), TCellColour::ButtonFace},
      {0, 3, &hp, "abc", unit.get(), TCellColour::ButtonFace},
      {1, 1, &hp, "abc", unit.get(), TCellColour::Red},  // modified and invalid: red wins
      {1, 1, &hp, "500", unit.get(), TCellColour::Yellow},
      {1, 1, &hp, "500", nullptr, TCellColour::Window},  // nothing selected after Open
      {1, 1, &hp, "abc", nullptr, TCellColour::Red},
      {1, 2, &name, "Footman", unit.get(), TCellColour::Window},
      // A field the unit lacks is dimmed: it takes no edit, so it is neither red nor yellow.
      {1, 3, &gold, "0", unit.get(), TCellColour::Dimmed},
      {1, 3, &gold, "x", unit.get(), TCellColour::Dimmed},
      {1, 3, &gold, "0", nullptr, TCellColour::Window},
      {1, 1, nullptr, "abc", unit.get(), TCellColour::Window},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseCellColour(c.col, c.row, c.descriptor, c.text, c.selected), c.colour)
        << c.col << "," << c.row << " \"" << c.text << '"';
  }
}

TEST(AllValuesValid, EveryCatalogueField) {
  const TMetaData catalogue = Catalogue({{"uhpm", "int"}, {"uhpr", "float"}, {"ugol", "int"}});
  // "xxxx" is not in the catalogue, so its value never counts. "ugol" is in the catalogue but
  // missing from the unit, and it does not make the unit invalid.
  auto unit = MakeUnit("hfoo", "human", {{"uhpm", "420"}, {"uhpr", "0.25"}, {"xxxx", "bad"}});
  struct Step {
    const char* field;
    const char* value;
    int firstInvalid;
  };
  // The steps build on one unit. "fast" fails the float at index 1, and an empty string passes.
  // "1.5" fails the int at index 0, which hides index 1 at step five. Once uhpm is "1", ".5" shows
  // up as an invalid float at index 1.
  const Step steps[] = {
      {"uhpm", "420", -1}, {"uhpr", "fast", 1}, {"uhpr", "", -1},
      {"uhpm", "1.5", 0},  {"uhpr", ".5", 0},   {"uhpm", "1", 1},
  };
  for (const Step& step : steps) {
    unit->SetValue(step.field, step.value);
    EXPECT_EQ(FirstInvalidField(*unit, catalogue), step.firstInvalid)
        << step.field << " = \"" << step.value << '"';
    // AllValuesValid must agree with FirstInvalidField returning a negative index.
    EXPECT_EQ(AllValuesValid(*unit, catalogue), step.firstInvalid < 0);
  }
}

TEST(IsFieldEditable, OnlyTheUnitsOwnFields) {
  auto unit = MakeUnit("hfoo", "human", {{"uhpm", "420"}, {"unam", ""}});
  EXPECT_TRUE(IsFieldEditable(*unit, "uhpm"));
  EXPECT_TRUE(IsFieldEditable(*unit, "unam"));
  // Only fields the unit holds are editable, and the lookup is case-sensitive, so "UHPM" is
  // refused.
  EXPECT_FALSE(IsFieldEditable(*unit, "ugol"));
  EXPECT_FALSE(IsFieldEditable(*unit, "UHPM"));
}

TEST(CaptionColumnWidth, CaptionsGiveWayToTheValues) {
  struct Case {
    int natural, room, minValue, width;
  };
  // Worked numbers: with room 400, subtracting the minimum 160 leaves 240 for captions. With room
  // 300 only 140 would remain, but captions keep half the room, 150. With natural 100 and room
  // 150, half the room is 75, which wins. Zero or negative room gives 0.
  const Case cases[] = {
      {290, 800, 160, 290},  // room for both
      {290, 450, 160, 290},  // exactly room for both
      {290, 400, 160, 240},  // the values keep their minimum
      {290, 300, 160, 150},  // never below half of the room: the values scroll sideways
      {100, 150, 160, 75},  {4, 600, 160, 4}, {290, 0, 160, 0}, {290, -20, 160, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CaptionColumnWidth(c.natural, c.room, c.minValue), c.width)
        << c.natural << " in " << c.room << ", values at least " << c.minValue;
  }
}

TEST(EditorTitle, FileNameAndUnsavedChanges) {
  const std::string caption = "Warcraft III Unit Editor 2.00 (Aug 26 2002)";
  // A fresh document has no file name and no change, so the title is the bare caption.
  TDocumentState document;
  EXPECT_EQ(EditorTitle(caption, document), caption);
  document.MarkChanged();
  EXPECT_EQ(EditorTitle(caption, document), caption + " *");
  // Only the last path component reaches the title, and MarkClean also clears Modified. " *"
  // follows the file name whenever there are changes.
  document.MarkClean("/maps/My Map/war3map.zvk");
  EXPECT_FALSE(document.Modified());
  EXPECT_EQ(EditorTitle(caption, document), caption + " - war3map.zvk");
  document.MarkChanged();
  EXPECT_TRUE(document.Modified());
  EXPECT_EQ(EditorTitle(caption, document), caption + " - war3map.zvk *");
  // A later MarkClean replaces the file name shown.
  document.MarkClean("other.zvk");
  EXPECT_EQ(EditorTitle(caption, document), caption + " - other.zvk");
}

TEST(IsValidUnitIdLength, ExactlyFourBytes) {
  EXPECT_TRUE(IsValidUnitIdLength("h001"));
  // Length is counted in bytes: four spaces pass, but four letters where one takes two UTF-8 bytes
  // fail.
  EXPECT_TRUE(IsValidUnitIdLength("    "));
  EXPECT_FALSE(IsValidUnitIdLength("h01"));
  EXPECT_FALSE(IsValidUnitIdLength("h0001"));
  EXPECT_FALSE(IsValidUnitIdLength("abc\xC3\xA9"));  // four letters, five bytes
}

TEST(CreateCustomUnit, FromTheGameDataOfItsSource) {
  auto footman = MakeUnit("hfoo", "human", {{"unam", "Footman"}, {"uhpm", "420"}});
  // The source's edit to 999 is not copied. The new unit starts from the source's standard data,
  // and its standard name stays the source's name.
  footman->SetValue("uhpm", "999");
  auto knight = CreateCustomUnit(*footman, "h001", "Knight");
  EXPECT_TRUE(knight->IsCustom);
  EXPECT_EQ(knight->BaseId, "hfoo");
  EXPECT_EQ(knight->CustomId, "h001");
  EXPECT_EQ(knight->Race, "human");
  EXPECT_EQ(knight->GetValue("unam"), "Knight");
  EXPECT_EQ(knight->GetStandardValue("unam"), "Footman");
  EXPECT_EQ(knight->GetValue("uhpm"), "420");

  knight->SetValue("uhpm", "1");
  // Copying a custom unit still points BaseId at the original standard unit and drops the knight's
  // edit. Naming it after the base leaves nothing modified.
  auto lord = CreateCustomUnit(*knight, "h002", "Footman");
  EXPECT_EQ(lord->BaseId, "hfoo");
  EXPECT_EQ(lord->GetValue("uhpm"), "420");
  EXPECT_FALSE(lord->IsModified());  // the base's own name: nothing to save

  // When the source has no name field, the requested name is not applied. GetValue gives "0" and
  // the copy counts as unmodified.
  auto nameless = MakeUnit("hnon", "", {{"uhpm", "1"}});
  auto copy = CreateCustomUnit(*nameless, "h003", "Name");
  EXPECT_EQ(copy->GetValue("unam"), "0");
  EXPECT_FALSE(copy->IsModified());
}

TEST(RemoveCustomUnitsAndReset, LeavesTheStandardUnitsAtTheirGameData) {
  TUnitList units;
  // Add returns an index that Items turns back into a pointer, and the list keeps ownership.
  TUnit* footman = units.Items(units.Add(MakeUnit("hfoo", "human", {{"uhpm", "420"}})));
  TUnit* grunt = units.Items(units.Add(MakeUnit("ogru", "orc", {{"uhpm", "700"}})));
  TUnit* first = units.Items(units.Add(CreateCustomUnit(*footman, "h001", "A")));
  TUnit* second = units.Items(units.Add(CreateCustomUnit(*grunt, "o001", "B")));
  footman->SetValue("uhpm", "1");
  grunt->SetValue("uhpm", "2");

  // Custom units leave the list, and standard units keep their order but lose their edits.
  RemoveCustomUnitsAndReset(units);
  ASSERT_EQ(units.Count(), 2);
  EXPECT_EQ(units.Items(0), footman);
  EXPECT_EQ(units.Items(1), grunt);
  EXPECT_FALSE(footman->IsModified());
  EXPECT_FALSE(grunt->IsModified());
  // Removed units stay readable until they are released.
  EXPECT_EQ(first->CustomId, "h001");
  EXPECT_EQ(second->CustomId, "o001");
  // A removed unit is no longer found by IndexOf, though its memory stays readable.
  EXPECT_EQ(units.IndexOf(first), -1);
  // Released last, because first and second are read above and may not be read after this call.
  units.ReleaseRemoved();
}
