// zvk merge as users run it, by hand and as git's merge driver in a real repository, with git's
// diff through `zvk json`.
#include <gtest/gtest.h>

#include "Errors.h"
#include "RunTool.h"
#include "TempDir.h"
#include "UnitFiles.h"

namespace {

// Each test gets its own TempDir, and every path is built under it. RunProgram writes the captured
// output to files named stdout and stderr in that folder, so those two names are taken. Merge
// inputs saved under other names in the same folder do not collide with them.
class ZvkMerge : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.Path() + "/" + name; }
  // Saves the file and returns its path, so a call can sit directly in a zvk argument list.
  std::string Save(TZvkFile& file, const std::string& name) {
    file.SaveFile(Path(name));
    return Path(name);
  }
  // Calls the same fill function on a fresh file each time, so the bytes are the same on every
  // call. That lets an expected result be written again under another name and compared byte for
  // byte.
  std::string Saved(void (*fill)(TZvkFile&), const std::string& name) {
    TZvkFile file;
    fill(file);
    return Save(file, name);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    return dir_.Write(name, bytes);
  }
  // Standard input is /dev/null here, so merge never waits for input.
  ToolRun Zvk(const std::vector<std::string>& args) { return RunZvk(args, dir_.Path()); }

 private:
  TempDir dir_;
};

// This is the common ancestor. It has one standard entry and one custom entry, h000, and both have
// umvs 270.
void Base(TZvkFile& f) {
  AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420), RealMod("umvs", 270)});
  AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Captain"), RealMod("umvs", 270)});
}

// Ours changes standard uhpm from 420 to 500 and custom umvs from 270 to 300.
void Ours(TZvkFile& f) {
  AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 500), RealMod("umvs", 270)});
  AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Captain"), RealMod("umvs", 300)});
}

// Theirs changes standard umvs to 250, custom unam to Major and custom umvs to 320, and adds hkni
// h001. Custom umvs is the only field both sides change to different values, so it is the one
// conflict in kConflict.
void Theirs(TZvkFile& f) {
  AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420), RealMod("umvs", 250)});
  AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Major"), RealMod("umvs", 320)});
  AddEntry(f, true, "hkni", "h001", {TextMod("unam", "Paladin")});
}

// Theirs without the conflicting edit.
void TheirsApart(TZvkFile& f) {
  // Custom umvs stays at the base's 270, so ours' 300 is taken without a conflict.
  AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 420), RealMod("umvs", 250)});
  AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Major"), RealMod("umvs", 270)});
  AddEntry(f, true, "hkni", "h001", {TextMod("unam", "Paladin")});
}

// Standard uhpm 500 and custom umvs 300 come from ours; standard umvs 250, unam Major and h001
// come from theirs. The conflicting merge keeps ours' 300 for custom umvs, so it is expected to
// give these same bytes.
void Merged(TZvkFile& f) {
  AddEntry(f, false, "hfoo", "", {IntMod("uhpm", 500), RealMod("umvs", 250)});
  AddEntry(f, true, "hfoo", "h000", {TextMod("unam", "Major"), RealMod("umvs", 300)});
  AddEntry(f, true, "hkni", "h001", {TextMod("unam", "Paladin")});
}

const char kConflict[] = "conflict custom hfoo h000 umvs: base 270, ours 300, theirs 320\n";

// Merges Base, Ours and TheirsApart, which change different fields. Each field should take the
// side that changed it, so the output must match Merged byte for byte. Both output streams must be
// empty.
TEST_F(ZvkMerge, CleanMergeExitsZeroAndWritesTheMergedFile) {
  const ToolRun run = Zvk({"merge", Saved(Base, "base.zvk"), Saved(Ours, "ours.zvk"),
                           Saved(TheirsApart, "theirs.zvk"), "-o", Path("out.zvk")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(ReadBytes(Path("out.zvk")), ReadBytes(Saved(Merged, "expected.zvk")));
}

// git passes OURS as the output too; OUT then holds OURS' side of the conflict.
TEST_F(ZvkMerge, ConflictsExitOneAreListedAndOursIsReplacedInPlace) {
  // The same path is both OURS and the output, as with git's %A.
  const std::string ours = Saved(Ours, "ours.zvk");
  const ToolRun run =
      Zvk({"merge", Saved(Base, "base.zvk"), ours, Saved(Theirs, "theirs.zvk"), "--output", ours});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, kConflict);
  EXPECT_EQ(ReadBytes(ours), ReadBytes(Saved(Merged, "expected.zvk")));
}

// Each case fails before anything is written, either through an unreadable input or through an
// output that cannot be created. Every case must exit 2 and leave out.zvk and ours unchanged.
TEST_F(ZvkMerge, AnErrorExitsTwoAndLeavesTheOutputAlone) {
  const std::string base = Saved(Base, "base.zvk"), ours = Saved(Ours, "ours.zvk");
  const std::string theirs = Saved(Theirs, "theirs.zvk");
  const std::string whole = ReadBytes(theirs);
  // Dropping the last three bytes makes the file fail to load. The expected message is taken from
  // the library itself rather than written out. If the file did load, "(loads)" would make the
  // comparison fail.
  const std::string cut = Write("cut.zvk", whole.substr(0, whole.size() - 3));
  const std::string cutMessage = [&] {
    try {
      TZvkFile file;
      file.LoadFile(cut);
    } catch (const kestrin::Exception& error) {
      return std::string(error.what());
    }
    return std::string("(loads)");
  }();
  const std::string missing = Path("missing.zvk"), unwritable = Path("no/such/folder.zvk");
  const struct {
    std::vector<std::string> inputs;
    std::string output, err;
  } cases[] = {
      {{missing, ours, theirs}, ours, "Cannot open file " + missing + "\n"},
      {{base, missing, theirs}, Path("out.zvk"), "Cannot open file " + missing + "\n"},
      {{base, ours, cut}, ours, cutMessage + "\n"},
      {{base, ours, theirs}, unwritable, "Cannot create file " + unwritable + "\n"},
  };
  // out.zvk is reset to "keep me" and ours is read again before each case. Two of the cases name
  // ours as the output, so the test can see whether it changed.
  for (const auto& c : cases) {
    const std::string before = Write("out.zvk", "keep me");
    const std::string oursBefore = ReadBytes(ours);
    std::vector<std::string> args{"merge"};
    args.insert(args.end(), c.inputs.begin(), c.inputs.end());
    args.insert(args.end(), {"-o", c.output});
    const ToolRun run = Zvk(args);
    EXPECT_EQ(run.status, 2) << c.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "") << c.err;
    EXPECT_EQ(ReadBytes(before), "keep me") << c.err;
    EXPECT_EQ(ReadBytes(ours), oursBefore) << c.err;
  }
}

TEST_F(ZvkMerge, HelpExplainsTheRulesAndOutputIsRequired) {
  const ToolRun help = Zvk({"merge", "--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* text :
       {"Usage: zvk merge [OPTIONS] BASE OURS THEIRS", "-o,--output",
        "unchanged on one side takes the other side's", "conflict", "zvk merge %O %A %B -o %A"})
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  // This passes three inputs but no -o. Leaving out the output is a usage error, exit 2, not a
  // merge that prints its result.
  const ToolRun noOutput = Zvk({"merge", "a.zvk", "b.zvk", "c.zvk"});
  EXPECT_EQ(noOutput.status, 2);
  EXPECT_NE(noOutput.err.find("--output is required"), std::string::npos) << noOutput.err;
}

// ---- In a git repository ------------------------------------------------------------------------

// A repository in the scratch folder with the driver and the text conversion set up as the README
// says. HOME points into the scratch folder and the system's configuration is left out, so nothing
// outside the folder is read or changed.
class ZvkInGit : public ZvkMerge {
 protected:
  // This configures the repository's own settings, through git -C. The driver command passes %A
  // both as OURS and as the output, so git finds the merge result in place. The base is then
  // committed on main, which gives both branches a common ancestor.
  void SetUp() override {
    std::filesystem::create_directories(Repo());
    ASSERT_EQ(Git({"init", "-q", "-b", "main"}).status, 0);
    // The quotes keep a program path with spaces as one word when git runs these commands through
    // the shell.
    const std::string zvk = std::string("\"") + ZVK_PROGRAM + '"';
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"user.name", "Tester"},
                                     {"user.email", "tester@example.org"},
                                     {"diff.zvk.textconv", zvk + " json"},
                                     {"merge.zvk.name", "unit data files"},
                                     {"merge.zvk.driver", zvk + " merge %O %A %B -o %A"}})
      ASSERT_EQ(Git({"config", key, value}).status, 0) << key;
    // Every *.zvk goes through `zvk json` for diffs and through the zvk driver for merges. The
    // first Commit stages this file along with units.zvk.
    Write("repo/.gitattributes", "*.zvk diff=zvk merge=zvk\n");
    SaveUnits(Base);
    Commit("base");
  }

  std::string Repo() const { return Path("repo"); }

  // posix_spawn does not search PATH, so the fixed /usr/bin/env sets the environment and then
  // finds git. LC_ALL=C keeps git's messages in the wording that the tests search for.
  ToolRun Git(const std::vector<std::string>& args) {
    std::vector<std::string> all{
        "HOME=" + Path(""), "GIT_CONFIG_NOSYSTEM=1", "LC_ALL=C", "git", "-C", Repo()};
    all.insert(all.end(), args.begin(), args.end());
    // Captured output goes to the scratch folder's root, outside repo. That keeps it out of `git
    // status --porcelain`.
    return RunProgram("/usr/bin/env", all, Path(""));
  }

  void SaveUnits(void (*fill)(TZvkFile&)) { Saved(fill, "repo/units.zvk"); }

  void Commit(const std::string& message) {
    ASSERT_EQ(Git({"add", "-A"}).status, 0);
    const ToolRun commit = Git({"commit", "-q", "-m", message});
    ASSERT_EQ(commit.status, 0) << commit.out << commit.err;
  }

  // Two branches from the base: theirs with one set of edits, main with ours.
  void Branches(void (*theirs)(TZvkFile&)) {
    // The theirs branch forks from the base commit. The test then returns to main to commit ours,
    // so main is checked out when a test merges theirs into it.
    ASSERT_EQ(Git({"checkout", "-q", "-b", "theirs"}).status, 0);
    SaveUnits(theirs);
    Commit("theirs");
    ASSERT_EQ(Git({"checkout", "-q", "main"}).status, 0);
    SaveUnits(Ours);
    Commit("ours");
  }

  std::string Units() { return ReadBytes(Path("repo/units.zvk")); }
};

// The text conversion turns each modification into one JSON line. A changed value therefore shows
// as a -/+ pair instead of "Binary files ... differ".
TEST_F(ZvkInGit, DiffAndLogShowTheChangedFieldAsALine) {
  SaveUnits(Ours);
  const ToolRun diff = Git({"diff"});
  ASSERT_EQ(diff.status, 0) << diff.err;
  const char* lines[] = {
      R"(-    {"id": "uhpm", "type": 0, "value": 420, "trailer": ""},)",
      R"(+    {"id": "uhpm", "type": 0, "value": 500, "trailer": ""},)",
      R"(-    {"id": "umvs", "type": 1, "value": 270, "trailer": ""})",
      R"(+    {"id": "umvs", "type": 1, "value": 300, "trailer": ""})",
  };
  // The newline on each side makes each expected text match a whole line of the diff.
  for (const char* line : lines)
    EXPECT_NE(diff.out.find(std::string("\n") + line + "\n"), std::string::npos) << line << "\n"
                                                                                 << diff.out;
  EXPECT_EQ(diff.out.find("Binary files"), std::string::npos) << diff.out;
  Commit("ours");
  // `log -p` goes through the same conversion, so the committed change shows the same line.
  const ToolRun log = Git({"log", "-p", "-1"});
  ASSERT_EQ(log.status, 0) << log.err;
  EXPECT_NE(log.out.find(std::string("\n") + lines[1] + "\n"), std::string::npos) << log.out;
}

TEST_F(ZvkInGit, MergeOfDifferentUnitsAndFieldsSucceeds) {
  Branches(TheirsApart);
  const ToolRun merge = Git({"merge", "--no-edit", "theirs"});
  EXPECT_EQ(merge.status, 0) << merge.out << merge.err;
  EXPECT_EQ(Units(), ReadBytes(Saved(Merged, "expected.zvk")));
  // Empty porcelain output means that git committed the merge and left nothing unmerged or
  // modified.
  EXPECT_EQ(Git({"status", "--porcelain"}).out, "");
}

TEST_F(ZvkInGit, MergeOfTheSameFieldReportsTheConflictAndKeepsOurs) {
  Branches(Theirs);
  const ToolRun merge = Git({"merge", "--no-edit", "theirs"});
  EXPECT_EQ(merge.status, 1);
  // Git passes on the driver's standard error, but the test does not rely on which stream it
  // appears in.
  EXPECT_NE((merge.out + merge.err).find(kConflict), std::string::npos) << merge.out << merge.err;
  EXPECT_NE(merge.out.find("CONFLICT (content): Merge conflict in units.zvk"), std::string::npos)
      << merge.out;
  EXPECT_EQ(Units(), ReadBytes(Saved(Merged, "expected.zvk")));
  // "UU" marks units.zvk as unmerged on both sides. Git treats the driver's exit status 1 as a
  // conflict even though the file holds a full merge.
  EXPECT_EQ(Git({"status", "--porcelain"}).out, "UU units.zvk\n");
}

}  // namespace
