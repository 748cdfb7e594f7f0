// The three-way merge of `zvk merge`, called directly on files built in memory.
#include "FileMerge.h"

#include <gtest/gtest.h>

#include <random>

#include "Listing.h"
#include "UnitFiles.h"

namespace {

using Lines = std::vector<std::string>;
using Fill = void (*)(TZvkFile&);

// Every unit with its modifications, one a line, as `zvk dump` shows them.
std::string Units(const TZvkFile& file) {
  // Builds the text that tests compare: each entry's label, then each modification's id, value and
  // ModDetails text, in stored order. Two files therefore compare equal only when entries and
  // modifications appear in the same order, so the merge's ordering is tested along with its
  // values.
  std::string out;
  for (const TUnitEntry* entry : file.Entries) {
    out += zvktool::UnitLabel(*entry) + '\n';
    for (const TUnitParams* mod : entry->Params)
      out += "  " + zvktool::IdForListing(mod->ModId) + ": " + zvktool::ValueForListing(*mod) +
             ' ' + zvktool::ModDetails(*mod) + '\n';
  }
  return out;
}

// The file that most cases start from.
void Base(TZvkFile& f) {
  // hfoo appears in both tables. Cases can then check that standard hfoo and custom hfoo h000 are
  // told apart, and that an edit to umvs on one of them does not reach the other.
  AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420), RealMod("umvs", 270)});
  AddEntry(f, false, "hkni", "", {IntMod("uhpm", 800)});
  AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Captain"), RealMod("umvs", 270)});
}

// Each Fill builds one file from empty. merged is the exact file the merge must produce, and
// conflicts holds the exact lines expected, in order.
struct MergeCase {
  const char* name;
  Fill base, ours, theirs, merged;
  Lines conflicts;
};

// The rules these cases show: a unit or field changed on one side only is taken from that side,
// and the same change on both sides is taken once, silently. When the sides differ, ours is kept
// and a conflict names base, ours and theirs. "none" marks a field absent from base, and "removed"
// marks one a side dropped.
const MergeCase kRules[] = {
    {"edits of different fields of one unit",
     Base,
     [](TZvkFile& f) {
       // Ours raises hfoo uhpm from 420 to 500, and theirs sets hfoo umvs from 270 to 300. These
       // are different fields of one unit, so the merge takes both, 500 and 300, with no conflict.
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 500), RealMod("umvs", 270)});
       AddEntry(f, false, "hkni", "", {IntMod("uhpm", 800)});
       AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Captain"), RealMod("umvs", 270)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420), RealMod("umvs", 300)});
       AddEntry(f, false, "hkni", "", {IntMod("uhpm", 800)});
       AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Captain"), RealMod("umvs", 270)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 500), RealMod("umvs", 300)});
       AddEntry(f, false, "hkni", "", {IntMod("uhpm", 800)});
       AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Captain"), RealMod("umvs", 270)});
     },
     {}},
    {"edits of different units and the same edit on both sides",
     Base,
     [](TZvkFile& f) {
       // Both sides rename h000 to "Major", which merges silently. Ours' hfoo 500 and theirs' hkni
       // 900 each come from the one side that made them.
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 500), RealMod("umvs", 270)});
       AddEntry(f, false, "hkni", "", {IntMod("uhpm", 800)});
       AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Major"), RealMod("umvs", 270)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420), RealMod("umvs", 270)});
       AddEntry(f, false, "hkni", "", {IntMod("uhpm", 900)});
       AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Major"), RealMod("umvs", 270)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 500), RealMod("umvs", 270)});
       AddEntry(f, false, "hkni", "", {IntMod("uhpm", 900)});
       AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Major"), RealMod("umvs", 270)});
     },
     {}},
    {"conflicting edits keep ours",
     Base,
     [](TZvkFile& f) {
       // h000 umvs is 270 in base, 300 in ours and 320 in theirs. The merge keeps 300 and reports
       // all three values.
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420), RealMod("umvs", 270)});
       AddEntry(f, false, "hkni", "", {IntMod("uhpm", 800)});
       AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Captain"), RealMod("umvs", 300)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420), RealMod("umvs", 270)});
       AddEntry(f, false, "hkni", "", {IntMod("uhpm", 800)});
       AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Captain"), RealMod("umvs", 320)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420), RealMod("umvs", 270)});
       AddEntry(f, false, "hkni", "", {IntMod("uhpm", 800)});
       AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Captain"), RealMod("umvs", 300)});
     },
     {"conflict custom hfoo h000 umvs: base 270, ours 300, theirs 320"}},
    {"a unit added on each side",
     Base,
     [](TZvkFile& f) {
       // Ours adds standard hpea after hkni, and theirs adds custom hkni h001 after h000. Both
       // additions survive: ours' where ours put it, and theirs' after its predecessor.
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420), RealMod("umvs", 270)});
       AddEntry(f, false, "hkni", "", {IntMod("uhpm", 800)});
       AddEntry(f, false, "hpea", "", {IntMod("uhpm", 220)});
       AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Captain"), RealMod("umvs", 270)});
     },
     [](TZvkFile& f) {
       Base(f);
       AddEntry(f, true, "hkni", "h001", {TextMod("unam", "Paladin")});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420), RealMod("umvs", 270)});
       AddEntry(f, false, "hkni", "", {IntMod("uhpm", 800)});
       AddEntry(f, false, "hpea", "", {IntMod("uhpm", 220)});
       AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Captain"), RealMod("umvs", 270)});
       AddEntry(f, true, "hkni", "h001", {TextMod("unam", "Paladin")});
     },
     {}},
    {"units removed on one side and unchanged on the other, or removed on both",
     Base,
     [](TZvkFile& f) {
       // Ours drops hkni, and theirs drops both hkni and h000. hkni is removed on both sides, and
       // h000 is removed on one side and untouched on the other, so both go without a conflict.
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420), RealMod("umvs", 270)});
       AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Captain"), RealMod("umvs", 270)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420), RealMod("umvs", 270)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420), RealMod("umvs", 270)});
     },
     {}},
    {"a unit removed by ours and edited by theirs stays removed",
     Base,
     [](TZvkFile& f) {
       // Ours drops hkni while theirs changes its uhpm from 800 to 900. The removal wins, but the
       // lost edit is still reported as a conflict.
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420), RealMod("umvs", 270)});
       AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Captain"), RealMod("umvs", 270)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420), RealMod("umvs", 270)});
       AddEntry(f, false, "hkni", "", {IntMod("uhpm", 900)});
       AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Captain"), RealMod("umvs", 270)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420), RealMod("umvs", 270)});
       AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Captain"), RealMod("umvs", 270)});
     },
     {"conflict unit standard hkni: ours removed, theirs edited"}},
    {"a unit edited by ours and removed by theirs stays edited",
     Base,
     [](TZvkFile& f) {
       // Dropping umvs from h000 counts as an edit by ours, while theirs removes the whole unit.
       // This mirrors the previous case: the edited unit is kept, and a conflict is reported.
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420), RealMod("umvs", 270)});
       AddEntry(f, false, "hkni", "", {IntMod("uhpm", 800)});
       AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Captain")});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420), RealMod("umvs", 270)});
       AddEntry(f, false, "hkni", "", {IntMod("uhpm", 800)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420), RealMod("umvs", 270)});
       AddEntry(f, false, "hkni", "", {IntMod("uhpm", 800)});
       AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Captain")});
     },
     {"conflict unit custom hfoo h000: ours edited, theirs removed"}},
    {"a unit with its modifications reordered is unchanged and goes with its removal",
     Base,
     [](TZvkFile& f) {
       // Ours only swaps hfoo's two modifications, and that does not count as an edit. So theirs'
       // removal of hfoo applies with no conflict.
       AddEntry(f, false, "hfoo", "", {RealMod("umvs", 270), IntMod("uhpm", 420)});
       AddEntry(f, false, "hkni", "", {IntMod("uhpm", 800)});
       AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Captain"), RealMod("umvs", 270)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hkni", "", {IntMod("uhpm", 800)});
       AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Captain"), RealMod("umvs", 270)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hkni", "", {IntMod("uhpm", 800)});
       AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Captain"), RealMod("umvs", 270)});
     },
     {}},
    {"modifications added, removed, and removed on one side but edited on the other",
     Base,
     [](TZvkFile& f) {
       // Ours drops hfoo uhpm, adds hkni ua1b and renames h000 to "Major". Theirs drops hkni uhpm
       // and h000 unam. Each one-sided removal and addition applies. unam is edited by ours and
       // removed by theirs, so "Major" stays with a conflict.
       AddEntry(f, false, "hfoo", "", {RealMod("umvs", 270)});
       AddEntry(f, false, "hkni", "", {IntMod("uhpm", 800), IntMod("ua1b", 1)});
       AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Major"), RealMod("umvs", 270)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420), RealMod("umvs", 270)});
       AddEntry(f, false, "hkni", "", {});
       AddEntry(f, true, "hfoo", "h000", {RealMod("umvs", 270)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {RealMod("umvs", 270)});
       AddEntry(f, false, "hkni", "", {IntMod("ua1b", 1)});
       AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Major"), RealMod("umvs", 270)});
     },
     {R"(conflict custom hfoo h000 unam: base "Captain", ours "Major", theirs removed)"}},
    {"theirs edits what ours removed",
     Base,
     [](TZvkFile& f) {
       // Ours drops hfoo umvs, and theirs changes it from 270 to 300. The removal stays, and the
       // conflict writes "ours removed".
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420)});
       AddEntry(f, false, "hkni", "", {IntMod("uhpm", 800)});
       AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Captain"), RealMod("umvs", 270)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420), RealMod("umvs", 300)});
       AddEntry(f, false, "hkni", "", {IntMod("uhpm", 800)});
       AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Captain"), RealMod("umvs", 270)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420)});
       AddEntry(f, false, "hkni", "", {IntMod("uhpm", 800)});
       AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Captain"), RealMod("umvs", 270)});
     },
     {"conflict standard hfoo umvs: base 270, ours removed, theirs 300"}},
    {"the same field added on both sides, alike and not",
     Base,
     [](TZvkFile& f) {
       // Ours adds ua1b 1 then ua1c 5, and theirs adds ua1c 5 then ua1b 2. ua1c agrees, so it
       // appears once. ua1b conflicts with "base none" and keeps ours' 1. The merged order follows
       // ours.
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420), RealMod("umvs", 270)});
       AddEntry(f, false, "hkni", "", {IntMod("uhpm", 800), IntMod("ua1b", 1), IntMod("ua1c", 5)});
       AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Captain"), RealMod("umvs", 270)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420), RealMod("umvs", 270)});
       AddEntry(f, false, "hkni", "", {IntMod("uhpm", 800), IntMod("ua1c", 5), IntMod("ua1b", 2)});
       AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Captain"), RealMod("umvs", 270)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420), RealMod("umvs", 270)});
       AddEntry(f, false, "hkni", "", {IntMod("uhpm", 800), IntMod("ua1b", 1), IntMod("ua1c", 5)});
       AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Captain"), RealMod("umvs", 270)});
     },
     {"conflict standard hkni ua1b: base none, ours 1, theirs 2"}},
    {"a custom unit added on both sides with the same ids and different fields",
     [](TZvkFile& f) { AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420)}); },
     [](TZvkFile& f) {
       // Both sides add custom hfoo h001. They agree on unam, but uhpm differs: ours' 300 is kept
       // with a conflict. Only theirs adds umvs 350, and it has no predecessor in theirs, so it is
       // placed last.
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420)});
       AddEntry(f, true, "hfoo", "h001", {TextMod("unam", "Scout"), IntMod("uhpm", 300)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420)});
       AddEntry(f, true, "hfoo", "h001",
                {RealMod("umvs", 350), TextMod("unam", "Scout"), IntMod("uhpm", 320)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420)});
       AddEntry(f, true, "hfoo", "h001",
                {TextMod("unam", "Scout"), IntMod("uhpm", 300), RealMod("umvs", 350)});
     },
     {"conflict custom hfoo h001 uhpm: base none, ours 300, theirs 320"}},
    {"duplicates of a unit key pair in order",
     [](TZvkFile& f) {
       // Duplicated unit keys pair by occurrence. #1 is 1 in base, 1 in ours and 10 in theirs,
       // giving 10. #2 is 2/20/2, giving 20. #3 is 3/30/33, a conflict that keeps 30. Theirs'
       // fourth hfoo has no partner and is appended.
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 1)});
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 2)});
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 3)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 1)});
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 20)});
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 30)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 10)});
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 2)});
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 33)});
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 4)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 10)});
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 20)});
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 30)});
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 4)});
     },
     {"conflict standard hfoo #3 uhpm: base 3, ours 30, theirs 33"}},
    {"duplicates of a field within a unit pair in order",
     [](TZvkFile& f) {
       // The same pairing applies within a unit. uhpm #1 becomes 10 and #2 becomes 20. #3, absent
       // from base, is 3 in ours and 4 in theirs, so 3 stays with a "base none" conflict.
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 1), IntMod("uhpm", 2)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 1), IntMod("uhpm", 20), IntMod("uhpm", 3)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 10), IntMod("uhpm", 2), IntMod("uhpm", 4)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 10), IntMod("uhpm", 20), IntMod("uhpm", 3)});
     },
     {"conflict standard hfoo uhpm #3: base none, ours 3, theirs 4"}},
    {"reals compare by their bits: -0.0 and NaN payloads are changes",
     [](TZvkFile& f) {
       // Reals compare by their bits. uzer changes only in ours, to -0.0, and is taken. unan
       // changes payload only in theirs and is taken. ubth goes to -0.0 on both sides, which
       // agrees. ualn holds three different payloads, so ours' is kept with a conflict.
       AddEntry(f, false, "hfoo", "",
                {RealMod("uzer", 0.0f), RealBitsMod("unan", 0x7fc00000), RealMod("ubth", 0.0f),
                 RealBitsMod("ualn", 0x7fc00000)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "",
                {RealMod("uzer", -0.0f), RealBitsMod("unan", 0x7fc00000), RealMod("ubth", -0.0f),
                 RealBitsMod("ualn", 0x7fc00001)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "",
                {RealMod("uzer", 0.0f), RealBitsMod("unan", 0x7fc00001), RealMod("ubth", -0.0f),
                 RealBitsMod("ualn", 0x7fc00002)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "",
                {RealMod("uzer", -0.0f), RealBitsMod("unan", 0x7fc00001), RealMod("ubth", -0.0f),
                 RealBitsMod("ualn", 0x7fc00001)});
     },
     {"conflict standard hfoo ualn: base nan [7fc00000], ours nan [7fc00001], theirs nan "
      "[7fc00002]"}},
    {"type code and trailer belong to the version",
     [](TZvkFile& f) {
       // For umvs, ours changes only the type code from 1 to 2, and theirs only the value from 270
       // to 300. Both are changes of one field, so they conflict and ours stays. Ours' trailer on
       // uhpm and theirs' extra Id("x") on unov are one-sided and both taken.
       AddEntry(f, false, "hfoo", "",
                {RealMod("umvs", 270, 1), IntMod("uhpm", 420), Mod("unov", 9), IntMod("udef", 1)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "",
                {RealMod("umvs", 270, 2), WithTrailer(IntMod("uhpm", 420), Id("t")), Mod("unov", 9),
                 IntMod("udef", 1)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "",
                {RealMod("umvs", 300, 1), IntMod("uhpm", 420), Mod("unov", 9, Id("x")),
                 IntMod("udef", 1)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "",
                {RealMod("umvs", 270, 2), WithTrailer(IntMod("uhpm", 420), Id("t")),
                 Mod("unov", 9, Id("x")), IntMod("udef", 1)});
     },
     {"conflict standard hfoo umvs: base 270 (type 1, trailer -), ours 270 (type 2, trailer -), "
      "theirs 300 (type 1, trailer -)"}},
};

// The merged order is ours'. Anything only theirs adds is placed right after its nearest
// predecessor in theirs that the merge keeps, and something with no such predecessor goes at the
// end.
const MergeCase kOrders[] = {
    {"theirs' modification follows its predecessor in theirs",
     [](TZvkFile& f) {
       // Ours swaps ua and ub and adds uo. Theirs adds ux before ua, and uy and uz after ua. uy
       // and uz follow ua ahead of ours' uo, while ux has no predecessor and goes last: ub, ua,
       // uy, uz, uo, ux.
       AddEntry(f, false, "hfoo", "", {IntMod("ua", 1), IntMod("ub", 2)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {IntMod("ub", 2), IntMod("ua", 1), IntMod("uo", 3)});
     },
     [](TZvkFile& f) {
       AddEntry(
           f, false, "hfoo", "",
           {IntMod("ux", 7), IntMod("ua", 1), IntMod("uy", 8), IntMod("uz", 9), IntMod("ub", 2)});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "",
                {IntMod("ub", 2), IntMod("ua", 1), IntMod("uy", 8), IntMod("uz", 9),
                 IntMod("uo", 3), IntMod("ux", 7)});
     },
     {}},
    {"theirs' units follow the nearest predecessor that the merge keeps",
     [](TZvkFile& f) {
       // Ours drops hkni and moves hpea first. In theirs, hmtm and hgyr follow hkni, but hkni is
       // dropped, so they fall back to following hfoo. hrif comes first in theirs with nothing
       // before it, so it goes last.
       AddEntry(f, false, "hfoo", "", {});
       AddEntry(f, false, "hkni", "", {});
       AddEntry(f, false, "hpea", "", {});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hpea", "", {});
       AddEntry(f, false, "hfoo", "", {});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hrif", "", {});
       AddEntry(f, false, "hfoo", "", {});
       AddEntry(f, false, "hkni", "", {});
       AddEntry(f, false, "hmtm", "", {});
       AddEntry(f, false, "hgyr", "", {});
       AddEntry(f, false, "hpea", "", {});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hpea", "", {});
       AddEntry(f, false, "hfoo", "", {});
       AddEntry(f, false, "hmtm", "", {});
       AddEntry(f, false, "hgyr", "", {});
       AddEntry(f, false, "hrif", "", {});
     },
     {}},
    {"every standard unit comes before every custom unit",
     [](TZvkFile& f) {
       // Theirs' standard hkni lands after hfoo. Its custom h002 has no custom predecessor in
       // theirs, so it lands after ours' customs. Each table is ordered on its own, so every
       // standard unit stays ahead of every custom unit.
       AddEntry(f, false, "hfoo", "", {});
       AddEntry(f, true, "hfoo", "h000", {});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {});
       AddEntry(f, true, "hfoo", "h000", {});
       AddEntry(f, true, "hfoo", "h001", {});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {});
       AddEntry(f, false, "hkni", "", {});
       AddEntry(f, true, "hkni", "h002", {});
       AddEntry(f, true, "hfoo", "h000", {});
     },
     [](TZvkFile& f) {
       AddEntry(f, false, "hfoo", "", {});
       AddEntry(f, false, "hkni", "", {});
       AddEntry(f, true, "hfoo", "h000", {});
       AddEntry(f, true, "hfoo", "h001", {});
       AddEntry(f, true, "hkni", "h002", {});
     },
     {}},
};

// Runs one case. The case name is streamed into every check because each test loops over many
// cases.
void ExpectMerges(const MergeCase& c) {
  TZvkFile base, ours, theirs, expected;
  c.base(base);
  c.ours(ours);
  c.theirs(theirs);
  c.merged(expected);
  // The inputs' listing is taken before the merge and compared afterwards, which shows that
  // MergeFiles leaves base, ours and theirs as they were.
  const std::string before = Units(base) + Units(ours) + Units(theirs);
  const zvktool::MergedFile merged = zvktool::MergeFiles(base, ours, theirs);
  EXPECT_EQ(Units(*merged.file), Units(expected)) << c.name;
  EXPECT_EQ(merged.conflicts, c.conflicts) << c.name;
  EXPECT_EQ(Units(base) + Units(ours) + Units(theirs), before) << c.name;
  // The header counts must describe the merged entries. A merge that adds or removes units in
  // either table has to update StandardCount and CustomCount to match.
  EXPECT_EQ(merged.file->StandardCount + merged.file->CustomCount, merged.file->Entries.Count())
      << c.name;
  EXPECT_EQ(merged.file->CustomCount, expected.GetCustomCount()) << c.name;
}

TEST(MergeFiles, FollowsTheRulesForUnitsAndModifications) {
  for (const auto& c : kRules) ExpectMerges(c);
}

TEST(MergeFiles, KeepsOursOrderWithTheirsAdditionsAfterTheirPredecessors) {
  for (const auto& c : kOrders) ExpectMerges(c);
}

// Arbitrary files over a few ids, so that units, fields and duplicates of both meet often.
void Seeded(TZvkFile& file, std::mt19937& random) {
  // Fills each table with 0 to 4 entries, each with 0 to 5 modifications, drawn from three unit
  // ids and four field ids. Every custom entry shares the new id h000, so duplicate keys and
  // duplicate fields are common. Values are integers 0 to 2, or reals with bits 0 or 0x80000000,
  // which are +0.0 and -0.0.
  const char* units[] = {"hfoo", "hkni", "hpea"};
  const char* fields[] = {"uhpm", "umvs", "unam", "ua1b"};
  for (const bool custom : {false, true}) {
    for (int e = static_cast<int>(random() % 5); e > 0; --e) {
      auto* entry = AddEntry(file, custom, units[random() % 3], custom ? "h000" : "", {});
      for (int m = static_cast<int>(random() % 6); m > 0; --m) {
        const char* field = fields[random() % 4];
        entry->Params.Add(random() % 2 ? IntMod(field, static_cast<int32_t>(random() % 3))
                                       : RealBitsMod(field, random() % 2 ? 0x80000000 : 0));
      }
    }
  }
}

// What one side left as it was cannot change the other side's file, whatever both hold.
TEST(MergeFiles, OneSideUnchangedGivesTheOtherSide) {
  // The fixed seed makes every round reproducible. In each round, base and changed are independent
  // random files. (changed, base) is theirs leaving base untouched, and (changed, changed) is both
  // sides making the same change. Both must give changed exactly, with no conflicts, and base is
  // printed on failure.
  std::mt19937 random(17);
  for (int round = 0; round < 300; ++round) {
    TZvkFile base, changed;
    Seeded(base, random);
    Seeded(changed, random);
    const std::string expected = Units(changed);
    for (const auto& [ours, theirs] : {std::pair{&changed, &base}, std::pair{&changed, &changed}}) {
      const zvktool::MergedFile merged = zvktool::MergeFiles(base, *ours, *theirs);
      EXPECT_EQ(Units(*merged.file), expected) << "round " << round << "\nbase:\n" << Units(base);
      EXPECT_EQ(merged.conflicts, Lines{}) << "round " << round;
    }
  }
}

}  // namespace
