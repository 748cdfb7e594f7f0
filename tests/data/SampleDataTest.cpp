// The bundled sample game data, loaded through the model as the editor loads it at start-up.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Conversions.h"
#include "GameData.h"

namespace {

struct TSampleData {
  kestrin::TStringList Strings;
  TMetaData Catalogue;
  TUnitList Units;

  TSampleData() {
    // The data writes decimals with a point.
    kestrin::SetDecimalSeparator('.');
    NullProgressSink sink;
    LoadGameData(Strings, Catalogue, Units, sink, KESTRIN_SOURCE_DATA_DIR);
  }
};

const TSampleData& Sample() {
  static const TSampleData data;
  return data;
}

const TUnit& Unit(const char* id) {
  const TUnit* unit = Sample().Units.FindUnit(id);
  if (!unit) throw std::runtime_error(std::string("no unit ") + id);
  return *unit;
}

TEST(SampleData, HasTheUnitsOfEveryRace) {
  const auto& units = Sample().Units;
  EXPECT_GE(units.Count(), 60);
  std::multiset<std::string> races;
  for (const auto& unit : units) races.insert(unit->Race);
  for (const char* race : {"human", "orc", "undead", "nightelf", "creeps", "critters", "neutral"})
    EXPECT_GE(races.count(race), 3u) << race;
  // Every unit has a row in the stats table, which gives the race.
  EXPECT_EQ(races.count(""), 0u);
}

struct ValueCase {
  const char* unit;
  const char* field;
  const char* value;
};
const ValueCase kKnownValues[] = {
    {"hpik", "unam", "Pikeman"},        // unit INI file
    {"hpik", "uhit", "420"},            // stats table
    {"hpik", "ua1c", "1.35"},           // combat table
    {"hpik", "utip", "Train Pikeman"},  // text INI file
    {"hpik", "uutt",                    // quoted INI value, quotes gone
     "Sturdy infantry with a long reach. Holds the line against cavalry. Can learn Shield Wall."},
    {"hpik", "ua1g", "ground,structure,debris,item,ward"},  // quoted table cell, quotes gone
    {"hcrs", "umsl", "Missiles\\Bolt\\Bolt.mdl"},           // art INI file
    {"Hmar", "uhit", "1100"},  // the unit INI file's value, not the stats table's 725
    {"Hmar", "usuf", "(Campaign)"},
    {"Hmar", "ucam", "1"},
    {"Hcom", "upat", "STR"},
    {"hgry", "uaen", "3"},
    {"nmlk", "umvh", "-15.0"},
    {"ninn", "unam", "Wayfarer's Inn"},
    {"nhrl", "unam", "Herald of Ashvale"},  // last section of the last unit INI file
};

TEST(SampleData, KnownValues) {
  for (const auto& c : kKnownValues) {
    const TUnit& unit = Unit(c.unit);
    EXPECT_EQ(unit.GetValue(c.field), c.value) << c.unit << " " << c.field;
    EXPECT_EQ(unit.GetStandardValue(c.field), c.value) << c.unit << " " << c.field;
  }
}

TEST(SampleData, DuplicateHitPointsStayBehindTheFirst) {
  int hitPoints = 0;
  for (const auto& property : Unit("Hmar").Properties) hitPoints += property.Id == "uhit";
  EXPECT_EQ(hitPoints, 2);
}

TEST(SampleData, EmptyIniValueGivesNoProperty) {
  EXPECT_FALSE(Unit("nmud").FindProperty("uabi").has_value());
  EXPECT_EQ(Unit("nmud").GetValue("uabi"), "0");
}

TEST(SampleData, CutUnitIsNotLoaded) {
  // It still has a text section and a stats row; both are passed over.
  EXPECT_EQ(Sample().Units.FindUnit("hsct"), nullptr);
}

TEST(SampleData, CatalogueHasCaptionsAndEveryKindOfType) {
  const auto& catalogue = Sample().Catalogue;
  EXPECT_GE(catalogue.Items.size(), 60u);
  std::set<std::string> typeNames;
  for (const auto& meta : catalogue.Items) {
    EXPECT_FALSE(meta.Caption.empty()) << meta.Id;
    EXPECT_EQ(meta.Id.size(), 4u) << meta.Id;
    typeNames.insert(meta.TypeName);
  }
  for (const char* type : {"int", "float", "ufloat", "attackBits", "string"})
    EXPECT_EQ(typeNames.count(type), 1u) << type;
  EXPECT_EQ(catalogue.FieldToId("Name"), "unam");
  EXPECT_EQ(catalogue.FieldToId("HitPoints"), "uhit");
  ASSERT_NE(catalogue.FindById("uhit"), nullptr);
  EXPECT_EQ(catalogue.FindById("uhit")->Caption, "Stats - Hit Points");
}

// What the user sees first must not be red: every standard value fits its field's type, and no
// unit starts modified.
TEST(SampleData, EveryValueIsValidAndStandard) {
  const auto& catalogue = Sample().Catalogue;
  for (const auto& unit : Sample().Units) {
    EXPECT_FALSE(unit->IsModified()) << unit->BaseId;
    EXPECT_TRUE(unit->FindProperty("unam").has_value()) << unit->BaseId;
    for (const auto& meta : catalogue.Items) {
      const std::string_view value = unit->GetValue(meta.Id);
      EXPECT_TRUE(IsValidValue(meta.TypeName, value))
          << unit->BaseId << " " << meta.Id << " '" << value << "'";
    }
  }
}

}  // namespace
