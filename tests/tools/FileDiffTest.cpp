// Pairing of units and fields by `zvk diff`, called directly.
#include "FileDiff.h"

#include <gtest/gtest.h>

#include "UnitFiles.h"

namespace {

using Lines = std::vector<std::string>;

// Both files get the same unit, with a real given by its raw bits and a text field. Equal files
// must give no lines at all, so the two reals must match even though those bits are shown
// elsewhere as a NaN, which never equals itself as a float.
TEST(Differences, NoneBetweenEqualFiles) {
  TZvkFile a, b;
  for (TZvkFile* file : {&a, &b})
    AddEntry(*file, true, "hfoo", "h000", {RealBitsMod("unan", 0x7fc00000), TextMod("unam", "x")});
  EXPECT_EQ(zvktool::Differences(a, b), Lines{});
}

// Duplicates pair by position. In the first hfoo, uhpm #1 matches, #2 changes from 2 to 5, and b's
// #3 is added. a's second hfoo has no partner in b, so the unit is reported removed, followed by
// its uhpm 3. The expected order puts the changes and additions of the first unit ahead of the
// removal.
TEST(Differences, PairsDuplicateUnitsAndFieldsInOrder) {
  TZvkFile a, b;
  AddEntry(a, false, "hfoo", "", {IntMod("uhpm", 1), IntMod("uhpm", 2)});
  AddEntry(a, false, "hfoo", "", {IntMod("uhpm", 3)});
  AddEntry(b, false, "hfoo", "", {IntMod("uhpm", 1), IntMod("uhpm", 5), IntMod("uhpm", 6)});
  EXPECT_EQ(
      zvktool::Differences(a, b),
      (Lines{"changed standard hfoo uhpm #2: 2 -> 5",
             "added standard hfoo uhpm #3: 6 (type 0, trailer -)", "removed unit standard hfoo #2",
             "removed standard hfoo #2 uhpm: 3 (type 0, trailer -)"}));
}

// A unit's key is its table plus its new id, so standard hfoo never pairs with custom hfoo. Here
// nothing pairs: both of a's units are removed, and both of b's are added, with an empty new id
// printed as "-".
TEST(Differences, TableAndNewIdAreTheUnitsKey) {
  TZvkFile a, b;
  AddEntry(a, false, "hfoo", "", {});
  AddEntry(a, true, "hfoo", "h000", {});
  AddEntry(b, true, "hfoo", "", {});
  AddEntry(b, true, "hfoo", "h001", {});
  EXPECT_EQ(zvktool::Differences(a, b),
            (Lines{"removed unit standard hfoo", "removed unit custom hfoo h000",
                   "added unit custom hfoo -", "added unit custom hfoo h001"}));
}

// A field with the same printed value still differs when its type code, trailer or bits differ.
// 0.0 against -0.0 is printed without details because those match. The unchanged uxxx gives no
// line, and the version change comes first.
TEST(Differences, TypeTrailerAndBitsCountAsChanges) {
  TZvkFile a, b;
  AddEntry(a, false, "hfoo", "",
           {RealMod("ur12", 1.5f, 1), IntMod("utrl", 4), RealMod("uzer", 0.0f), Mod("uxxx", 9)});
  AddEntry(b, false, "hfoo", "",
           {RealMod("ur12", 1.5f, 2), WithTrailer(IntMod("utrl", 4), 1), RealMod("uzer", -0.0f),
            Mod("uxxx", 9)});
  b.Version = 7;
  EXPECT_EQ(zvktool::Differences(a, b),
            (Lines{"changed version: 0 -> 7",
                   "changed standard hfoo ur12: 1.5 (type 1, trailer -) -> 1.5 (type 2, trailer -)",
                   "changed standard hfoo utrl: 4 (type 0, trailer -) -> 4 (type 0, trailer "
                   "[01 00 00 00])",
                   "changed standard hfoo uzer: 0 -> -0.0"}));
}

}  // namespace
