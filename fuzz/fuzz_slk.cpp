// Feeds arbitrary text, as an slk table, to the slk loader, with a small catalogue and a few
// standard units (one id twice, one empty id). The loader must add to each unit exactly the
// properties and the race that the rows naming it give, and fail only with the list index error:
// for a table without lines, or at the first row of an existing unit with more cells than the
// header line.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Errors.h"
#include "FuzzCheck.h"
#include "GameData.h"
#include "TextFile.h"

namespace {

const TScratchFile scratch("UnitData.slk");

TMetaData MakeCatalogue() {
  TMetaData catalogue;
  // Field names of the test fixtures and the sample data; "HP" twice, so the first must win.
  catalogue.Items = {
      {"unam", "Name", "string", ""},     {"uhpm", "HP", "int", ""},
      {"umvs", "spd", "int", ""},         {"ucol", "collision", "float", ""},
      {"uabi", "abilList", "string", ""}, {"uhp2", "HP", "int", ""},
      {"uhpm", "HitPoints", "int", ""},   {"ulev", "Level", "int", ""},
      {"umvs", "MoveSpeed", "int", ""},   {"uuid", "unitID", "string", ""},
  };
  return catalogue;
}

const TMetaData catalogue = MakeCatalogue();

void AddUnits(TUnitList& units) {
  for (const char* id : {"hfoo", "hkni", "ogru", "hfoo", "", "hlab", "hpik"}) {
    auto unit = std::make_unique<TUnit>();
    unit->BaseId = id;
    units.Add(std::move(unit));
  }
}

// What loading the table must do, worked out from the rule on its own.
struct Expected {
  bool fails = false;
  std::string message;
  std::map<const TUnit*, std::size_t> added;
  std::map<const TUnit*, std::string> race;
};

Expected Expect(std::string_view text, const TUnitList& units) {
  Expected expected;
  const std::vector<std::string_view> lines = kestrin::SplitLines(text);
  if (lines.empty()) return {true, "List index out of bounds (0)", {}, {}};
  std::vector<std::string_view> names;
  SplitText(lines[0], '\t', names);
  std::vector<std::string_view> cells;
  for (std::size_t r = 1; r < lines.size(); ++r) {
    SplitText(lines[r], '\t', cells);
    const TUnit* unit = units.FindUnit(cells[0]);
    if (unit == nullptr) continue;
    for (std::size_t j = 0; j < cells.size(); ++j) {
      if (j >= names.size()) {
        expected.fails = true;
        expected.message = "List index out of bounds (" + std::to_string(names.size()) + ")";
        return expected;
      }
      if (names[j] == "race")
        expected.race[unit] = cells[j];
      else if (catalogue.FieldToId(names[j]) != "0")
        ++expected.added[unit];
    }
  }
  return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text = TextOf(data, size);
  TUnitList units;
  AddUnits(units);
  const Expected expected = Expect(text, units);

  bool failed = false;
  try {
    LoadSlkFile(scratch.Write(text), catalogue, units);
  } catch (const kestrin::EListError& error) {
    failed = true;
    FUZZ_CHECK(error.what() == expected.message);
  }
  FUZZ_CHECK(failed == expected.fails);
  for (const auto& unit : units) {
    const auto added = expected.added.find(unit.get());
    FUZZ_CHECK(unit->Properties.size() == (added == expected.added.end() ? 0 : added->second));
    const auto race = expected.race.find(unit.get());
    FUZZ_CHECK(unit->Race == (race == expected.race.end() ? "" : race->second));
    for (const TUnitProperty& property : unit->Properties) {
      FUZZ_CHECK(property.Value == property.StandardValue);
      FUZZ_CHECK(unit->GetValue(property.Id) == unit->FindProperty(property.Id)->Value);
    }
  }
  return 0;
}
