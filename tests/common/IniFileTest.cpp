#include "IniFile.h"

#include <gtest/gtest.h>

#include "TempDir.h"

namespace {

using kestrin::TIniFile;

// Each section's entries as name=value lines, the way the loaders see them.
std::vector<std::string> Values(const TIniFile& ini, std::string_view section) {
  kestrin::TStringList lines;
  lines.Add("left over");
  ini.ReadSectionValues(section, lines);
  return lines.Lines();
}

using Strings = std::vector<std::string>;

constexpr std::string_view kUnits =
    "stray=before any section\n"
    "[hfoo]\n"
    "Name = Footman \n"
    "HP=420\n"
    "hp=999\n"
    "Armor=\n"
    "Later=\n"
    "later=filled\n"
    "Title=\"  Sir  \"\n"
    "Tip='Ready'\n"
    "Mixed=\"x'\n"
    "Lone=\"\n"
    "Nothing=\"\"\n"
    "Nested=\"'a'\"\n"
    "  ; Comment=yes\n"
    ";Other=no\n"
    "no equals here\n"
    "Cost=a=b\n"
    "\tSpeed\t=\t270\t\n"
    "= nameless\n"
    "Inner=a ; b\n"
    "[ ogru ]\n"
    "Name=Grunt\n"
    "[HFOO]\n"
    "Name=Shadowed\n"
    "[empty]\n";

struct SectionCase {
  const char* section;
  Strings values;
};

const Strings kFootman = {"Name=Footman", "HP=420",     "Title=  Sir  ", "Tip=Ready",
                          "Mixed=\"x'",   "Lone=\"",    "Nested='a'",    "Cost=a=b",
                          "Speed=270",    "Inner=a ; b"};

const SectionCase kSections[] = {
    {"hfoo", kFootman},
    {"HFoo", kFootman},
    {"ogru", {"Name=Grunt"}},
    {"OGRU", {"Name=Grunt"}},
    {"empty", {}},
    {"missing", {}},
    {"", {}},
};

TEST(TIniFile, ReadSectionsListsEverySectionInFileOrder) {
  EXPECT_EQ(TIniFile::FromText(kUnits).ReadSections(), (Strings{"hfoo", "ogru", "HFOO", "empty"}));
}

TEST(TIniFile, ReadSectionValuesGivesTheEntriesByTheRules) {
  const TIniFile ini = TIniFile::FromText(kUnits);
  for (const SectionCase& c : kSections) EXPECT_EQ(Values(ini, c.section), c.values) << c.section;
}

TEST(TIniFile, EveryLineEndAndAByteOrderMarkReadAlike) {
  const std::string_view texts[] = {
      "[S]\r\na=1\r\nb=2\r\n",
      "[S]\ra=1\rb=2",
      "[S]\na=1\n\nb=2\n",
      "\xEF\xBB\xBF[S]\na=1\nb=2",
  };
  for (std::string_view text : texts) {
    const TIniFile ini = TIniFile::FromText(text);
    EXPECT_EQ(ini.ReadSections(), Strings{"S"}) << testing::PrintToString(std::string(text));
    EXPECT_EQ(Values(ini, "s"), (Strings{"a=1", "b=2"}))
        << testing::PrintToString(std::string(text));
  }
}

TEST(TIniFile, FileIsReadFromDiskAndAnUnreadableOneHasNoSections) {
  TempDir dir;
  const TIniFile ini(dir.Write("Data.ini", "[Units]\r\nCount=2\r\n"));
  EXPECT_EQ(Values(ini, "units"), Strings{"Count=2"});
  for (const std::string& path : {dir.Path() + "/missing.ini", dir.Path(), dir.Path() + "/"}) {
    const TIniFile unreadable(path);
    EXPECT_TRUE(unreadable.ReadSections().empty()) << path;
    EXPECT_TRUE(unreadable.ReadSectionEntries("Units").empty()) << path;
  }
}

// The loaders read each listed section by its position: a repeated name reads as its first
// section, wherever the repeat stands; a heading may end the file without a line break.
TEST(TIniFile, SectionsByPositionReadAsTheFirstOfTheirName) {
  const TIniFile ini = TIniFile::FromText("[a]\nx=1\n[A]\ny=2\n[b]\r\nz=3\r\n[a]\n[c]");
  EXPECT_EQ(ini.ReadSections(), (Strings{"a", "A", "b", "a", "c"}));
  const Strings expected[] = {{"x=1"}, {"x=1"}, {"z=3"}, {"x=1"}, {}};
  std::vector<kestrin::TIniEntry> entries = {{"stale", "entry"}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    ini.ReadSectionEntries(i, entries);
    Strings lines;
    for (const auto& entry : entries)
      lines.push_back(std::string(entry.Name) + "=" + std::string(entry.Value));
    EXPECT_EQ(lines, expected[i]) << i;
  }
}

TEST(TIniFile, EntriesKeepNameAndValueApart) {
  const TIniFile ini = TIniFile::FromText("[s]\nKey = some value\n");
  const auto& entries = ini.ReadSectionEntries("S");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Name, "Key");
  EXPECT_EQ(entries[0].Value, "some value");
}

// What a reader that only sizes a load sees: every heading, repeated ones too, with the lines that
// hold a "=" up to the next one (comments, empty values and repeated names included), and nothing
// before the first heading.
TEST(TIniFile, SectionSizesCountEveryHeadingAndItsLinesWithEquals) {
  std::vector<std::pair<std::string, std::size_t>> sizes;
  TIniFile::ForEachSectionSize(kUnits, [&](std::string_view name, std::size_t entryLines) {
    sizes.emplace_back(name, entryLines);
  });
  EXPECT_EQ(sizes, (std::vector<std::pair<std::string, std::size_t>>{
                       {"hfoo", 18}, {"ogru", 1}, {"HFOO", 1}, {"empty", 0}}));
  // At least as many as the entries it reads: a count to reserve by.
  const TIniFile ini = TIniFile::FromText(kUnits);
  EXPECT_GE(sizes[0].second, ini.ReadSectionEntries("hfoo").size());
  // A text without an address, as a file that cannot be read gives, has no section (the
  // sanitized build once found memchr handed the null address).
  TIniFile::ForEachSectionSize(std::string_view(), [](std::string_view, std::size_t) {
    ADD_FAILURE() << "a section in no text";
  });
}

}  // namespace
