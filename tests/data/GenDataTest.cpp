// The generator's output is a data folder the loader reads and a unit data file that fits it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Conversions.h"
#include "GameData.h"
#include "UnitExchange.h"
#include "ZvkFile.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder under the system temp directory, named by the process id and
// removed again in TearDown. The decimal separator is set to '.' before any data is loaded.
class GenData : public ::testing::Test {
 protected:
  void SetUp() override {
    kestrin::SetDecimalSeparator('.');
    dir_ = fs::temp_directory_path() / ("gendata-test-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the generator; the folder and file land below this test's own directory.
  int Run(const std::string& arguments) {
    // Single quotes keep the program path as one shell word even when it holds spaces. The shell's
    // status is returned, and the tests treat 0 as success.
    const std::string command = std::string("'") + GENDATA_PROGRAM + "' " + arguments;
    return std::system(command.c_str());
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(GenData, WritesWhatTheLoaderReads) {
  ASSERT_EQ(Run("--units 60 --fields 30 --seed 3 --out '" + Path("Data") + "' --zvk '" +
                Path("changes.zvk") + "' --percent 50 --custom 5"),
            0);

  kestrin::TStringList strings;
  TMetaData catalogue;
  TUnitList units;
  NullProgressSink sink;
  LoadGameData(strings, catalogue, units, sink, Path("Data") + "/");
  EXPECT_EQ(units.Count(), 60);
  ASSERT_EQ(catalogue.Items.size(), 30u);
  // --fields 30 must give exactly 30 catalogue entries, and each one needs a caption.
  for (const auto& meta : catalogue.Items) EXPECT_FALSE(meta.Caption.empty()) << meta.Id;
  for (const auto& unit : units) {
    EXPECT_FALSE(unit->Race.empty()) << unit->BaseId;
    EXPECT_TRUE(unit->FindProperty("unam").has_value()) << unit->BaseId;
    for (const auto& meta : catalogue.Items)
      EXPECT_TRUE(IsValidValue(meta.TypeName, unit->GetValue(meta.Id)))
          << unit->BaseId << " " << meta.Id << " '" << unit->GetValue(meta.Id) << "'";
  }

  TZvkFile file;
  file.LoadFile(Path("changes.zvk"));
  // --custom 5 must give five custom entries. With --percent 50 of 60 units, the test accepts any
  // standard count from 11 to 49.
  EXPECT_EQ(file.GetCustomCount(), 5);
  EXPECT_GT(file.StandardCount, 10);
  EXPECT_LT(file.StandardCount, 50);
  ApplyUnitFile(units, file);
  // Applying the file appends the five custom units to the 60 loaded ones, giving 65.
  EXPECT_EQ(units.Count(), 65);
  // Each entry of the standard table names a unit of the folder and really changes it.
  int modified = 0;
  // Only standard units whose values now differ from their game data count. An entry that set a
  // value equal to the standard one would leave this sum below StandardCount.
  for (const auto& unit : units) modified += !unit->IsCustom && unit->IsModified();
  EXPECT_EQ(modified, file.StandardCount);
}

TEST_F(GenData, SameSeedSameFiles) {
  const std::string args = " --units 40 --fields 20 --percent 30 --custom 2";
  ASSERT_EQ(Run("--seed 5 --out '" + Path("a") + "' --zvk '" + Path("a.zvk") + "'" + args), 0);
  ASSERT_EQ(Run("--seed 5 --out '" + Path("b") + "' --zvk '" + Path("b.zvk") + "'" + args), 0);
  // Run c uses another seed and writes no unit file, so only its stats table is compared, and it
  // must differ from a's.
  ASSERT_EQ(Run("--seed 6 --out '" + Path("c") + "'" + args), 0);
  for (const char* file :
       {"Data.ini", "UI/EditorStrings.txt", "Units/UnitMetaData.txt", "Units/MeleeUnits.ini",
        "Units/NeutralUnits.ini", "Units/UnitStrings.txt", "Units/UnitArt.txt",
        "Units/UnitStats.slk", "Units/UnitCombat.slk"})
    EXPECT_EQ(ReadAll(dir_ / "a" / file), ReadAll(dir_ / "b" / file)) << file;
  EXPECT_EQ(ReadAll(dir_ / "a.zvk"), ReadAll(dir_ / "b.zvk"));
  EXPECT_NE(ReadAll(dir_ / "a" / "Units/UnitStats.slk"),
            ReadAll(dir_ / "c" / "Units/UnitStats.slk"));
}

TEST_F(GenData, RefusesBadOptions) {
  // Each of these runs must fail: no options, zero units, nine fields, a percent above 100, a
  // count with trailing letters, and an unknown option. The shell discards their error output.
  for (const char* arguments : {"", "--units 0 --out x", "--fields 9 --out x",
                                "--percent 101 --zvk x", "--units 12x --out x", "--frobnicate 1"})
    EXPECT_NE(Run(std::string(arguments) + " 2>/dev/null"), 0) << arguments;
  // No refused run may leave a folder named "x" in the working directory.
  EXPECT_FALSE(fs::exists("x"));
}

}  // namespace
