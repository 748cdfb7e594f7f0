// The decisions of the editor's windows, without a window.
#include <gtest/gtest.h>

#include "EditorRules.h"

namespace {

std::unique_ptr<TUnit> MakeUnit(std::string id, std::string race,
                                std::initializer_list<std::pair<const char*, const char*>> values) {
  auto unit = std::make_unique<TUnit>();
  unit->BaseId = std::move(id);
  unit->Race = std::move(race);
  for (const auto& [field, value] : values) unit->AddProperty(field, value);
  return unit;
}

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
  const Case cases[] = {
      {"human", TRaceNode::Human},    {"orc", TRaceNode::Orc},
      {"undead", TRaceNode::Undead},  {"nightelf", TRaceNode::NightElf},
      {"Human", TRaceNode::Neutral},  {"night elf", TRaceNode::Neutral},
      {"human ", TRaceNode::Neutral}, {"", TRaceNode::Neutral},
      {"creeps", TRaceNode::Neutral}, {"\"orc\"", TRaceNode::Neutral},
  };
  for (const auto& c : cases) EXPECT_EQ(RaceNodeOf(c.race), c.node) << '"' << c.race << '"';
}

TEST(RaceNodeCaption, InTreeOrder) {
  const char* captions[] = {"Human", "Orc", "Undead", "Night Elf", "Neutral"};
  for (int i = 0; i < kRaceNodeCount; ++i) {
    EXPECT_STREQ(RaceNodeCaption(static_cast<TRaceNode>(i)), captions[i]);
  }
}

TEST(UnitLabel, NameAndOwnId) {
  auto footman = MakeUnit("hfoo", "human", {{"unam", "Footman"}});
  EXPECT_EQ(UnitLabel(*footman), "Footman (hfoo)");
  auto nameless = MakeUnit("hnon", "human", {{"uhpm", "1"}});
  EXPECT_EQ(UnitLabel(*nameless), "0 (hnon)");
  auto blank = MakeUnit("hbla", "human", {{"unam", ""}});
  EXPECT_EQ(UnitLabel(*blank), " (hbla)");
  auto custom = CreateCustomUnit(*footman, "h001", "Knight");
  EXPECT_EQ(UnitLabel(*custom), "Knight (h001)");
}

TEST(ChooseCellColour, FirstRuleThatApplies) {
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
      {1, 3, &gold, "0", unit.get(), TCellColour::Window},
      {1, 3, &gold, "x", unit.get(), TCellColour::Red},
      {1, 1, nullptr, "abc", unit.get(), TCellColour::Window},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseCellColour(c.col, c.row, c.descriptor, c.text, c.selected), c.colour)
        << c.col << "," << c.row << " \"" << c.text << '"';
  }
}

TEST(AllValuesValid, EveryCatalogueField) {
  const TMetaData catalogue = Catalogue({{"uhpm", "int"}, {"uhpr", "float"}, {"ugol", "int"}});
  auto unit = MakeUnit("hfoo", "human", {{"uhpm", "420"}, {"uhpr", "0.25"}, {"xxxx", "bad"}});
  EXPECT_TRUE(AllValuesValid(*unit, catalogue));
  unit->SetValue("uhpr", "fast");
  EXPECT_FALSE(AllValuesValid(*unit, catalogue));
  unit->SetValue("uhpr", "");
  EXPECT_TRUE(AllValuesValid(*unit, catalogue));
  unit->SetValue("uhpm", "1.5");
  EXPECT_FALSE(AllValuesValid(*unit, catalogue));
}

TEST(IsValidUnitIdLength, ExactlyFourBytes) {
  EXPECT_TRUE(IsValidUnitIdLength("h001"));
  EXPECT_TRUE(IsValidUnitIdLength("    "));
  EXPECT_FALSE(IsValidUnitIdLength("h01"));
  EXPECT_FALSE(IsValidUnitIdLength("h0001"));
  EXPECT_FALSE(IsValidUnitIdLength("abc\xC3\xA9"));  // four letters, five bytes
}

TEST(CreateCustomUnit, FromTheGameDataOfItsSource) {
  auto footman = MakeUnit("hfoo", "human", {{"unam", "Footman"}, {"uhpm", "420"}});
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
  auto lord = CreateCustomUnit(*knight, "h002", "Footman");
  EXPECT_EQ(lord->BaseId, "hfoo");
  EXPECT_EQ(lord->GetValue("uhpm"), "420");
  EXPECT_FALSE(lord->IsModified());  // the base's own name: nothing to save

  auto nameless = MakeUnit("hnon", "", {{"uhpm", "1"}});
  auto copy = CreateCustomUnit(*nameless, "h003", "Name");
  EXPECT_EQ(copy->GetValue("unam"), "0");
  EXPECT_FALSE(copy->IsModified());
}

TEST(RemoveCustomUnitsAndReset, LeavesTheStandardUnitsAtTheirGameData) {
  TUnitList units;
  TUnit* footman = units.Items(units.Add(MakeUnit("hfoo", "human", {{"uhpm", "420"}})));
  TUnit* grunt = units.Items(units.Add(MakeUnit("ogru", "orc", {{"uhpm", "700"}})));
  TUnit* first = units.Items(units.Add(CreateCustomUnit(*footman, "h001", "A")));
  TUnit* second = units.Items(units.Add(CreateCustomUnit(*grunt, "o001", "B")));
  footman->SetValue("uhpm", "1");
  grunt->SetValue("uhpm", "2");

  RemoveCustomUnitsAndReset(units);
  ASSERT_EQ(units.Count(), 2);
  EXPECT_EQ(units.Items(0), footman);
  EXPECT_EQ(units.Items(1), grunt);
  EXPECT_FALSE(footman->IsModified());
  EXPECT_FALSE(grunt->IsModified());
  // Removed units stay readable until they are released.
  EXPECT_EQ(first->CustomId, "h001");
  EXPECT_EQ(second->CustomId, "o001");
  EXPECT_EQ(units.IndexOf(first), -1);
  units.ReleaseRemoved();
}
