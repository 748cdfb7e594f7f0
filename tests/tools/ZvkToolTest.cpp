// The program zvk as users run it: each command's output and exit status, and the JSON round trip
// on files that the library writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <random>

#include "Errors.h"
#include "FileDiff.h"
#include "RunTool.h"
#include "TempDir.h"
#include "UnitFiles.h"

namespace {

using namespace std::string_literals;

// This works like the merge fixture. Commands run in a per-test folder, and captured output goes
// to stdout and stderr files inside it.
class ZvkTool : public ::testing::Test {
 protected:
  std::string Save(TZvkFile& file, const std::string& name) {
    const std::string path = Path(name);
    file.SaveFile(path);
    return path;
  }
  std::string Path(const std::string& name) const { return dir_.Path() + "/" + name; }
  std::string Write(const std::string& name, const std::string& bytes) {
    return dir_.Write(name, bytes);
  }
  // input is the path of a file opened as standard input, not text to send.
  ToolRun Zvk(const std::vector<std::string>& args, const std::string& input = "/dev/null") {
    return RunZvk(args, dir_.Path(), input);
  }

  // zvk json F, then zvk build - -o G with that JSON on standard input: G must be F, byte for byte.
  void ExpectJsonRoundTrip(TZvkFile& file, const std::string& name) {
    // Every case uses the same three names, original.zvk, f.json and rebuilt.zvk, so each call
    // overwrites the previous case's files.
    const std::string original = Save(file, "original.zvk");
    const ToolRun json = Zvk({"json", original});
    ASSERT_EQ(json.status, 0) << name << ": " << json.err;
    // Write returns the path of f.json, which becomes standard input for "build -". The same bytes
    // that json printed are read back.
    const ToolRun build = Zvk({"build", "-", "-o", Path("rebuilt.zvk")}, Write("f.json", json.out));
    ASSERT_EQ(build.status, 0) << name << ": " << build.err;
    EXPECT_EQ(build.out + build.err, "") << name;
    EXPECT_EQ(ReadBytes(Path("rebuilt.zvk")), ReadBytes(original)) << name << "\n" << json.out;
  }

 private:
  TempDir dir_;
};

// ---- Round trip ---------------------------------------------------------------------------------

void EveryTypeCode(TZvkFile& file) {
  // Type codes 0 to 3 get values, including the int32 limits and a real under type 2. Codes
  // outside 0 to 3 are also present, some with nonzero trailers. Each must come back with the same
  // code and trailer.
  AddEntry(file, false, "hfoo", "",
           {IntMod("uhpm", 420), IntMod("umin", std::numeric_limits<int32_t>::min()),
            IntMod("umax", std::numeric_limits<int32_t>::max()), RealMod("umvs", 270.5f, 1),
            RealMod("uarm", -3.25f, 2), TextMod("unam", "Footman"), TextMod("utip", ""),
            Mod("ux09", 9, Id("tr")), Mod("uxm1", -1), Mod("ux04", 4, 0xFFFFFFFF),
            Mod("uxlo", std::numeric_limits<int32_t>::min())});
}

void OddIds(TZvkFile& file) {
  AddEntry(file, false, "a\0b"s, "\xff\x80\x7f\x01"s,
           {WithTrailer(IntMod("\0\0\0x"s, 1), Id("\0\xff"s)), IntMod("\"\\ \x1f"s, 2),
            WithTrailer(TextMod("\xe9t\0\x01"s, "x"), Id("t\0\0\x80"s)), IntMod("", 3),
            IntMod("\x7f\x7e\x20\x19", 4)});
  AddEntry(file, true, "", "\0\0\0\x01"s, {IntMod("\x01\x02\x03\x04", 5)});
}

// The bad texts and the valid ones must come back byte for byte. The shape test shows one text
// that is not valid UTF-8 written under "hex" instead of "value".
void Texts(TZvkFile& file) {
  AddEntry(file, false, "hfoo", "",
           {TextMod("bad1", "\xff\xfe"), TextMod("bad2", "caf\xe9"), TextMod("bad3", "\xc0\xaf"),
            TextMod("bad4", "\xed\xa0\x80"), TextMod("bad5", "\xf4\x90\x80\x80"),
            TextMod("bad6", "cut \xe2\x82"),
            TextMod("utf8", "F\xc3\xbc\xc3\x9f\x65 \xe2\x98\x83 \xf0\x9d\x84\x9e"),
            TextMod("ctrl", "a\tb\nc\x01\x7f"), TextMod("quot", "say \"hi\" \\o/ |n"),
            TextMod("long", std::string(1023, 'x'))});
}

// Each bit pattern is stored once under type 1 and once under type 2. The test compares bytes, so
// every pattern must survive json and build exactly. The decimal values check that the printed
// number reads back as the same float.
void Reals(TZvkFile& file) {
  const uint32_t bits[] = {0x7fc00000, 0x7fc12345, 0x7f800001, 0xffc00000, 0x7f800000,
                           0xff800000, 0x80000000, 0x00000000, 0x00000001, 0x807fffff,
                           0x7f7fffff, 0x00800000, 0x3f800001, 0x4b800001, 0xcb7fffff};
  // The entry is created empty, and the loops add its modifications afterwards through Params.Add.
  auto* entry = AddEntry(file, false, "hfoo", "", {});
  for (const uint32_t b : bits) {
    entry->Params.Add(RealBitsMod("ubit", b));
    entry->Params.Add(RealMod("ubt2", std::bit_cast<float>(b), 2));
  }
  for (const float value : {0.1f, 1e10f, 123456792.0f, 16777216.0f, 1.0f / 3, -1e-30f, 3.4e38f})
    entry->Params.Add(RealMod("udec", value));
}

// Each id is "h" plus three digits. A 5-byte buffer holds the 4 characters and the terminating
// zero, for i up to 149.
void ManyCustomUnits(TZvkFile& file) {
  AddEntry(file, false, "hfoo", "", {TextMod("unam", "Footman")});
  for (int i = 0; i < 150; ++i) {
    char newId[5];
    std::snprintf(newId, sizeof newId, "h%03d", i);
    AddEntry(file, true, "hfoo", newId, {TextMod("unam", newId), IntMod("uhpm", i)});
  }
}

// The custom entry is added before the standard one. The bytes SaveFile writes for that order must
// come back unchanged from json and build.
void TablesOutOfOrder(TZvkFile& file) {
  AddEntry(file, true, "hfoo", "h000", {IntMod("uhpm", 1)});
  AddEntry(file, false, "hkni", "", {IntMod("uhpm", 2)});
}

// With no entries, the file is only its header. The JSON then has an empty entries array.
void Empty(TZvkFile&) {}

// Arbitrary contents from a fixed seed: ids and reals of any bits, texts of any non-zero bytes.
void Seeded(TZvkFile& file, unsigned seed) {
  // mt19937's output sequence is fixed by the standard, so each seed gives the same file on every
  // platform. below(n) returns a value from 0 to n - 1.
  std::mt19937 random(seed);
  const auto below = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  // The file gets 0 to 5 entries, each with 0 to 7 modifications. NewId is zero about one time in
  // three.
  for (uint32_t e = below(6); e > 0; --e) {
    auto* entry = AddEntry(file, below(2) == 1, "", "", {});
    entry->StandardId = static_cast<uint32_t>(random());
    entry->NewId = below(3) == 0 ? 0 : static_cast<uint32_t>(random());
    for (uint32_t m = below(8); m > 0; --m) {
      // Type 3 appears twice in the table, so text modifications are drawn two times in six. The
      // last slot is any int32.
      const int32_t types[] = {0, 1, 2, 3, 3, static_cast<int32_t>(random())};
      TUnitParams* mod = Mod("", types[below(6)], static_cast<uint32_t>(random()));
      mod->ModId = static_cast<uint32_t>(random());
      mod->IntValue = static_cast<int32_t>(random());
      mod->RealValue = std::bit_cast<float>(static_cast<uint32_t>(random()));
      for (uint32_t length = below(40); length > 0; --length)
        mod->StringValue += static_cast<char>(1 + below(255));
      entry->Params.Add(mod);
    }
  }
}

struct RoundTripCase {
  const char* name;
  void (*fill)(TZvkFile&);
};
const RoundTripCase kRoundTrips[] = {
    {"every type code", EveryTypeCode},
    {"odd ids", OddIds},
    {"texts, some not UTF-8", Texts},
    {"reals, NaN and infinities", Reals},
    {"150 custom units", ManyCustomUnits},
    {"tables out of order", TablesOutOfOrder},
    {"no entries", Empty},
};

// Each case starts from a fresh file object and goes through the full save, json, build and
// compare cycle.
TEST_F(ZvkTool, JsonThenBuildGivesTheSameBytes) {
  for (const auto& c : kRoundTrips) {
    TZvkFile file;
    c.fill(file);
    ExpectJsonRoundTrip(file, c.name);
  }
}

TEST_F(ZvkTool, JsonThenBuildGivesTheSameBytesForSeededFiles) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    TZvkFile file;
    Seeded(file, seed);
    ExpectJsonRoundTrip(file, "seed " + std::to_string(seed));
  }
}

// With sh -c, the first argument after the script becomes $0, so $0 is the program, $1 the input
// and $2 the output. The pipeline's status is that of build, the last command.
TEST_F(ZvkTool, JsonPipedIntoBuildThroughTheShell) {
  TZvkFile file;
  EveryTypeCode(file);
  OddIds(file);
  const std::string original = Save(file, "original.zvk");
  const ToolRun run = RunProgram(
      "/bin/sh",
      {"-c", R"("$0" json "$1" | "$0" build - -o "$2")", ZVK_PROGRAM, original, Path("piped.zvk")},
      Path(""));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadBytes(Path("piped.zvk")), ReadBytes(original));
}

// A unit data file written to standard output, which is a pipe: the bytes go through the pipe.
TEST_F(ZvkTool, BuildWritesThroughAPipeToStandardOutput) {
  TZvkFile file;
  EveryTypeCode(file);
  OddIds(file);
  const std::string original = Save(file, "original.zvk");
  const ToolRun json = Zvk({"json", original});
  ASSERT_EQ(json.status, 0) << json.err;
  const ToolRun run = RunProgram("/bin/sh",
                                 {"-c", R"("$0" build "$1" -o /dev/stdout | cat > "$2")",
                                  ZVK_PROGRAM, Write("f.json", json.out), Path("piped.zvk")},
                                 Path(""));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadBytes(Path("piped.zvk")), ReadBytes(original));
}

// ---- Each command's output ----------------------------------------------------------------------

void Sample(TZvkFile& file) {
  AddEntry(file, false, "hfoo", "", {TextMod("unam", "Footman"), IntMod("uhpm", 420)});
  AddEntry(file, true, "hfoo", "h000",
           {TextMod("unam", "Captain"), RealMod("umvs", 270.5f), RealBitsMod("a\0b"s, 0x7fc00000),
            WithTrailer(TextMod("utip", "caf\xe9"), 0xff), Mod("\x01zz", 9, Id("t"))});
}

// The expected output fixes the exact text. A NaN real is written as {"bits": ...}, a text that is
// not UTF-8 as "hex", and a zero trailer as "". The type 9 modification has no value key, and the
// order of the modifications follows the file.
TEST_F(ZvkTool, JsonWritesTheAgreedShape) {
  TZvkFile file;
  Sample(file);
  const ToolRun run = Zvk({"json", Save(file, "sample.zvk")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, R"({"version": 1, "standardCount": 1, "customCount": 1, "entries": [
  {"custom": false, "standardId": "hfoo", "newId": "", "mods": [
    {"id": "unam", "type": 3, "value": "Footman", "trailer": ""},
    {"id": "uhpm", "type": 0, "value": 420, "trailer": ""}
  ]},
  {"custom": true, "standardId": "hfoo", "newId": "h000", "mods": [
    {"id": "unam", "type": 3, "value": "Captain", "trailer": ""},
    {"id": "umvs", "type": 1, "value": 270.5, "trailer": ""},
    {"id": "a\u0000b", "type": 1, "value": {"bits": "7fc00000"}, "trailer": ""},
    {"id": "utip", "type": 3, "hex": "636166e9", "trailer": "\u00ff"},
    {"id": "\u0001zz", "type": 9, "trailer": "t"}
  ]}
]}
)");
}

// Ids that are not printable are shown as their four bytes in hex. A zero trailer prints as "-",
// and an unprintable trailer as four hex bytes. A NaN real is shown with its bits.
TEST_F(ZvkTool, DumpListsHeaderEntriesAndModifications) {
  TZvkFile file;
  Sample(file);
  const ToolRun run = Zvk({"dump", Save(file, "sample.zvk")});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, R"(version 1, standard count 1, custom count 1
standard hfoo, 2 modifications
  unam: "Footman" (type 3, trailer -)
  uhpm: 420 (type 0, trailer -)
custom hfoo h000, 5 modifications
  unam: "Captain" (type 3, trailer -)
  umvs: 270.5 (type 1, trailer -)
  [61 00 62 00]: nan [7fc00000] (type 1, trailer -)
  utip: "caf\xe9" (type 3, trailer [ff 00 00 00])
  [01 7a 7a 00]: no value (type 9, trailer t)
)");
}

TEST_F(ZvkTool, CheckSummarisesAFileThatLoads) {
  TZvkFile file;
  Sample(file);
  const std::string path = Save(file, "sample.zvk");
  const ToolRun run = Zvk({"check", path});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // Sample has 2 entries, and 2 + 5 gives the 7 modifications.
  EXPECT_EQ(run.out, path + ": 2 entries (1 custom unit), 7 modifications\n");
}

// Each difference is keyed by table, the entry's ids and the modification id. A unit missing on
// one side gives a "removed unit" or "added unit" line, followed by a line for each of its
// modifications. Exit status 1 means some lines were printed.
TEST_F(ZvkTool, DiffListsChangesAndExitsOneWhenThereAreSome) {
  TZvkFile before, after;
  Sample(before);
  AddEntry(after, false, "hfoo", "", {TextMod("unam", "Soldier"), IntMod("umvs", 300)});
  AddEntry(after, true, "hkni", "h001", {TextMod("unam", "Knight")});
  const std::string a = Save(before, "a.zvk");
  const std::string b = Save(after, "b.zvk");

  const ToolRun changed = Zvk({"diff", a, b});
  EXPECT_EQ(changed.status, 1);
  EXPECT_EQ(changed.err, "");
  EXPECT_EQ(changed.out, R"(changed standard hfoo unam: "Footman" -> "Soldier"
removed standard hfoo uhpm: 420 (type 0, trailer -)
added standard hfoo umvs: 300 (type 0, trailer -)
removed unit custom hfoo h000
removed custom hfoo h000 unam: "Captain" (type 3, trailer -)
removed custom hfoo h000 umvs: 270.5 (type 1, trailer -)
removed custom hfoo h000 [61 00 62 00]: nan [7fc00000] (type 1, trailer -)
removed custom hfoo h000 utip: "caf\xe9" (type 3, trailer [ff 00 00 00])
removed custom hfoo h000 [01 7a 7a 00]: no value (type 9, trailer t)
added unit custom hkni h001
added custom hkni h001 unam: "Knight" (type 3, trailer -)
)");

  // Comparing a file with itself must print nothing and exit 0.
  const ToolRun same = Zvk({"diff", a, a});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out + same.err, "");
}

// zvk diff reads the files without building them; its lines must be those of the comparison of
// the loaded file objects, duplicates and all.
TEST_F(ZvkTool, DiffOfFilesGivesTheDifferencesOfTheLoadedFiles) {
  // a and b differ in their first seeded contents and share the seed + 200 contents. The last
  // entry of a gets a trailer on its modification at seed % 5, and b holds Sample twice. The
  // expected lines come from zvktool::Differences on the files as loaded again from disk.
  for (unsigned seed = 1; seed <= 12; ++seed) {
    TZvkFile a, b;
    Seeded(a, seed);
    Seeded(b, seed + 100);
    Seeded(a, seed + 200);  // the same units on both sides
    Seeded(b, seed + 200);
    Sample(a);  // the same keys with other values, and on one side twice
    a.Entries.Items(a.Entries.Count() - 1)->Params.Items(seed % 5)->Trailer = seed;
    Sample(b);
    Sample(b);
    const std::string pathA = Save(a, "a.zvk");
    const std::string pathB = Save(b, "b.zvk");
    std::string expected;
    for (const std::string& line : zvktool::Differences(*LoadZvkFile(pathA), *LoadZvkFile(pathB)))
      expected += line + '\n';
    const ToolRun run = Zvk({"diff", pathA, pathB});
    // The exit status is 1 exactly when the expected text is non-empty.
    EXPECT_EQ(run.status, expected.empty() ? 0 : 1) << "seed " << seed;
    EXPECT_EQ(run.out, expected) << "seed " << seed;
  }
}

// ---- Usage --------------------------------------------------------------------------------------

struct UsageCase {
  std::vector<std::string> args;
  int status;
  const char* out;  // text that standard output contains
  const char* err;  // text that standard error contains
};
// A substring of "" is found at position 0 of any output, so an empty out or err means that stream
// is not checked.
const UsageCase kUsages[] = {
    {{"--help"}, 0, "Usage: zvk [OPTIONS] SUBCOMMAND", ""},
    {{"dump", "--help"}, 0, "Usage: zvk dump [OPTIONS] FILE", ""},
    {{"build", "-h"}, 0, "-o,--output", ""},
    {{"build", "--help"}, 0, "Each entry goes to the table that its \"custom\" flag names", ""},
    {{"--version"}, 0, "zvk 4.0.0\n", ""},
    {{}, 2, "", "A subcommand is required"},
    {{"dump"}, 2, "", "FILE is required"},
    {{"build", "in.json"}, 2, "", "--output is required"},
    {{"diff", "a.zvk"}, 2, "", "B is required"},
    {{"check", "a.zvk", "b.zvk"}, 2, "", "b.zvk"},
    {{"frobnicate"}, 2, "", "Run with --help"},
    {{"json", "--bogus", "a.zvk"}, 2, "", "--bogus"},
};

TEST_F(ZvkTool, HelpVersionAndBadUsage) {
  for (const auto& c : kUsages) {
    std::string args;
    for (const auto& arg : c.args) args += arg + ' ';
    const ToolRun run = Zvk(c.args);
    EXPECT_EQ(run.status, c.status) << args;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << args << "\n" << run.out;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << args << "\n" << run.err;
    // Failed usage must keep standard output empty, not just leave out the expected text.
    if (c.status != 0) {
      EXPECT_EQ(run.out, "") << args;
    }
  }
}

// ---- Files that do not load ---------------------------------------------------------------------

// The message the library itself gives for the file, which the tool must pass on unchanged.
std::string LibraryMessage(const std::string& path) {
  // The expected message is taken from the library at run time, so these tests follow any change
  // to its wording.
  try {
    TZvkFile file;
    file.LoadFile(path);
  } catch (const kestrin::Exception& error) {
    return error.what();
  }
  return "(loads)";
}

// The single-file commands exit 1 on an unreadable file. Diff exits 2, because its status 1
// already means "differences found". A missing file on either side of diff gives the same message.
TEST_F(ZvkTool, MissingFileGivesTheLibraryMessage) {
  TZvkFile file;
  Sample(file);
  const std::string good = Save(file, "good.zvk");
  const std::string missing = Path("missing.zvk");
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {{{"dump", missing}, 1},
               {{"json", missing}, 1},
               {{"check", missing}, 1},
               {{"diff", missing, good}, 2},
               {{"diff", good, missing}, 2}};
  for (const auto& c : cases) {
    const ToolRun run = Zvk(c.args);
    EXPECT_EQ(run.status, c.status) << c.args[0];
    EXPECT_EQ(run.err, "Cannot open file " + missing + "\n") << c.args[0];
    EXPECT_EQ(run.out, "") << c.args[0];
  }
}

TEST_F(ZvkTool, TruncatedFileGivesTheLibraryMessage) {
  TZvkFile file;
  Sample(file);
  const std::string whole = ReadBytes(Save(file, "whole.zvk"));
  // The cut lengths are one byte short, half the file, and a fixed small length.
  for (const std::size_t length : {whole.size() - 1, whole.size() / 2, std::size_t{9}}) {
    const std::string cut = Write("cut.zvk", whole.substr(0, length));
    const std::string message = LibraryMessage(cut) + "\n";
    const struct {
      std::vector<std::string> args;
      int status;
    } cases[] = {
        {{"check", cut}, 1}, {{"dump", cut}, 1}, {{"json", cut}, 1}, {{"diff", cut, cut}, 2}};
    for (const auto& c : cases) {
      const ToolRun run = Zvk(c.args);
      EXPECT_EQ(run.status, c.status) << c.args[0] << " at " << length;
      EXPECT_EQ(run.err, message) << c.args[0] << " at " << length;
      EXPECT_EQ(run.out, "") << c.args[0] << " at " << length;
    }
  }
}

// ---- JSON that build refuses --------------------------------------------------------------------

// Each refusal reaches the user with the input's name in front, and nothing is written: neither
// the output file nor, with "-o -", standard output.
TEST_F(ZvkTool, BuildRefusesBadJsonAndWritesNothing) {
  // This opens a standard entry and its mods array, so a case only adds a modification and the
  // closing brackets.
  const std::string mod = R"({"custom": false, "standardId": "hfoo", "newId": "", "mods": [)";
  const struct {
    const char* name;
    std::string json;
    std::string err;  // after the input's name
  } cases[] = {
      {"syntax", "{\"entries\": [\n  {]}",
       ": entries[0]: syntax error while parsing object key - unexpected ']'; expected string "
       "literal (line 2, column 4)\n"},
      {"shape", R"({"entries": [)" + mod + R"({"id": "unam", "type": "3", "trailer": ""}]}]})",
       ": entries[0].mods[0].type: expected an integer (line 1, column 99)\n"},
      {"empty", "",
       ": top level: syntax error while parsing value - unexpected end of input; expected '[', "
       "'{', "
       "or a literal (line 1, column 1)\n"},
      {"zero bytes", std::string(3 << 20, '\0'),
       ": top level: unexpected zero byte (line 1, column 1)\n"},
      {"junk after a zero byte", "{\"entries\": []}\0junk"s,
       ": top level: expected nothing but white space after the document (line 1, column 16)\n"},
  };
  // Each JSON input is built four ways: from the file or from standard input, and to out.zvk or to
  // "-". out.zvk is reset to "keep me" every time and must never change.
  for (const auto& c : cases) {
    const std::string json = Write("bad.json", c.json);
    // "{\"entries\": []}" is 15 characters, so the zero byte after it is at column 16, where the
    // expected message points. 3 << 20 is 3,145,728 zero bytes.
    for (const bool fromStdin : {false, true}) {
      for (const bool toStdout : {false, true}) {
        const std::string output = Write("out.zvk", "keep me");
        const std::string target = toStdout ? "-" : output;
        const ToolRun run = fromStdin ? Zvk({"build", "-", "-o", target}, json)
                                      : Zvk({"build", json, "-o", target});
        const std::string where = c.name + std::string(fromStdin ? " from" : " to") +
                                  (toStdout ? " standard output" : " a file");
        EXPECT_EQ(run.status, 1) << where;
        // The name in front of the message is the input path, or "standard input" when the input
        // is "-".
        EXPECT_EQ(run.err, (fromStdin ? "standard input" : json) + c.err) << where;
        EXPECT_EQ(run.out, "") << where;
        EXPECT_EQ(ReadBytes(output), "keep me") << where;
      }
    }
  }
}

// "-o -" writes the file's bytes to standard output and creates no file named "-".
TEST_F(ZvkTool, BuildWritesToStandardOutput) {
  TZvkFile file;
  Sample(file);
  const std::string expected = ReadBytes(Save(file, "sample.zvk"));
  const ToolRun json = Zvk({"json", Path("sample.zvk")});
  ASSERT_EQ(json.status, 0) << json.err;
  const std::string input = Write("sample.json", json.out);
  // The shell changes into the scratch folder before running build, so a file wrongly created as
  // "-" would appear there and the last check would catch it. exec makes the status that of zvk.
  const ToolRun run = RunProgram(
      "/bin/sh", {"-c", R"(cd "$1" && exec "$0" build "$2" -o -)", ZVK_PROGRAM, Path(""), input},
      Path(""));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, expected);
  EXPECT_FALSE(std::filesystem::exists(Path("-")));
}

// The file says what the JSON's "custom" flags say, whatever the order of the entries.
TEST_F(ZvkTool, BuildPutsEachEntryInTheTableItsFlagNames) {
  // The custom entry comes first in the JSON.
  const std::string json = Write("custom-first.json", R"({"entries": [
    {"custom": true, "standardId": "hfoo", "newId": "h000", "mods": [
      {"id": "unam", "type": 3, "value": "Captain", "trailer": ""}]},
    {"custom": false, "standardId": "hkni", "newId": "", "mods": []}]})");
  const ToolRun run = Zvk({"build", json, "-o", Path("out.zvk")});
  ASSERT_EQ(run.status, 0) << run.err;
  TZvkFile built;
  built.LoadFile(Path("out.zvk"));
  // Both counts follow the flags, not the order of the entries.
  EXPECT_EQ(built.StandardCount, 1);
  EXPECT_EQ(built.CustomCount, 1);
  ASSERT_EQ(built.Entries.Count(), 2);
  // After loading, the standard entry comes before the custom one, even though the JSON listed
  // them the other way round.
  const TUnitEntry& standard = *built.Entries.Items(0);
  const TUnitEntry& custom = *built.Entries.Items(1);
  EXPECT_FALSE(standard.IsCustom);
  EXPECT_EQ(standard.StandardId, Id("hkni"));
  EXPECT_EQ(standard.NewId, 0u);
  EXPECT_TRUE(custom.IsCustom);
  EXPECT_EQ(custom.StandardId, Id("hfoo"));
  EXPECT_EQ(custom.NewId, Id("h000"));
  ASSERT_EQ(custom.Params.Count(), 1);
  EXPECT_EQ(custom.Params.Items(0)->StringValue, "Captain");
}

#if defined(__SANITIZE_ADDRESS__)
// This is true when the compiler defines __SANITIZE_ADDRESS__ for an AddressSanitizer build.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Runs zvk with args under a bound on its memory and time, so that a reader that takes an
// endless input whole fails the test instead of the machine. The sanitizers reserve more address
// space than any such bound, so there the bound is on the memory in use.
ToolRun RunZvkBounded(const std::vector<std::string>& args, const std::string& scratch,
                      const std::string& input = "/dev/null") {
  // ulimit -v takes kilobytes, so 1048576 sets a bound of 1 GiB. The sanitized bound is the same
  // 1024 MB as a resident size limit. It is appended after any ASAN_OPTIONS already set.
  const std::string bound = kSanitized
                                ? R"(export ASAN_OPTIONS="$ASAN_OPTIONS:hard_rss_limit_mb=1024"; )"
                                : "ulimit -v 1048576 && ";
  // timeout ends zvk after 60 seconds. "$@" passes the remaining arguments unchanged, and exec
  // leaves no shell in between to alter the status.
  std::vector<std::string> shellArgs{"-c", bound + R"(exec timeout 60 "$0" "$@")", ZVK_PROGRAM};
  shellArgs.insert(shellArgs.end(), args.begin(), args.end());
  return RunProgram("/bin/sh", shellArgs, scratch, input);
}

// /dev/zero never ends, so build must refuse at the first byte, as either a file or standard
// input. It must not read the stream whole, and it must leave the output untouched.
TEST_F(ZvkTool, BuildRefusesEndlessZeroBytesAtOnce) {
  const std::string output = Write("out.zvk", "keep me");
  const struct {
    std::vector<std::string> args;
    std::string input, err;
  } cases[] = {
      {{"build", "/dev/zero", "-o", output},
       "/dev/null",
       "/dev/zero: top level: unexpected zero byte (line 1, column 1)\n"},
      {{"build", "-", "-o", output},
       "/dev/zero",
       "standard input: top level: unexpected zero byte (line 1, column 1)\n"},
  };
  for (const auto& c : cases) {
    const ToolRun run = RunZvkBounded(c.args, Path(""), c.input);
    EXPECT_EQ(run.status, 1) << c.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(ReadBytes(output), "keep me") << c.err;
  }
}

// A file of about 5 MB whose JSON is about 20 MB: texts, integers and reals, custom units after
// the standard ones, as the library keeps them.
void LargeFile(TZvkFile& file) {
  // There are 18000 entries; those from 9000 on are custom, with ids x000 to x999 that repeat.
  // Each entry has 20 modifications, m100 to m119, with the type chosen by m % 3. The largest
  // integer is 17999 * 19 = 341981.
  for (int e = 0; e < 18000; ++e) {
    char newId[5];
    std::snprintf(newId, sizeof newId, "x%03d", e % 1000);
    auto* entry = AddEntry(file, e >= 9000, "hfoo", e >= 9000 ? newId : "", {});
    for (int m = 0; m < 20; ++m) {
      const std::string id = "m" + std::to_string(100 + m);
      entry->Params.Add(m % 3 == 0   ? IntMod(id, e * m)
                        : m % 3 == 1 ? RealMod(id, static_cast<float>(e) / 3)
                                     : TextMod(id, "Some text " + std::to_string(e)));
    }
  }
}

// Running out of memory anywhere in a build, at whatever bound, ends with the tool's message and
// status 1, never with a signal, and leaves the output as it was; with room enough the file is
// whole.
TEST_F(ZvkTool, BuildOutOfMemoryEndsWithItsMessage) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers need more address space than the bounds allow";
  TZvkFile file;
  LargeFile(file);
  const std::string expected = ReadBytes(Save(file, "large.zvk"));
  const ToolRun json = Zvk({"json", Path("large.zvk")});
  ASSERT_EQ(json.status, 0) << json.err;
  const std::string input = Write("large.json", json.out);
  int outOfMemory = 0, built = 0;
  // These bounds are in megabytes, and ulimit receives kilobytes: 12 becomes 12288.
  for (const int megabytes : {12, 16, 24, 32, 48, 256}) {
    const std::string output = Write("out.zvk", "keep me");
    const ToolRun run = RunProgram("/bin/sh",
                                   {"-c", R"(ulimit -v "$1" && exec "$0" build "$2" -o "$3")",
                                    ZVK_PROGRAM, std::to_string(megabytes * 1024), input, output},
                                   Path(""));
    // A run exits 0 with the exact bytes, or 1 with the tool's message. A signal would give 128
    // plus its number from RunProgram, which fails the check for 1.
    if (run.status == 0) {
      ++built;
      EXPECT_EQ(run.err, "") << megabytes << " MB";
      EXPECT_TRUE(ReadBytes(output) == expected) << megabytes << " MB";
    } else {
      ++outOfMemory;
      EXPECT_EQ(run.status, 1) << megabytes << " MB";
      EXPECT_EQ(run.err, "zvk: out of memory\n") << megabytes << " MB";
      EXPECT_EQ(ReadBytes(output), "keep me") << megabytes << " MB";
    }
  }
  // The bounds must reach both sides, or the test shows nothing.
  EXPECT_GT(outOfMemory, 0);
  EXPECT_GT(built, 0);
}

// The cases cover a missing input, a folder given as input, and an output inside a folder that
// does not exist. Each exits 1 with the library's wording.
TEST_F(ZvkTool, BuildReportsFilesItCannotOpenOrCreate) {
  const std::string json = Write("good.json", R"({"entries": []})");
  // Path("") ends in "/", and the expected message keeps that slash.
  const std::string folder = Path("");
  const struct {
    std::string input, output, err;
  } cases[] = {
      {Path("missing.json"), Path("new.zvk"), "Cannot open file " + Path("missing.json")},
      {folder, Path("new.zvk"), "Cannot open file " + folder},
      {json, Path("no/such/folder.zvk"), "Cannot create file " + Path("no/such/folder.zvk")},
  };
  for (const auto& c : cases) {
    const ToolRun run = Zvk({"build", c.input, "-o", c.output});
    EXPECT_EQ(run.status, 1) << c.err;
    EXPECT_EQ(run.err, c.err + "\n");
    // If the file cannot be opened, nothing was created at the output path.
    EXPECT_FALSE(std::ifstream(c.output).good()) << c.err;
  }
}

}  // namespace
