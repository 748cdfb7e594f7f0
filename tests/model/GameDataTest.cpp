/*
 * Tests loading a game's data folder. Data.ini names a strings table, a metadata catalogue and
 * numbered lists of unit INI, txt and slk files. LoadGameData reads them in that order into a
 * string list, a catalogue and a unit list, and reports progress to a sink. A fixture folder
 * checks one full load in detail. Scratch games, built from BaseGame plus per-case file changes,
 * check which inputs raise errors, how many units exist by then, and which odd inputs load without
 * error. UnitFiles tests each per-format loader on a small catalogue; the last tests cover
 * reserved capacity and ids that share a hash.
 */
#include "GameData.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../common/CollidingIds.h"
#include "Errors.h"
#include "ModelTestSupport.h"

namespace {

// The macro comes from the build; the trailing slash lets file names be appended directly.
const std::string kFixtureGame = std::string(KESTRIN_MODEL_FIXTURES) + "game/";

// Bundles the four outputs LoadGameData fills, so each test starts from empty ones.
struct Loaded {
  kestrin::TStringList strings;
  TMetaData catalogue;
  TUnitList units;
  RecordingSink sink;
};

// Lists properties in stored order with duplicates kept, so tests see every value and not only the
// one a lookup returns.
std::vector<std::string> PropertyList(const TUnit& unit) {
  std::vector<std::string> list;
  for (const TUnitProperty p : unit.Properties)
    list.push_back(std::string(p.Id) + "=" + std::string(p.Value));
  return list;
}

using Lines = std::vector<std::string>;

// A catalogue from metadata lines written as "id field type".
TMetaData MakeCatalogue(std::initializer_list<std::array<const char*, 3>> fields) {
  // Each row holds the id, the field, four empty columns and the type, which puts the type at
  // index 6; that is the index the too-short-line case reports. Returning after the folder is
  // removed is fine, since the file has already been read.
  ScratchDir dir;
  std::string text = "header\n";
  for (const auto& [id, field, type] : fields)
    text += std::string(id) + '\t' + field + "\t\t\t\t\t" + type + '\n';
  TMetaData catalogue;
  NullProgressSink sink;
  catalogue.LoadMetaData(dir.Write("Meta.txt", text), kestrin::TStringList(), sink);
  return catalogue;
}

std::unique_ptr<TUnit> StandardUnit(std::string baseId) {
  auto unit = std::make_unique<TUnit>();
  unit->BaseId = std::move(baseId);
  return unit;
}

}  // namespace

// DataDir is only built from the string here; the Data folder need not exist.
TEST(DataDirs, AppDirIsTheFolderOfThisProgram) {
  const std::string dir = AppDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_TRUE(std::filesystem::is_regular_file(dir + "test_model")) << dir;
  EXPECT_EQ(DataDir(), dir + "Data/");
}

// Only the value's backslashes become slashes; the base folder is kept as given, backslash
// included. An empty value yields the base folder itself, which is what a missing numbered key
// later tries to load.
TEST(DataDirs, BackslashInAValueIsAFolderSeparator) {
  EXPECT_EQ(DataPath("/a\\b/Data/", "Units\\Human\\units.ini"), "/a\\b/Data/Units/Human/units.ini");
  EXPECT_EQ(DataPath("/d/", "plain.txt"), "/d/plain.txt");
  EXPECT_EQ(DataPath("/d/", ""), "/d/");
}

// The fixture's Data.ini names its files with "\" and in sections and keys of mixed letter case.
TEST(LoadGameData, FixtureGame) {
  Loaded game;
  LoadGameData(game.strings, game.catalogue, game.units, game.sink, kFixtureGame);

  ASSERT_EQ(game.catalogue.Items.size(), 5u);
  EXPECT_EQ(game.catalogue.Items[0].Caption, "Name");
  EXPECT_EQ(game.strings.Values("hitpoints"), "Hit Points");

  // Units are kept in load order, and FindUnit returns the first unit with a given id.
  ASSERT_EQ(game.units.Count(), 4);
  const TUnit& footman = *game.units.Items(0);
  const TUnit& knight = *game.units.Items(1);
  const TUnit& secondFootman = *game.units.Items(2);
  const TUnit& grunt = *game.units.Items(3);
  EXPECT_EQ(game.units.FindUnit("hfoo"), &footman);
  EXPECT_EQ(grunt.BaseId, "ogru");
  // Units read from the game's own files are standard and start unmodified.
  for (const TUnit* unit : {&footman, &knight, &secondFootman, &grunt}) {
    EXPECT_FALSE(unit->IsCustom);
    EXPECT_FALSE(unit->IsModified());
  }

  // Every later value stays in the unit, but lookups find the one loaded first: unit INI before
  // txt before slk. An empty INI value adds nothing; an empty slk cell adds an empty value.
  EXPECT_EQ(PropertyList(footman), (Lines{"unam=Footman", "uhpm=420", "0=7", "uhpm=999", "umvs=270",
                                          "uhpm=1", "umvs=2", "ucol=31.0", "uabi=Adef,Aslo"}));
  EXPECT_EQ(footman.GetValue("uhpm"), "420");
  EXPECT_EQ(footman.GetStandardValue("umvs"), "270");
  EXPECT_EQ(footman.Race, "human");

  EXPECT_EQ(PropertyList(knight), (Lines{"unam=Knight", "uhpm=600", "umvs=350", "ucol=", "uabi="}));
  EXPECT_EQ(knight.Race, "\"human\"");  // the race cell keeps its quotes

  // The row is shorter than the header; the later table's race wins.
  EXPECT_EQ(PropertyList(grunt),
            (Lines{"unam=Grunt", "uhpm=700", "uabi=Aboe", "uhpm=", "umvs=", "ucol=1"}));
  EXPECT_EQ(grunt.Race, "Orc");

  // A second section of the same id makes a unit that txt sections and slk rows never reach.
  EXPECT_EQ(PropertyList(secondFootman), (Lines{"unam=Second Footman"}));
  EXPECT_EQ(secondFootman.Race, "");

  // Metadata reports count lines after the header, from 1, out of the file's 6 lines. Each unit
  // file first reports 0 of 0, then reports its section index out of its section count.
  const std::string meta = "Loading " + kFixtureGame + "Text/Meta.txt";
  const std::string first = "Loading " + kFixtureGame + "Units/First.ini";
  const std::string second = "Loading " + kFixtureGame + "Units/Second.ini";
  const std::string extra = "Loading " + kFixtureGame + "Units/Extra.txt";
  // The first report uses a fixed text rather than the metadata file's path.
  EXPECT_EQ(game.sink.reports, (std::vector<ProgressReport>{
                                   {"Loading UnitMetaData.txt", 0, 0},
                                   {meta, 1, 6},
                                   {meta, 2, 6},
                                   {meta, 3, 6},
                                   {meta, 4, 6},
                                   {meta, 5, 6},
                                   {first, 0, 0},
                                   {first, 0, 2},
                                   {first, 1, 2},
                                   {second, 0, 0},
                                   {second, 0, 2},
                                   {second, 1, 2},
                                   {extra, 0, 0},
                                   {extra, 0, 3},  // section 1 names no unit: no report
                                   {extra, 2, 3},
                               }));
}

// A small game in a scratch folder; each case changes the files it names (nullopt removes one).
using Files = std::map<std::string, std::optional<std::string>>;

// Shared by cases that replace Data.ini, so that they still load a working catalogue.
const std::string kMetaSection = "[MetaData]\nStrings=Strings.txt\nFile=Meta.txt\n";

// A one-unit game: hfoo gets Name from the INI file, HP from the txt file and HP again from the
// slk row.
Files BaseGame() {
  return {
      {"Data.ini", kMetaSection + "[Units]\nCount=1\n0=Units.ini\n[txt]\nCount=1\n0=Extra.txt\n"
                                  "[slk]\nCount=1\n0=Table.slk\n"},
      {"Strings.txt", "Name=Name\n"},
      {"Meta.txt", "header\nunam\tName\t\t\tName\t\tstring\nuhpm\tHP\t\t\tHP\t\tint\n"},
      {"Units.ini", "[hfoo]\nName=Footman\n"},
      {"Extra.txt", "[hfoo]\nHP=1\n"},
      {"Table.slk", "unitID\tHP\nhfoo\t420\n"},
  };
}

// A nullopt change keeps that file from being written, so it is missing. dir.Path() ends in a
// separator, which messages with a file name directly after {d} depend on.
void LoadScratchGame(const ScratchDir& dir, const Files& changes, Loaded& game) {
  Files files = BaseGame();
  for (const auto& [name, content] : changes) files[name] = content;
  for (const auto& [name, content] : files)
    if (content) dir.Write(name, *content);
  LoadGameData(game.strings, game.catalogue, game.units, game.sink, dir.Path());
}

// Replaces "{d}" with the data folder.
std::string WithDataDir(std::string text, const std::string& dataDir) {
  // Only the first occurrence is replaced; each message holds at most one.
  const std::size_t at = text.find("{d}");
  if (at != std::string::npos) text.replace(at, 3, dataDir);
  return text;
}

TEST(LoadGameData, FailureTable) {
  struct Case {
    const char* situation;
    Files changes;
    const char* message;
    int unitsLoaded;
  };
  // When Data.ini or a key is missing, the value read is empty. The path is then the data folder
  // itself, which cannot be opened as a file, hence messages ending at {d}. unitsLoaded shows how
  // far loading got: 0 before the unit INI files, 1 after them.
  const Case cases[] = {
      {"Data.ini missing", {{"Data.ini", std::nullopt}}, "Cannot open file {d}", 0},
      {"Strings missing", {{"Data.ini", "[MetaData]\nFile=Meta.txt\n"}}, "Cannot open file {d}", 0},
      {"File empty",
       {{"Data.ini", "[MetaData]\nStrings=Strings.txt\nFile=\n"}},
       "Cannot open file {d}",
       0},
      {"Strings table missing",
       {{"Strings.txt", std::nullopt}},
       "Cannot open file {d}Strings.txt",
       0},
      {"metadata table missing", {{"Meta.txt", std::nullopt}}, "Cannot open file {d}Meta.txt", 0},
      {"metadata line too short",
       {{"Meta.txt", "header\nunam\tName\t\t\tName\t\n"}},
       "List index out of bounds (6)",
       0},
      {"Units Count missing",
       {{"Data.ini", kMetaSection + "[Units]\n0=Units.ini\n"}},
       "'' is not a valid integer value",
       0},
      {"Units Count not a number",
       {{"Data.ini", kMetaSection + "[Units]\nCount=abc\n"}},
       "'abc' is not a valid integer value",
       0},
      {"Units Count with a fraction",
       {{"Data.ini", kMetaSection + "[Units]\nCount=1.0\n"}},
       "'1.0' is not a valid integer value",
       0},
      // The txt count is converted only after the unit INI files have been loaded.
      {"txt Count bad",
       {{"Data.ini", kMetaSection + "[Units]\nCount=1\n0=Units.ini\n[txt]\nCount=1x\n"}},
       "'1x' is not a valid integer value",
       1},
      {"slk numbered key missing",
       {{"Data.ini", kMetaSection + "[Units]\nCount=1\n0=Units.ini\n[txt]\nCount=0\n"
                                    "[slk]\nCount=1\n"}},
       "Cannot open file {d}",
       1},
      {"slk numbered key with a leading zero",
       {{"Data.ini", kMetaSection + "[Units]\nCount=1\n0=Units.ini\n[txt]\nCount=0\n"
                                    "[slk]\nCount=1\n00=Table.slk\n"}},
       "Cannot open file {d}",
       1},
      {"slk table missing", {{"Table.slk", std::nullopt}}, "Cannot open file {d}Table.slk", 1},
      {"slk table without lines", {{"Table.slk", ""}}, "List index out of bounds (0)", 1},
      {"slk row longer than its header",
       {{"Table.slk", "unitID\trace\tName\nhfoo\thuman\tCaptain\t9\n"}},
       "List index out of bounds (3)",
       1},
  };
  // A fresh folder and fresh outputs for each case keep the cases independent; SCOPED_TRACE labels
  // every failure with its situation.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    ScratchDir dir;
    Loaded game;
    try {
      LoadScratchGame(dir, c.changes, game);
      ADD_FAILURE() << "no error";
    } catch (const kestrin::Exception& error) {
      // Messages carry the scratch folder's absolute path, so the expected text has it substituted
      // before comparing.
      EXPECT_EQ(error.what(), WithDataDir(c.message, dir.Path()));
    }
    // This check runs whether or not an error was raised, so every case also fixes how many units
    // existed at that point.
    EXPECT_EQ(game.units.Count(), c.unitsLoaded);
  }
}

// The error comes after the row's earlier cells have been applied. The race cell and the Name cell
// stay, added after the INI and txt values, while the fourth cell, which has no header, raises
// EListError.
TEST(LoadGameData, RowLongerThanItsHeaderKeepsTheCellsBeforeIt) {
  ScratchDir dir;
  Loaded game;
  EXPECT_THROW(
      LoadScratchGame(dir, {{"Table.slk", "unitID\trace\tName\nhfoo\thuman\tCaptain\t9\n"}}, game),
      kestrin::EListError);
  EXPECT_EQ(game.units.Items(0)->Race, "human");
  EXPECT_EQ(PropertyList(*game.units.Items(0)), (Lines{"unam=Footman", "uhpm=1", "unam=Captain"}));
}

// Cases that load without error. Counts of zero or below load nothing. Section and key names match
// in any letter case. A count of $1 reads as hexadecimal 1.
TEST(LoadGameData, QuietCases) {
  struct Case {
    const char* situation;
    Files changes;
    int units;
    std::vector<ProgressReport> unitFileReports;  // after the metadata reports; "{d}" expanded
  };
  // The Count of 2147483647 does not mean that many visits: loading stops after the last numbered
  // key. A run of missing keys is reported once as {d}, and txt with no keys reports {d} once.
  // With keys 0 and 2147483646, the whole gap between them is a single {d} report.
  const Case cases[] = {
      {"all counts zero",
       {{"Data.ini", kMetaSection + "[Units]\nCount=0\n[txt]\nCount=0\n[slk]\nCount=0\n"}},
       0,
       {}},
      {"negative counts",
       {{"Data.ini", kMetaSection + "[Units]\nCount=-3\n[txt]\nCount=-1\n[slk]\nCount=-2\n"}},
       0,
       {}},
      {"keys in other letter case, hexadecimal count",
       {{"Data.ini",
         "[metadata]\nSTRINGS=Strings.txt\nfile=Meta.txt\n[UNITS]\ncount=$1\n"
         "0=Units.ini\n[Txt]\nCOUNT=0\n[SLK]\nCount=0\n"}},
       1,
       {{"Loading {d}Units.ini", 0, 0}, {"Loading {d}Units.ini", 0, 1}}},
      // Each such key names the data folder, which loads nothing; a run of them is reported
      // once.
      {"numbered keys missing or empty in Units and txt",
       {{"Data.ini", kMetaSection + "[Units]\nCount=2\n1=\n[txt]\nCount=1\n[slk]\nCount=0\n"}},
       0,
       {{"Loading {d}", 0, 0}, {"Loading {d}", 0, 0}}},
      {"a Count far beyond the last numbered key",
       {{"Data.ini", kMetaSection + "[Units]\nCount=2147483647\n0=Units.ini\n2=Units.ini\n"
                                    "[txt]\nCount=2147483647\n[slk]\nCount=0\n"}},
       2,
       {{"Loading {d}Units.ini", 0, 0},
        {"Loading {d}Units.ini", 0, 1},
        {"Loading {d}", 0, 0},
        {"Loading {d}Units.ini", 0, 0},
        {"Loading {d}Units.ini", 0, 1},
        {"Loading {d}", 0, 0},
        {"Loading {d}", 0, 0}}},
      {"a numbered key far beyond the others",
       {{"Data.ini", kMetaSection + "[Units]\nCount=2147483647\n0=Units.ini\n2147483646=Units.ini\n"
                                    "[txt]\nCount=0\n[slk]\nCount=0\n"}},
       2,
       {{"Loading {d}Units.ini", 0, 0},
        {"Loading {d}Units.ini", 0, 1},
        {"Loading {d}", 0, 0},
        {"Loading {d}Units.ini", 0, 0},
        {"Loading {d}Units.ini", 0, 1}}},
      // Only the plain decimal keys count, in the order of their numbers, not of their lines.
      {"numbered keys out of order, with a sign or a leading zero",
       {{"Data.ini", kMetaSection +
                         "[Units]\nCount=3\n2=Units.ini\n01=Units.ini\n+1=Units.ini\n0=None.ini\n"
                         "[txt]\nCount=0\n[slk]\nCount=0\n"}},
       1,
       {{"Loading {d}None.ini", 0, 0},
        {"Loading {d}", 0, 0},
        {"Loading {d}Units.ini", 0, 0},
        {"Loading {d}Units.ini", 0, 1}}},
      {"unit INI and txt files missing",
       {{"Units.ini", std::nullopt}, {"Extra.txt", std::nullopt}, {"Table.slk", "unitID\n"}},
       0,
       {{"Loading {d}Units.ini", 0, 0}, {"Loading {d}Extra.txt", 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    ScratchDir dir;
    Loaded game;
    LoadScratchGame(dir, c.changes, game);
    // Every case keeps BaseGame's two-field catalogue, so the metadata reports are 1 and 2 out of
    // its 3 lines.
    EXPECT_EQ(game.catalogue.Items.size(), 2u);
    EXPECT_EQ(game.units.Count(), c.units);
    std::vector<ProgressReport> expected = {{"Loading UnitMetaData.txt", 0, 0},
                                            {"Loading " + dir.Path() + "Meta.txt", 1, 3},
                                            {"Loading " + dir.Path() + "Meta.txt", 2, 3}};
    for (ProgressReport report : c.unitFileReports) {
      report.text = WithDataDir(report.text, dir.Path());
      expected.push_back(report);
    }
    EXPECT_EQ(game.sink.reports, expected);
  }
}

// ubid's field is named unitID, so an slk column headed unitID holds values. Race is only the name
// of urac, not the unit's race.
class UnitFiles : public ::testing::Test {
 protected:
  TMetaData catalogue = MakeCatalogue({{{"unam", "Name", "string"}},
                                       {{"uhpm", "HP", "int"}},
                                       {{"urac", "Race", "string"}},
                                       {{"ubid", "unitID", "string"}}});
  TUnitList units;
  ScratchDir dir;
  RecordingSink sink;
};

// A section makes a unit whether or not its name is known, and an empty section still makes one. A
// key outside the catalogue becomes id 0, as Armor=2 shows. The lowercase repeat of Name adds
// nothing.
TEST_F(UnitFiles, UnitIniMakesAUnitPerSectionEvenForUnknownNames) {
  const std::string path = dir.Write("Units.ini",
                                     "[hfoo]\nName=Footman\nHP=\nArmor=2\nname=ignored\n"
                                     "[hfoo]\nHP=1\n[ogru]\n");
  LoadUnitsFile(path, catalogue, units, sink);
  ASSERT_EQ(units.Count(), 3);
  EXPECT_EQ(PropertyList(*units.Items(0)), (Lines{"unam=Footman", "0=2"}));
  EXPECT_EQ(units.Items(0)->GetValue("uhpm"), "0");  // the empty value made no property
  EXPECT_EQ(units.Items(1)->BaseId, "hfoo");         // a repeated section reads as its first one
  EXPECT_EQ(PropertyList(*units.Items(1)), (Lines{"unam=Footman", "0=2"}));
  EXPECT_TRUE(units.Items(2)->Properties.empty());
  EXPECT_EQ(units.FindUnit("hfoo"), units.Items(0));
}

// Unlike the INI loader, txt drops keys outside the catalogue. [HKNI] reaches no unit, and only
// the matching hfoo section, index 1 of 3, is reported.
TEST_F(UnitFiles, TxtAddsOnlyCatalogueFieldsToUnitsThatExist) {
  units.Add(StandardUnit("hfoo"));
  units.Add(StandardUnit("hkni"));
  const std::string path =
      dir.Write("Extra.txt", "[HKNI]\nHP=9\n[hfoo]\nArmor=2\nHP=5\n[none]\nHP=1\n");
  LoadTxtFile(path, catalogue, units, sink);
  EXPECT_EQ(PropertyList(*units.Items(0)), (Lines{"uhpm=5"}));
  EXPECT_TRUE(units.Items(1)->Properties.empty());
  const std::string text = "Loading " + path;
  EXPECT_EQ(sink.reports, (std::vector<ProgressReport>{{text, 0, 0}, {text, 1, 3}}));
}

// A cell whose first character is a quote loses its first and its last characters, whether the
// last is a quote or not. So "Footman without a closing quote becomes Footma, and a one-character
// cell becomes empty. Cells that do not start with a quote, even with one leading space, are kept
// as they are.
TEST_F(UnitFiles, SlkQuoteRule) {
  const std::pair<const char*, const char*> cases[] = {
      {"\"Footman\"", "Footman"}, {"\"Footman", "Footma"}, {"\"", ""}, {"\"\"", ""}, {"\"x", ""},
      {"a\"b\"", "a\"b\""},       {" \"x\"", " \"x\""},    {"", ""},
  };
  // The id column's header is not a field, so each unit gets only its Name cell; one unit and one
  // row per case.
  std::string table = "id\tName\n";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    units.Add(StandardUnit("u" + std::to_string(i)));
    table += "u" + std::to_string(i) + '\t' + cases[i].first + '\n';
  }
  LoadSlkFile(dir.Write("Table.slk", table), catalogue, units);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(PropertyList(*units.Items(static_cast<int>(i))),
              (Lines{std::string("unam=") + cases[i].second}))
        << cases[i].first;
}

// Of the two hfoo units, only the first gets the row's values; the second stays empty. HFOO
// matches no unit. The row for nope is skipped before its cell count is checked. The short hkni
// row keeps the quotes in its race cell, and the comment column, which is not a field, is dropped.
TEST_F(UnitFiles, SlkColumnsRowsAndRace) {
  units.Add(StandardUnit("hfoo"));
  units.Add(StandardUnit("hfoo"));
  units.Add(StandardUnit("hkni"));
  // Column 0 is a catalogue field, so the id itself becomes a value; "Race" is only a field name.
  LoadSlkFile(dir.Write("A.slk",
                        "unitID\trace\tRace\tHP\tcomment\n"
                        "hfoo\thuman\t\"Human\"\t420\tx\n"
                        "HFOO\torc\t\t1\n"
                        "nope\torc\t\t1\textra cells are not checked\tfor a passed-over row\n"
                        "hkni\t\"human\"\n"),
              catalogue, units);
  EXPECT_EQ(PropertyList(*units.Items(0)), (Lines{"ubid=hfoo", "urac=Human", "uhpm=420"}));
  EXPECT_EQ(units.Items(0)->Race, "human");
  EXPECT_TRUE(units.Items(1)->Properties.empty());
  EXPECT_EQ(units.Items(1)->Race, "");
  EXPECT_EQ(PropertyList(*units.Items(2)), (Lines{"ubid=hkni"}));
  EXPECT_EQ(units.Items(2)->Race, "\"human\"");

  // A column 0 named "race" makes the id the race; the later table's race wins.
  LoadSlkFile(dir.Write("B.slk", "race\tHP\nhkni\t600\n"), catalogue, units);
  EXPECT_EQ(units.Items(2)->Race, "hkni");
  EXPECT_EQ(PropertyList(*units.Items(2)), (Lines{"ubid=hkni", "uhpm=600"}));
}

// A table with only a header, or with rows that are empty or a lone carriage return, adds nothing.
// A file starting with a zero byte fails at index 0, like a table with no lines.
TEST_F(UnitFiles, SlkWithoutRowsOrHeaderCells) {
  units.Add(StandardUnit("hfoo"));
  LoadSlkFile(dir.Write("HeaderOnly.slk", "unitID\tHP"), catalogue, units);
  LoadSlkFile(dir.Write("EmptyRows.slk", "unitID\n\n\r\n"), catalogue, units);
  EXPECT_TRUE(units.Items(0)->Properties.empty());
  try {
    LoadSlkFile(dir.Write("Missing.slk", std::string("\0unitID", 7)), catalogue, units);
    ADD_FAILURE() << "no error";
  } catch (const kestrin::EListError& error) {
    EXPECT_STREQ(error.what(), "List index out of bounds (0)");
  }
}

// A unit reserves room for what it is given, not for every field of the catalogue: 10,000 empty
// sections under a catalogue of 100,000 fields once asked for gigabytes.
TEST(UnitReservation, FollowsWhatTheUnitIsGiven) {
  ScratchDir dir;
  std::string meta = "header\n";
  for (int i = 0; i < 100000; ++i)
    meta += "f" + std::to_string(i) + "\tField" + std::to_string(i) + "\t\t\t\t\tint\n";
  TMetaData catalogue;
  NullProgressSink sink;
  catalogue.LoadMetaData(dir.Write("Meta.txt", meta), kestrin::TStringList(), sink);
  TUnitList units;
  // Field1 and Field2 come from the INI file, Field3 from txt, and Field4 and Field5 from the slk
  // row: five properties in all.
  LoadUnitsFile(dir.Write("Units.ini", "[none]\n[two]\nField1=a\nField2=b\n"), catalogue, units,
                sink);
  LoadTxtFile(dir.Write("Extra.txt", "[two]\nField3=c\n"), catalogue, units, sink);
  LoadSlkFile(dir.Write("Table.slk", "id\tField4\tField5\ntwo\td\te\n"), catalogue, units);
  // An empty section reserves nothing.
  EXPECT_EQ(units.Items(0)->Properties.capacity(), 0u);
  EXPECT_EQ(units.Items(1)->Properties.size(), 5u);
  EXPECT_LE(units.Items(1)->Properties.capacity(), 8u);
}

// Unit ids and field names that share their FNV-1a hash load like any others: each unit is
// found by its id, each field by its name, the first of each wins. (How evenly such texts spread
// over the tables is the index's own test.)
TEST(LoadGameData, IdsBuiltToCollideLoadLikeAnyOthers) {
  const std::vector<std::string> ids = FnvCollidingIds(10);
  std::string meta = "header\n";
  std::string unitsIni;
  std::string txt;
  // The table's single field column is headed ids[1], which is field f1.
  std::string slk = "id\t" + ids[1] + "\n";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    meta += "f" + std::to_string(i) + '\t' + ids[i] + "\t\t\t\t\tint\n";
    unitsIni += "[" + ids[i] + "]\n" + ids[i] + "=" + std::to_string(i) + "\n";
    txt += "[" + ids[i] + "]\n" + ids[(i + 1) % ids.size()] + "=t" + std::to_string(i) + "\n";
    slk += ids[i] + "\ts" + std::to_string(i) + "\n";
  }
  meta += "again\t" + ids[0] + "\t\t\t\t\tint\n";  // a later entry of a field name is never found
  unitsIni += "[" + ids[0] + "]\n";                // nor a later unit of an id
  ScratchDir dir;
  Loaded game;
  LoadScratchGame(
      dir, {{"Meta.txt", meta}, {"Units.ini", unitsIni}, {"Extra.txt", txt}, {"Table.slk", slk}},
      game);
  // Ten units plus the repeated section of ids[0].
  ASSERT_EQ(game.units.Count(), static_cast<int>(ids.size()) + 1);
  // For i = 1, f1 is both the INI field and the table's column, so the INI's 1 wins over s1. For i
  // = 0, f1 is the txt field, so t0 wins. For i = 9, the next field wraps around to f0.
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const std::string field = "f" + std::to_string(i);
    const std::string next = "f" + std::to_string((i + 1) % ids.size());
    ASSERT_EQ(game.catalogue.FieldToId(ids[i]), field);
    const TUnit* unit = game.units.FindUnit(ids[i]);
    ASSERT_EQ(unit, game.units.Items(static_cast<int>(i)));
    ASSERT_EQ(unit->GetValue(field), std::to_string(i));
    ASSERT_EQ(unit->GetValue(next), "t" + std::to_string(i));
    // The table's one field column: after the unit INI file's and the txt file's values.
    ASSERT_EQ(unit->GetValue("f1"), i == 1 ? "1" : i == 0 ? "t0" : "s" + std::to_string(i));
  }
  // The repeated section made a last unit of ids[0], which FindUnit never returns, because the
  // first unit with that id wins.
  EXPECT_EQ(game.units.Items(static_cast<int>(ids.size()))->BaseId, ids[0]);
}
