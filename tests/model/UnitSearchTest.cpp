#include "UnitSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

#include "EditorRules.h"
#include "UnitIds.h"

namespace {

std::unique_ptr<TUnit> MakeUnit(std::string baseId, std::string customId, const char* name) {
  auto unit = std::make_unique<TUnit>();
  unit->BaseId = std::move(baseId);
  unit->IsCustom = !customId.empty();
  unit->CustomId = std::move(customId);
  if (name != nullptr) unit->AddProperty("unam", name);
  return unit;
}

// Runs the body under a UTF-8 locale, as the editor runs on a desktop, and restores the locale
// the tests started with.
class Utf8Locale {
 public:
  Utf8Locale() : before_(std::setlocale(LC_CTYPE, nullptr)) {
    available_ = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  }
  ~Utf8Locale() { std::setlocale(LC_CTYPE, before_.c_str()); }
  bool Available() const { return available_; }

 private:
  std::string before_;
  bool available_ = false;
};

std::string Ids(const TUnitList& units, const TUnitFilter& filter) {
  std::string ids;
  for (const auto& unit : units)
    if (filter.Matches(*unit)) ids += (ids.empty() ? "" : " ") + unit->OwnId();
  return ids;
}

}  // namespace

TEST(TTextFilter, FindsPartsWithLetterCaseIgnored) {
  struct Case {
    const char* text;
    const char* part;
    bool found;
  };
  const Case cases[] = {
      {"Footman", "", true},
      {"", "", true},
      {"", "a", false},
      {"Footman", "foot", true},
      {"Footman", "FOOTMAN", true},
      {"Footman", "tMa", true},
      {"Footman", "man", true},
      {"Footman", "mann", false},
      {"Footman", "Footmen", false},
      {"Foot man", "tm", false},
      {"Stats - Hit Points", "hit p", true},
      {"h00A", "00a", true},
      {"[x]", "[X]", true},
      {"@", "`", false},  // one apart from '@' and '`' as 'A' and 'a' are, but not letters
      {"Z", "z", true},
      {"{", "[", false},
      {"ffoo", "foo", true},  // a first character that starts a false match
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TTextFilter(c.part).FoundIn(c.text), c.found)
        << '"' << c.part << "\" in \"" << c.text << '"';
  }
}

// Letters beyond ASCII follow the locale's case mapping; bytes that are no character of the
// locale still match only themselves.
TEST(TTextFilter, LettersBeyondAsciiUnderAUtf8Locale) {
  Utf8Locale locale;
  if (!locale.Available()) GTEST_SKIP() << "no C.UTF-8 locale";
  struct Case {
    const char* text;
    const char* part;
    bool found;
  };
  const Case cases[] = {
      {"\xC3\x89lite Guard", "\xC3\xA9lite", true},  // "Élite Guard", "élite"
      {"\xC3\xA9lite Guard", "\xC3\x89LITE", true},  // "élite Guard", "ÉLITE"
      {"\xC3\xA9lite Guard", "GUARD", true},
      {"Elite Guard", "\xC3\xA9lite", false},
      {"\xC3\xA9lite", "\xC3\xA9lite guard", false},
      {"bad \xFF byte", "\xFF", true},
      {"bad \xFF byte", "D \xFF B", true},
      {"bad \xFE byte", "\xFF", false},
      {"cut \xC3", "\xC3", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TTextFilter(c.part).FoundIn(c.text), c.found)
        << '"' << c.part << "\" in \"" << c.text << '"';
  }
}

// A unit is found by what the tree shows, the whole label "name (own id)", and a custom unit also
// by the id of its standard base.
TEST(TUnitFilter, FindsByLabelOwnIdAndBase) {
  TUnitList units;
  units.Add(MakeUnit("hfoo", "", "Footman"));
  units.Add(MakeUnit("ogru", "", "Grunt"));
  units.Add(MakeUnit("hnon", "", nullptr));
  units.Add(MakeUnit("hfoo", "h001", "Knight"));
  units.Add(MakeUnit("ogru", "X00A", "Footman of the Horde"));
  struct Case {
    const char* filter;
    const char* ids;
  };
  const Case cases[] = {
      {"", "hfoo ogru hnon h001 X00A"},
      {"footman", "hfoo X00A"},
      {"KNIGHT", "h001"},
      {"h001", "h001"},
      {"x00a", "X00A"},
      {"hfoo", "hfoo h001"},  // the custom unit made from the Footman
      {"ogru", "ogru X00A"},
      {"n (h", "hfoo"},   // across name and id, as the label reads
      {"t (h0", "h001"},  // the custom unit's label has its own id, not its base's
      {"0 (", "hnon"},    // a unit without a name is labelled "0"
      {"(hnon)", "hnon"},
      {"zzzz", ""},
  };
  for (const auto& c : cases) {
    const TUnitFilter filter(c.filter);
    EXPECT_EQ(Ids(units, filter), c.ids) << '"' << c.filter << '"';
    const std::string ids = c.ids;
    const auto found = ids.empty() ? 0 : 1 + std::count(ids.begin(), ids.end(), ' ');
    EXPECT_EQ(CountMatches(units, filter), found) << '"' << c.filter << '"';
  }
  // The label searched is the tree's, byte for byte.
  for (const auto& unit : units) {
    std::string label = "before ";
    AppendUnitLabel(label, *unit);
    EXPECT_EQ(label, "before " + UnitLabel(*unit));
  }
  // The filter reads the label afresh, so a renamed unit is found by its new name.
  units.Items(1)->SetValue("unam", "Raider");
  EXPECT_EQ(Ids(units, TUnitFilter("raid")), "ogru");
  EXPECT_EQ(UnitLabel(*units.Items(1)), "Raider (ogru)");
}

TEST(FieldMatches, CaptionOrId) {
  struct Case {
    const char* filter;
    bool found;
  };
  const Case cases[] = {{"", true},   {"hit", true},          {"UHPM", true},   {"stats - h", true},
                        {"hp", true}, {"hit  points", false}, {"(uhpm)", false}};
  for (const auto& c : cases)
    EXPECT_EQ(FieldMatches("Stats - Hit Points", "uhpm", TTextFilter(c.filter)), c.found)
        << '"' << c.filter << '"';
}

TEST(IsUnitIdUsed, StandardCustomAndBaseIds) {
  TUnitList units;
  units.Add(MakeUnit("hfoo", "", "Footman"));
  units.Add(MakeUnit("zzzz", "h000", "Lost"));  // a base that no standard unit has
  struct Case {
    const char* id;
    bool used;
  };
  const Case cases[] = {{"hfoo", true},  {"h000", true}, {"zzzz", true}, {"HFOO", false},
                        {"h001", false}, {"hfo", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(IsUnitIdUsed(units, c.id), c.used) << '"' << c.id << '"';
}

TEST(ProposeUnitId, FirstFreeIdAfterTheBaseLetter) {
  struct Case {
    const char* name;
    std::vector<std::string> standard;  // BaseIds of standard units
    std::vector<std::string> custom;    // CustomIds of custom units (on base hfoo)
    const char* proposed;
  };
  std::vector<std::string> digits;
  for (char c = '0'; c <= '9'; ++c) digits.push_back(std::string("h00") + c);
  std::vector<std::string> toZ = digits;
  for (char c = 'A'; c <= 'Z'; ++c) toZ.push_back(std::string("h00") + c);
  const Case cases[] = {
      {"none taken", {"hfoo"}, {}, "h000"},
      {"custom taken", {"hfoo"}, {"h000"}, "h001"},
      {"standard taken", {"hfoo", "h000"}, {}, "h001"},
      {"gaps are filled", {"hfoo"}, {"h000", "h002"}, "h001"},
      {"letters after digits", {"hfoo"}, digits, "h00A"},
      {"next place after Z", {"hfoo"}, toZ, "h010"},
      {"lower case is another id",
       {"hfoo"},
       {"h000", "h001", "h002", "h003", "h004", "h005", "h006", "h007", "h008", "h009", "h00a"},
       "h00A"},
      {"other letters do not count", {"hfoo", "o000"}, {"o001"}, "h000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TUnitList units;
    for (const auto& id : c.standard) units.Add(MakeUnit(id, "", "Standard"));
    for (const auto& id : c.custom) units.Add(MakeUnit("hfoo", id, "Custom"));
    EXPECT_EQ(ProposeUnitId(*units.Items(0), units), c.proposed);
  }
}

TEST(ProposeUnitId, FromACustomUnitTakesItsBaseLetter) {
  TUnitList units;
  units.Add(MakeUnit("hfoo", "", "Footman"));
  units.Add(MakeUnit("hfoo", "X000", "Custom"));
  EXPECT_EQ(ProposeUnitId(*units.Items(1), units), "h000");
}

TEST(ProposeUnitId, NothingWhenNoneIsFree) {
  TUnitList units;
  units.Add(MakeUnit("hfoo", "", "Footman"));
  const std::string digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (const char a : digits)
    for (const char b : digits)
      for (const char c : digits) units.Add(MakeUnit("hfoo", std::string{'h', a, b, c}, nullptr));
  EXPECT_EQ(ProposeUnitId(*units.Items(0), units), "");

  auto baseless = MakeUnit("", "", "Nobody");
  EXPECT_EQ(ProposeUnitId(*baseless, units), "");
}
