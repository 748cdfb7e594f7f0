// The unit data file: its byte layout, loading, saving and the handling of damaged files.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "AllocationProbe.h"
#include "Errors.h"
#include "ZvkFile.h"
#include "ZvkTestSupport.h"

namespace {

// A standard entry "abcd" with one modification "abce", code 0, value 5: the smallest file with
// every kind of record.
void AddExampleEntry(TZvkFile& file) {
  // The entry passes to file.Entries on Add, and the tests never delete it themselves.
  auto* entry = new TUnitEntry(false);
  file.Entries.Add(entry);
  entry->StandardId = PackedId("abcd");
  AddParams(*entry, "abce", 0).IntValue = 5;
}

// The bytes are, in order: version 1, standard count 1, entry id "abcd", an empty new id,
// modification count 1, modification id "abce", type code 0, value 5, trailer 0 and custom count
// 0. Ten 4-byte fields make 40 bytes.
const TBytes kExample = {0x01, 0, 0,    0, 0x01, 0, 0,    0,    0x61, 0x62, 0x63, 0x64, 0, 0,
                         0,    0, 0x01, 0, 0,    0, 0x61, 0x62, 0x63, 0x65, 0,    0,    0, 0,
                         5,    0, 0,    0, 0,    0, 0,    0,    0,    0,    0,    0};

// Standard and custom entries with modifications of every type code, long and empty texts.
void AddEveryKindOfEntry(TZvkFile& file, int customEntries) {
  // The knight covers type codes 0, 1, 2, 3 and 9. Its texts run from empty to 5000 bytes.
  auto* knight = new TUnitEntry(false);
  file.Entries.Add(knight);
  knight->StandardId = PackedId("hkni");
  AddParams(*knight, "unam", 3).StringValue = std::string(5000, 'k');
  AddParams(*knight, "uhpm", 0).IntValue = -1200;
  AddParams(*knight, "umvs", 1).RealValue = 270.5f;
  AddParams(*knight, "usca", 2).RealValue = -0.25f;
  AddParams(*knight, "utip", 3).StringValue = "";
  // Type code 9 carries only the trailer, so the trailer alone tells whether the modification
  // round-trips.
  auto& unknown = AddParams(*knight, "uxyz", 9);
  unknown.Trailer = 0xDEADBEEF;

  auto* empty = new TUnitEntry(false);
  file.Entries.Add(empty);
  empty->StandardId = PackedId("hfoo");

  // The type codes cycle through {0, 1, 2, 3, 9} with i mod 5. The new ids run from "h100" to
  // "h999" and repeat once i reaches 900.
  for (int i = 0; i < customEntries; ++i) {
    auto* custom = new TUnitEntry(true);
    file.Entries.Add(custom);
    custom->StandardId = PackedId("hpea");
    // For 1000 entries, i mod 900 wraps, so several custom entries share a new id.
    custom->NewId = PackedId("h" + std::to_string(100 + i % 900));
    const int32_t codes[] = {0, 1, 2, 3, 9};
    auto& params = AddParams(*custom, "unam", codes[i % 5]);
    params.IntValue = i;
    params.RealValue = static_cast<float>(i) / 8;
    params.StringValue = "Custom " + std::to_string(i);
    params.Trailer = static_cast<uint32_t>(i);
  }
}

// An entry whose texts have each of lengths, between records of every other kind, so that a text
// ends at every place in the bytes the reader searches at once and beyond them; the texts hold
// bytes of every value but zero.
void AddTextsOfLengths(TZvkFile& file, std::initializer_list<std::size_t> lengths) {
  // A custom entry, so its records sit in the custom table after the standard entries.
  auto* entry = new TUnitEntry(true);
  file.Entries.Add(entry);
  entry->StandardId = PackedId("hpea");
  entry->NewId = PackedId("h0ff");
  for (const std::size_t length : lengths) {
    AddParams(*entry, "uhpm", 0).IntValue = static_cast<int32_t>(length);
    auto& text = AddParams(*entry, "unam", 3);
    // Each character is 1 + (length * 7 + i * 13) mod 255. That value lies in 1..255, so no text
    // holds a zero byte.
    for (std::size_t i = 0; i < length; ++i)
      text.StringValue += static_cast<char>(1 + (length * 7 + i * 13) % 255);
    text.Trailer = static_cast<uint32_t>(length);
    AddParams(*entry, "umvs", 2).RealValue = static_cast<float>(length) / 4;
    // Type code -1 is a code outside those the tests list, carried with an all-ones trailer.
    AddParams(*entry, "uxyz", -1).Trailer = 0xFFFFFFFFu;
  }
}

// Saves a tree built by AddEveryKindOfEntry and returns its bytes, for tests that need a valid
// file on disk.
TBytes EveryKindOfFile(int customEntries) {
  TZvkFile file;
  AddEveryKindOfEntry(file, customEntries);
  return SavedBytes(file);
}

}  // namespace

// ---- the byte layout ----

const TBytes kEmpty = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Every test of reading runs once per loader (see kLoaders): the objects LoadFile builds, and what
// the streaming reader hands out, must be alike for every input.
class ZvkFileRead : public ::testing::TestWithParam<TLoader> {
 protected:
  // Reads bytes, as the file named name, into file.
  void Read(TZvkFile& file, const TBytes& bytes, const std::string& name = "bytes.zvk") {
    // The source is built by PlaceFor for this loader, so error messages name the same place that
    // Source gives.
    GetParam().load(file, bytes, PlaceFor(GetParam(), bytes, name));
  }
  // Where an error of reading bytes as name would say they come from.
  std::string Source(const std::string& name) const {
    // File-based loaders name a place from PlaceFor, built here without bytes. The others name the
    // given text as it stands.
    return GetParam().fromFile ? PlaceFor(GetParam(), {}, name) : name;
  }
};

// One instance per element of kLoaders, named by the loader's name field.
INSTANTIATE_TEST_SUITE_P(EveryLoader, ZvkFileRead, ::testing::ValuesIn(kLoaders),
                         [](const auto& info) { return std::string(info.param.name); });

// kEmpty is version 1 followed by standard and custom counts of 0.
TEST(ZvkFileLayout, EmptyFileIsTwelveBytes) {
  TZvkFile file;
  EXPECT_EQ(SavedBytes(file), kEmpty);
}

TEST_P(ZvkFileRead, EmptyFileIsTwelveBytes) {
  TZvkFile loaded;
  Read(loaded, kEmpty);
  EXPECT_EQ(loaded.Version, 1);
  EXPECT_EQ(loaded.Entries.Count(), 0);
}

// Saving the example entry must produce kExample byte for byte.
TEST(ZvkFileLayout, ExampleEntryIsFortyBytes) {
  TZvkFile file;
  AddExampleEntry(file);
  EXPECT_EQ(SavedBytes(file), kExample);
}

TEST_P(ZvkFileRead, ExampleEntryIsFortyBytes) {
  TZvkFile loaded;
  Read(loaded, kExample);
  ASSERT_EQ(loaded.Entries.Count(), 1);
  const TUnitEntry& entry = *loaded.Entries.Items(0);
  EXPECT_STREQ(entry.StandardIdText, "abcd");
  EXPECT_STREQ(entry.NewIdText, "");
  EXPECT_FALSE(entry.IsCustom);
  ASSERT_EQ(entry.Params.Count(), 1);
  EXPECT_STREQ(entry.Params.Items(0)->ModIdText, "abce");
  EXPECT_EQ(entry.Params.Items(0)->IntValue, 5);
}

// One modification with each field set, used both to save and to load by type code.
struct TypeCodeCase {
  int32_t code;
  TBytes valueBytes;  // what the file holds between the type code and the trailer
  int32_t intValue;   // the fields a load gives; the others stay zero
  float realValue;
  std::string stringValue;
};
// Code 0 stores -5 as four little-endian bytes. Codes 1 and 2 both store the float 1.5. Code 3
// stores "abc" and its terminating zero. Code 9 stores nothing between the code and the trailer.
const TypeCodeCase kTypeCodes[] = {
    {0, {0xFB, 0xFF, 0xFF, 0xFF}, -5, 0, ""},
    {1, {0x00, 0x00, 0xC0, 0x3F}, 0, 1.5f, ""},
    {2, {0x00, 0x00, 0xC0, 0x3F}, 0, 1.5f, ""},
    {3, {0x61, 0x62, 0x63, 0x00}, 0, 0, "abc"},
    {9, {}, 0, 0, ""},
};

// A file holding one standard entry "hfoo" with one modification "abcd". The value bytes come raw
// between the code and the trailer 0x11223344, and the custom count of 0 comes last.
TBytes OneModificationFile(int32_t code, const TBytes& valueBytes) {
  return TFileBytes()
      .I32(1)
      .I32(1)
      .Id("hfoo")
      .Id("")
      .I32(1)
      .Id("abcd")
      .I32(code)
      .Raw(valueBytes)
      .I32(0x11223344)
      .I32(0)
      .Bytes();
}

// Every field is set, yet the saved bytes must hold only the one value that the type code selects.
TEST(ZvkFileLayout, EveryTypeCodeStoresOnlyItsValue) {
  for (const auto& c : kTypeCodes) {
    TZvkFile file;
    auto* entry = new TUnitEntry(false);
    file.Entries.Add(entry);
    entry->StandardId = PackedId("hfoo");
    auto& params = AddParams(*entry, "abcd", c.code);
    params.IntValue = -5;
    params.RealValue = 1.5f;
    params.StringValue = "abc";
    params.Trailer = 0x11223344;
    EXPECT_EQ(SavedBytes(file), OneModificationFile(c.code, c.valueBytes)) << "code " << c.code;
  }
}

// A load fills only the field its type code selects. The kTypeCodes columns hold zero for the
// fields that stay untouched.
TEST_P(ZvkFileRead, EveryTypeCodeLoadsOnlyItsValue) {
  for (const auto& c : kTypeCodes) {
    TZvkFile file;
    Read(file, OneModificationFile(c.code, c.valueBytes));
    ASSERT_EQ(file.Entries.Count(), 1) << "code " << c.code;
    ASSERT_EQ(file.Entries.Items(0)->Params.Count(), 1) << "code " << c.code;
    const TUnitParams& params = *file.Entries.Items(0)->Params.Items(0);
    EXPECT_EQ(params.VarType, c.code);
    EXPECT_EQ(params.IntValue, c.intValue) << "code " << c.code;
    EXPECT_EQ(params.RealValue, c.realValue) << "code " << c.code;
    EXPECT_EQ(params.StringValue, c.stringValue) << "code " << c.code;
    EXPECT_EQ(params.Trailer, 0x11223344u) << "code " << c.code;
  }
}

// The lengths sit on and around multiples of 8, 16, 32 and 64, plus longer texts. Saving the
// loaded tree again must give the original bytes.
TEST_P(ZvkFileRead, TextsOfEveryLengthLoadWhole) {
  TZvkFile file;
  AddTextsOfLengths(file, {0,  1,  7,  8,  9,  15, 16, 17, 23, 24, 25, 30, 31,  32,
                           33, 34, 35, 39, 40, 41, 47, 48, 49, 63, 64, 65, 100, 300});
  const TBytes bytes = SavedBytes(file);
  TZvkFile loaded;
  Read(loaded, bytes);
  ASSERT_EQ(loaded.Entries.Count(), 1);
  EXPECT_EQ(loaded.Entries.Items(0)->Params.Count(), file.Entries.Items(0)->Params.Count());
  EXPECT_EQ(SavedBytes(loaded), bytes);
}

// The record is version 1, no standard entries, one custom entry, then the same 4 raw bytes as the
// standard id, the new id and the modification id. Code 9 follows with trailer 0.
TEST_P(ZvkFileRead, IdTextIsTheBytesBeforeTheFirstZero) {
  const struct {
    TBytes id;
    const char* text;
  } cases[] = {
      {{0x61, 0x62, 0x63, 0x64}, "abcd"}, {{0x61, 0x62, 0x00, 0x00}, "ab"},
      {{0x61, 0x00, 0x62, 0x63}, "a"},    {{0x00, 0x62, 0x63, 0x64}, ""},
      {{0x00, 0x00, 0x00, 0x00}, ""},
  };
  for (const auto& c : cases) {
    TZvkFile file;
    const TBytes id = c.id;
    Read(file,
         TFileBytes().I32(1).I32(0).I32(1).Raw(id).Raw(id).I32(1).Raw(id).I32(9).I32(0).Bytes());
    const TUnitEntry& entry = *file.Entries.Items(0);
    EXPECT_STREQ(entry.StandardIdText, c.text);
    EXPECT_STREQ(entry.NewIdText, c.text);
    EXPECT_STREQ(entry.Params.Items(0)->ModIdText, c.text);
    // The packed id keeps all four bytes, even those after a zero. Only the text stops at the
    // first zero.
    EXPECT_EQ(entry.StandardId, PackedId(std::string(id.begin(), id.end())));
  }
}

// Writes each text with WriteString, compares it to the Str encoding, then reads it back with
// "tail" appended.
TEST(ZvkFileLayout, StringsOfAnyLengthReadBackWhole) {
  for (const std::string& text :
       {std::string(), std::string("abc"), std::string(1023, 'x'), std::string(5000, 'y')}) {
    TMemoryStream stream;
    TUnitParams params;
    params.WriteString(stream, text);
    const TBytes expected = TFileBytes().Str(text).Bytes();
    ASSERT_EQ(TBytes(stream.Memory(), stream.Memory() + stream.Size()), expected);

    stream.Write("tail", 4);
    stream.Seek(0);
    EXPECT_EQ(params.LoadStringA(stream), text) << "length " << text.size();
    // The read stops just past the terminating zero, so the position is the length plus one and
    // "tail" is not consumed.
    EXPECT_EQ(stream.Position(), text.size() + 1) << "length " << text.size();
  }
}

// A version of 7 is kept on load. Saving always writes 1 and sets Version to 1.
TEST_P(ZvkFileRead, AnyVersionLoadsAndSavesAsOne) {
  TZvkFile file;
  Read(file, TFileBytes().I32(7).I32(0).I32(0).Bytes());
  EXPECT_EQ(file.Version, 7);
  EXPECT_EQ(SavedBytes(file), TFileBytes().I32(1).I32(0).I32(0).Bytes());
  EXPECT_EQ(file.Version, 1);
}

// The custom-flagged entry comes first in the list, yet it is saved in the standard table with its
// new id. The standard entry goes to the custom table. Only the counts, not the flags, decide
// which entries go to which table.
TEST(ZvkFileLayout, TablesAreSplitByPosition) {
  TZvkFile file;
  auto* custom = new TUnitEntry(true);
  custom->StandardId = PackedId("hfoo");
  custom->NewId = PackedId("h000");
  file.Entries.Add(custom);
  auto* standard = new TUnitEntry(false);
  standard->StandardId = PackedId("hkni");
  file.Entries.Add(standard);

  const TBytes bytes = SavedBytes(file);
  EXPECT_EQ(bytes, TFileBytes()
                       .I32(1)
                       .I32(1)
                       .Id("hfoo")
                       .Id("h000")
                       .I32(0)
                       .I32(1)
                       .Id("hkni")
                       .Id("")
                       .I32(0)
                       .Bytes());
}

TEST_P(ZvkFileRead, TablesAreSplitByPosition) {
  TZvkFile file;
  auto* custom = new TUnitEntry(true);
  custom->StandardId = PackedId("hfoo");
  custom->NewId = PackedId("h000");
  file.Entries.Add(custom);
  auto* standard = new TUnitEntry(false);
  standard->StandardId = PackedId("hkni");
  file.Entries.Add(standard);

  TZvkFile loaded;
  Read(loaded, SavedBytes(file));
  ASSERT_EQ(loaded.Entries.Count(), 2);
  // On load, the table an entry sits in decides IsCustom. A new id read from the standard table is
  // kept.
  EXPECT_FALSE(loaded.Entries.Items(0)->IsCustom);
  EXPECT_STREQ(loaded.Entries.Items(0)->NewIdText, "h000");
  EXPECT_TRUE(loaded.Entries.Items(1)->IsCustom);
  EXPECT_STREQ(loaded.Entries.Items(1)->StandardIdText, "hkni");
}

// Saving overwrites Version with 1, and overwrites the counts with those counted from the tree.
// For AddEveryKindOfEntry(file, 3) that is two standard entries, three custom entries and six
// modifications on the knight.
TEST(ZvkFileLayout, SavingRecomputesCountsFromTheTree) {
  TZvkFile file;
  AddEveryKindOfEntry(file, 3);
  file.Version = 9;
  file.StandardCount = 40;
  file.CustomCount = -2;
  file.Entries.Items(0)->ModCount = 77;
  SavedBytes(file);
  EXPECT_EQ(file.Version, 1);
  EXPECT_EQ(file.StandardCount, 2);
  EXPECT_EQ(file.CustomCount, 3);
  EXPECT_EQ(file.Entries.Items(0)->ModCount, 6);
}

// ---- loading ----

TEST_P(ZvkFileRead, CountsOfZeroOrBelowMeanNoRecords) {
  // Counts of zero or less mean no records follow. A negative modification count is kept in
  // ModCount as read, while Params stays empty.
  const struct {
    const char* name;
    TBytes bytes;
    int entries;
  } cases[] = {
      {"standard -1", TFileBytes().I32(1).I32(-1).I32(0).Bytes(), 0},
      {"standard INT_MIN", TFileBytes().I32(1).I32(INT_MIN).I32(0).Bytes(), 0},
      {"custom -1", TFileBytes().I32(1).I32(0).I32(-1).Bytes(), 0},
      {"modifications -3", TFileBytes().I32(1).I32(1).Id("hfoo").Id("").I32(-3).I32(0).Bytes(), 1},
  };
  for (const auto& c : cases) {
    TZvkFile file;
    Read(file, c.bytes);
    ASSERT_EQ(file.Entries.Count(), c.entries) << c.name;
    if (c.entries) {
      EXPECT_EQ(file.Entries.Items(0)->ModCount, -3);
      EXPECT_EQ(file.Entries.Items(0)->Params.Count(), 0);
    }
  }
}

// Three bytes after the custom count are not read at all.
TEST_P(ZvkFileRead, DataAfterTheLastRecordIsIgnored) {
  TBytes bytes = kExample;
  bytes.insert(bytes.end(), {0xFF, 0x00, 0x13});
  TZvkFile file;
  Read(file, bytes);
  EXPECT_EQ(file.Entries.Count(), 1);
}

// The second load appends its three entries after the first file's one entry.
TEST(ZvkFileLoad, LoadingTwiceAppendsInLoadOrder) {
  const TScratchDir dir;
  WriteBytes(dir.Path("first.zvk"), kExample);
  WriteBytes(dir.Path("second.zvk"), EveryKindOfFile(1));
  TZvkFile file;
  file.LoadFile(dir.Path("first.zvk"));
  file.LoadFile(dir.Path("second.zvk"));
  ASSERT_EQ(file.Entries.Count(), 4);
  EXPECT_STREQ(file.Entries.Items(0)->StandardIdText, "abcd");
  EXPECT_STREQ(file.Entries.Items(1)->StandardIdText, "hkni");
  EXPECT_STREQ(file.Entries.Items(3)->NewIdText, "h100");
  // The counts are those of the last file loaded, 2 and 1, not the sums 3 and 1.
  EXPECT_EQ(file.StandardCount, 2);
  EXPECT_EQ(file.CustomCount, 1);
}

// With texts of 5000 bytes, longer than any block a loader reads at a time.
TEST_P(ZvkFileRead, CustomTablesOfAnySizeLoadWhole) {
  // The last custom entry sits at index 1 + count, after the two standard entries and count - 1
  // other custom entries.
  for (const int count : {99, 100, 1000}) {
    TZvkFile saved;
    AddEveryKindOfEntry(saved, count);
    const TBytes bytes = SavedBytes(saved);

    TZvkFile file;
    Read(file, bytes, "many.zvk");
    EXPECT_EQ(file.CustomCount, count);
    EXPECT_EQ(file.GetCustomCount(), count);
    ASSERT_EQ(file.Entries.Count(), 2 + count);
    // Each loader's tree must match LoadBytes' tree, as compared by Describe.
    EXPECT_EQ(file.Entries.Items(1 + count)->NewId, saved.Entries.Items(1 + count)->NewId);
    TZvkFile reference;
    LoadBytes(reference, bytes);
    EXPECT_EQ(Describe(file), Describe(reference));
  }
}

// LoadZvkFile gives a new object equal, by Describe, to kExample loaded into an empty file.
TEST(ZvkFileLoad, LoadZvkFileReturnsTheLoadedObject) {
  const TScratchDir dir;
  WriteBytes(dir.Path("example.zvk"), kExample);
  const auto file = LoadZvkFile(dir.Path("example.zvk"));
  ASSERT_NE(file, nullptr);
  TZvkFile expected;
  LoadBytes(expected, kExample);
  EXPECT_EQ(Describe(*file), Describe(expected));
}

// A missing file, a folder, a pipe with no writer (which would block a plain read) and a device
// without end (which would grow the buffer for ever) are all files that cannot be opened.
TEST(ZvkFileLoad, WhatIsNotARegularFileRaisesOpenErrorAndChangesNothing) {
  // A FIFO with mode 0600 serves as the pipe; no process ever opens it for writing.
  const TScratchDir dir;
  const std::string pipe = dir.Path("pipe.zvk");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path :
       {dir.Path("missing.zvk"), dir.Path(""), pipe, std::string("/dev/zero")}) {
    TZvkFile file;
    LoadBytes(file, kExample);
    const std::string before = Describe(file);
    try {
      file.LoadFile(path);
      ADD_FAILURE() << "no error for " << path;
    } catch (const kestrin::EFOpenError& error) {
      EXPECT_EQ(std::string(error.what()), "Cannot open file " + path);
    }
    EXPECT_EQ(Describe(file), before) << path;
    // Each of the three entry points, LoadFile, LoadZvkFile and ReadZvk, must refuse the path with
    // EFOpenError.
    EXPECT_THROW(LoadZvkFile(path), kestrin::EFOpenError) << path;
    TTreeRecorder recorder;
    try {
      ReadZvk(path, recorder);
      ADD_FAILURE() << "no error from the reader for " << path;
    } catch (const kestrin::EFOpenError& error) {
      EXPECT_EQ(std::string(error.what()), "Cannot open file " + path);
    }
    // The reader must refuse before handing out anything, so the recorder sees no calls at all.
    EXPECT_EQ(recorder.Calls(), "") << path;
  }
}

// ---- round trip ----

TEST(ZvkFileRoundTrip, LoadAndSaveGiveTheSameBytes) {
  // The 150 custom entries give a file large enough to include the 5000-byte text and every type
  // code.
  const TScratchDir dir;
  TZvkFile original;
  AddEveryKindOfEntry(original, 150);
  original.SaveFile(dir.Path("original.zvk"));

  const auto loaded = LoadZvkFile(dir.Path("original.zvk"));
  EXPECT_EQ(loaded->GetCustomCount(), 150);
  EXPECT_EQ(loaded->Entries.Items(0)->Params.Items(0)->StringValue.size(), 5000u);
  loaded->SaveFile(dir.Path("again.zvk"));
  // A file saved, loaded and saved again must give identical bytes.
  EXPECT_EQ(ReadBytes(dir.Path("again.zvk")), ReadBytes(dir.Path("original.zvk")));
}

// ---- damaged and hostile data ----

// The offset that an end-of-data error names, or -1 when the message is not such an error for
// path.
long long NamedOffset(const std::string& message, const std::string& path) {
  // For "Unexpected end of data at offset 20 in /maps/x.zvk: ..." this returns 20.
  const std::string prefix = "Unexpected end of data at offset ";
  const std::string where = " in " + path + ": ";
  // rfind with position 0 matches only a message that starts with the prefix.
  if (message.rfind(prefix, 0) != 0) return -1;
  // The search begins after the prefix, so the digits lie between the prefix and " in <path>: ".
  const std::size_t end = message.find(where, prefix.size());
  if (end == std::string::npos) return -1;
  return std::stoll(message.substr(prefix.size(), end - prefix.size()));
}

// The message LoadFromStream gives for bytes read as name, or "" when they load.
std::string ReferenceMessage(const TBytes& bytes, const std::string& name) {
  // The tree is thrown away. Only the message from LoadBytes matters, as the baseline for every
  // other loader.
  try {
    TZvkFile file;
    LoadBytes(file, bytes, name);
  } catch (const kestrin::EFormatError& error) {
    return error.what();
  }
  return "";
}

// Every loader must fail on each prefix shorter than the whole file. The failure must name an
// offset no later than the cut and match the message LoadBytes gives. It must leave the earlier
// example entry exactly as it was.
TEST_P(ZvkFileRead, FileCutAtEveryOffsetIsAnErrorThatChangesNothing) {
  TZvkFile valid;
  AddEveryKindOfEntry(valid, 7);
  valid.Entries.Items(0)->Params.Items(0)->StringValue = "Knight";  // every cut, not 5000 alike
  AddTextsOfLengths(valid, {30, 31, 32, 33, 48, 70});
  const TBytes whole = SavedBytes(valid);
  TZvkFile file;
  LoadBytes(file, kExample);
  const std::string before = Describe(file);

  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    const TBytes bytes(whole.begin(), whole.begin() + static_cast<long>(cut));
    const std::string source = PlaceFor(GetParam(), bytes, "cut.zvk");
    try {
      GetParam().load(file, bytes, source);
      ADD_FAILURE() << "no error for a file cut at " << cut;
    } catch (const kestrin::EFormatError& error) {
      const long long offset = NamedOffset(error.what(), source);
      EXPECT_GE(offset, 0) << error.what();
      EXPECT_LE(offset, static_cast<long long>(cut)) << error.what();
      EXPECT_EQ(error.what(), ReferenceMessage(bytes, source)) << "file cut at " << cut;
    }
    ASSERT_EQ(Describe(file), before) << "file cut at " << cut;
  }
}

// The offsets trace kExample's layout. A cut in bytes 0 to 3 names 0, the version. A cut in 4 to 7
// names 4, the standard count. A cut in 8 to 19 names 8, where the entry's two ids and
// modification count begin. A cut in 20 to 31 names 20, the modification's id, code and value.
// Cuts from 32 and from 36 name 32, the trailer, and 36, the custom count.
TEST_P(ZvkFileRead, ErrorNamesTheOffsetOfTheIncompleteItem) {
  const struct {
    std::size_t cut;
    long long offset;
  } cases[] = {
      {0, 0},   {3, 0},   {4, 4},   {8, 8},   {19, 8},  {20, 20},
      {31, 20}, {32, 32}, {35, 32}, {36, 36}, {39, 36},
  };
  for (const auto& c : cases) {
    TZvkFile file;
    try {
      Read(file, TBytes(kExample.begin(), kExample.begin() + static_cast<long>(c.cut)),
           "/maps/x.zvk");
      ADD_FAILURE() << "no error for a file cut at " << c.cut;
    } catch (const kestrin::EFormatError& error) {
      EXPECT_EQ(NamedOffset(error.what(), Source("/maps/x.zvk")), c.offset) << error.what();
    }
  }
}

// Each count is INT_MAX over a few zero bytes. The error names where the records would begin (8,
// 12, 20), even though the 12 zero bytes after the standard count would hold one whole empty
// entry. For the text, it names 28, where the unterminated value starts.
TEST_P(ZvkFileRead, HugeCountsFailBeforeAllocating) {
  const struct {
    const char* name;
    TBytes bytes;
    long long offset;
  } cases[] = {
      {"standard table", TFileBytes().I32(1).I32(INT_MAX).Raw(TBytes(12)).Bytes(), 8},
      {"custom table", TFileBytes().I32(1).I32(0).I32(INT_MAX).Raw(TBytes(8)).Bytes(), 12},
      {"modifications",
       TFileBytes().I32(1).I32(1).Id("hfoo").Id("").I32(INT_MAX).Raw(TBytes(12)).Bytes(), 20},
      {"unterminated text",
       TFileBytes()
           .I32(1)
           .I32(1)
           .Id("hfoo")
           .Id("")
           .I32(1)
           .Id("unam")
           .I32(3)
           .Raw(TBytes(8, 'a'))
           .Bytes(),
       28},
  };
  for (const auto& c : cases) {
    TZvkFile file;
    const std::string source = PlaceFor(GetParam(), c.bytes, "hostile.zvk");
    ResetLargestAllocation();
    try {
      GetParam().load(file, c.bytes, source);
      ADD_FAILURE() << "no error for " << c.name;
    } catch (const kestrin::EFormatError& error) {
      EXPECT_EQ(NamedOffset(error.what(), source), c.offset) << error.what();
    }
    // LargestAllocation counts every operator new since the reset, including allocations made
    // inside the library. The 4096-byte bound shows that no count was used to size a buffer.
    EXPECT_LT(LargestAllocation(), 4096u) << c.name;
    EXPECT_EQ(file.Entries.Count(), 0) << c.name;
  }
}

// The stream holds an entry claiming two modifications but only one, so LoadProperties fails
// reading the second.
TEST(ZvkFileDamagedData, RecordMethodsLeaveTheirObjectUnchangedOnError) {
  TUnitEntry entry(false);
  entry.StandardId = PackedId("hkni");
  AddParams(entry, "unam", 0).IntValue = 1;
  TMemoryStream stream;
  const TBytes cut = TFileBytes().Id("hfoo").Id("").I32(2).Id("uhpm").I32(0).I32(7).I32(0).Bytes();
  stream.Write(cut.data(), cut.size());
  stream.Seek(0);
  EXPECT_THROW(entry.LoadProperties(stream), kestrin::EFormatError);
  // After the failure, the entry still holds exactly what it had before the call: the text is
  // still empty rather than "hfoo", the id is still "hkni" and the list has its one modification.
  EXPECT_STREQ(entry.StandardIdText, "");
  EXPECT_EQ(entry.StandardId, PackedId("hkni"));
  EXPECT_EQ(entry.Params.Count(), 1);
}

// ---- saving ----

TEST(ZvkFileSave, TextWithAZeroByteIsRefusedAndNothingIsWritten) {
  // The old file must keep its bytes, and no other file may appear beside it.
  const TScratchDir dir;
  const std::string path = dir.Path("units.zvk");
  WriteBytes(path, kExample);
  TZvkFile file;
  auto* entry = new TUnitEntry(false);
  file.Entries.Add(entry);
  AddParams(*entry, "unam", 3).StringValue = std::string("Foot\0man", 8);
  EXPECT_THROW(file.SaveFile(path), kestrin::EFormatError);
  EXPECT_EQ(ReadBytes(path), kExample);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"units.zvk"});
  TMemoryStream stream;
  EXPECT_THROW(file.SaveToStream(stream), kestrin::EFormatError);
  // A size of 0 shows that the zero byte is found before any byte reaches the stream.
  EXPECT_EQ(stream.Size(), 0u);
}

// Wherever the zero byte lies in a text of whatever length, the save names its position; a text
// without one is stored.
TEST(ZvkFileSave, ZeroByteIsFoundAnywhereInATextOfAnyLength) {
  // The text of 0x80 bytes has a zero at the start, the middle or the end. A zero position equal
  // to the length means no zero byte at all, and only that case must save. For length 1, position
  // 0 appears three times.
  for (std::size_t length = 1; length <= 80; ++length) {
    for (const std::size_t zero : {std::size_t{0}, length / 2, length - 1, length}) {
      TZvkFile file;
      auto* entry = new TUnitEntry(false);
      file.Entries.Add(entry);
      std::string text(length, '\x80');
      if (zero < length) text[zero] = '\0';
      AddParams(*entry, "unam", 3).StringValue = text;
      TMemoryStream stream;
      try {
        file.SaveToStream(stream);
        // Reached only when the save succeeded, which is right only for a text without a zero
        // byte.
        EXPECT_EQ(zero, length) << "length " << length << ", zero byte at " << zero;
      } catch (const kestrin::EFormatError& error) {
        EXPECT_EQ(std::string(error.what()), "A text value holds a zero byte at position " +
                                                 std::to_string(zero) + " and cannot be stored")
            << "length " << length;
      }
    }
  }
}

// A null file must write nothing, so the folder stays empty.
TEST(ZvkFileSave, SaveZvkFileWritesTheFileAndNothingForNull) {
  const TScratchDir dir;
  SaveZvkFile(nullptr, dir.Path("none.zvk"));
  EXPECT_TRUE(dir.Names().empty());

  TZvkFile file;
  AddExampleEntry(file);
  SaveZvkFile(&file, dir.Path("some.zvk"));
  EXPECT_EQ(ReadBytes(dir.Path("some.zvk")), kExample);
}
