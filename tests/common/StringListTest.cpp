/*
 * Tests TStringList: name=value lookup through Values, index checks in Strings, and loading a
 * file. Values compares names without regard to letter case and returns the text after the first
 * '=' of the first matching line, so a later duplicate name never wins. Lookups must also follow
 * lines changed by Add, SetText and Clear after earlier lookups.
 */
#include "StringList.h"

#include <gtest/gtest.h>

#include "Errors.h"
#include "TempDir.h"

namespace {

using kestrin::TStringList;

TStringList Lines(std::string_view text) {
  TStringList list;
  list.SetText(text);
  return list;
}

struct ValueCase {
  const char* name;
  const char* value;
};

// The lines of a Strings table with every rule of the lookup in it.
constexpr std::string_view kTable =
    "[Heading]\n"
    "UnitName=Footman\n"
    "UNITNAME=Grunt\n"
    "plain line\n"
    "Tip=Hire=Now\n"
    " Spaced = \"kept\" \n"
    "Blank=\n"
    "blank=late\n"
    "=nameless\n";

// Spaces belong to the name: " spaced " matches the line " Spaced = ..." while "Spaced" finds
// nothing. Lines without '=' and missing names give the empty string, and an empty name matches
// "=nameless".
const ValueCase kValueCases[] = {
    {"UnitName", "Footman"},    {"unitname", "Footman"}, {"tip", "Hire=Now"},
    {" spaced ", " \"kept\" "}, {"Spaced", ""},          {"Blank", ""},
    {"plain line", ""},         {"[Heading]", ""},       {"Missing", ""},
    {"", "nameless"},
};

TEST(TStringList, ValuesTakesTheFirstMatchingNameIgnoringCase) {
  const TStringList list = Lines(kTable);
  for (const ValueCase& c : kValueCases)
    EXPECT_EQ(list.Values(c.name), c.value) << '"' << c.name << '"';
}

TEST(TStringList, LookupFollowsLaterChanges) {
  TStringList list = Lines("a=1\n");
  EXPECT_EQ(list.Values("A"), "1");
  list.Add("b=2");
  // This second "a" line comes after the first, so "a" still answers "1".
  list.Add("A=shadowed");
  EXPECT_EQ(list.Values("b"), "2");
  EXPECT_EQ(list.Values("a"), "1");
  // SetText replaces every line, so the old "a" is gone.
  list.SetText("c=3");
  EXPECT_EQ(list.Values("a"), "");
  EXPECT_EQ(list.Values("C"), "3");
  list.Clear();
  EXPECT_EQ(list.Values("c"), "");
}

TEST(TStringList, StringsOutsideTheListRaisesWithTheIndex) {
  const TStringList list = Lines("one\ntwo\n");
  EXPECT_EQ(list.Strings(1), "two");
  // One below the start and one past the end both raise EListError, and its message carries the
  // bad index.
  for (int index : {-1, 2}) {
    try {
      list.Strings(index);
      ADD_FAILURE() << index;
    } catch (const kestrin::EListError& error) {
      EXPECT_EQ(std::string(error.what()), kestrin::Format("List index out of bounds (%d)", index));
    }
  }
}

TEST(TStringList, LoadFromFileCutsLinesOrNamesTheMissingFile) {
  TempDir dir;
  TStringList list;
  list.LoadFromFile(dir.Write("s.txt", "x=1\r\ny=2\r\n"));
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"x=1", "y=2"}));
  const std::string missing = dir.Path() + "/none.txt";
  EXPECT_THROW(list.LoadFromFile(missing), kestrin::EFOpenError);
}

}  // namespace
