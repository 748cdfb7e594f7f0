/*
 * Tests for loading a tab-separated metadata catalogue, its lookups by field and id, the check of
 * value texts against a type name, and cell splitting. Each load test writes a file into a scratch
 * folder, calls LoadMetaData with a strings table and a progress sink, then checks the kept
 * entries, their captions, the progress reports or the thrown error. The Catalogue fixture loads
 * eight entries before each lookup test, including a repeated id and a repeated field.
 * IsValidValue follows the process-wide decimal separator, so its tests pin the separator for
 * their duration.
 */
#include "MetaData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Conversions.h"
#include "Errors.h"
#include "ModelTestSupport.h"

namespace {

// The first line of each file is skipped as a header and yields no entry or report, so its column
// names are never checked.
const char kHeader[] = "ID\tfield\tslk\tindex\tdisplayName\tsort\ttype\n";

// Captions are looked up in this table under its [Captions] section, keyed by an entry's
// displayName cell.
kestrin::TStringList StringsTable(std::string_view text) {
  kestrin::TStringList strings;
  strings.SetText(text);
  return strings;
}

// Sets the decimal separator for one test and puts the previous one back.
class DecimalSeparatorScope {
 public:
  // The old separator is saved first so the destructor restores it even when a failed assertion
  // ends the test early.
  explicit DecimalSeparatorScope(char separator) : previous_(kestrin::DecimalSeparator()) {
    kestrin::SetDecimalSeparator(separator);
  }
  ~DecimalSeparatorScope() { kestrin::SetDecimalSeparator(previous_); }

 private:
  char previous_;
};

}  // namespace

TEST(LoadMetaData, EntriesCaptionsAndProgress) {
  ScratchDir dir;
  // The three line ends used are "\r\n", a bare "\r" and none at all, and each still separates the
  // entries.
  const std::string path =
      dir.Write("Meta.txt", std::string(kHeader) +
                                "unam\tName\tProfile\t0\tUNIT_NAME\ta\tstring\r\n"
                                // Nine cells: the last two are ignored. Blanks and quotes stay.
                                "uhpm\t HP \tBalance\t0\tnote\tb\t int\textra\tmore\r"
                                "ucol\t\"col\"\tData\t0\tnone\tc\tfloat");
  // Keys match displayName without regard to letter case: "unit_name" serves UNIT_NAME and "Note"
  // serves note, and "a=b" shows the value starts after the first '='.
  const kestrin::TStringList strings = StringsTable(
      "[Captions]\n"
      "unit_name= Name \n"
      "UNIT_NAME=second line with this name\n"
      "Note=a=b\n");
  TMetaData catalogue;
  RecordingSink sink;
  catalogue.LoadMetaData(path, strings, sink);

  ASSERT_EQ(catalogue.Items.size(), 3u);
  const TMeta& name = catalogue.Items[0];
  EXPECT_EQ(name.Id, "unam");
  EXPECT_EQ(name.Field, "Name");
  EXPECT_EQ(name.TypeName, "string");
  EXPECT_EQ(name.Caption, " Name ");  // found in other letter case, first line wins, verbatim
  EXPECT_EQ(catalogue.Items[1].Field, " HP ");
  EXPECT_EQ(catalogue.Items[1].TypeName, " int");
  EXPECT_EQ(catalogue.Items[1].Caption, "a=b");
  EXPECT_EQ(catalogue.Items[2].Field, "\"col\"");
  // No caption key matches "none", so the caption stays empty.
  EXPECT_EQ(catalogue.Items[2].Caption, "");

  const std::string text = "Loading " + path;
  // The maximum counts every line including the header (4 here), and one report follows each
  // entry, at positions 1 to 3.
  EXPECT_EQ(sink.reports, (std::vector<ProgressReport>{{text, 1, 4}, {text, 2, 4}, {text, 3, 4}}));
}

// The message carries an index, and entries read before the failing line stay in Items.
TEST(LoadMetaData, Failures) {
  struct Case {
    const char* name;
    std::string content;
    const char* message;
    std::size_t entriesKept;
  };
  const std::string good = "unam\tName\t\t\tName\t\tstring\n";
  const Case cases[] = {
      {"no lines", "", "List index out of bounds (0)", 0},
      {"a NUL before the first line", std::string("\0x\n", 3), "List index out of bounds (0)", 0},
      {"one cell", std::string(kHeader) + good + "unam\n", "List index out of bounds (1)", 1},
      {"two cells", std::string(kHeader) + "unam\tName\n", "List index out of bounds (4)", 0},
      {"five cells", std::string(kHeader) + "a\tb\tc\td\te", "List index out of bounds (5)", 0},
      {"six cells", std::string(kHeader) + good + "a\tb\tc\td\te\tf\n" + good,
       "List index out of bounds (6)", 1},
      {"empty line at the end", std::string(kHeader) + good + "\n\n",
       "List index out of bounds (1)", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string path = dir.Write("Meta.txt", c.content);
    TMetaData catalogue;
    NullProgressSink sink;
    try {
      catalogue.LoadMetaData(path, kestrin::TStringList(), sink);
      ADD_FAILURE() << "no error";
    } catch (const kestrin::EListError& error) {
      EXPECT_EQ(error.what(), std::string(c.message));
    }
    EXPECT_EQ(catalogue.Items.size(), c.entriesKept);
  }
}

// A missing file raises EFOpenError naming the path, while a file holding just a two-cell header
// loads nothing and reports no progress.
TEST(LoadMetaData, MissingFileAndHeaderOnly) {
  ScratchDir dir;
  TMetaData catalogue;
  RecordingSink sink;
  const std::string missing = dir.Path() + "Missing.txt";
  try {
    catalogue.LoadMetaData(missing, kestrin::TStringList(), sink);
    ADD_FAILURE() << "no error";
  } catch (const kestrin::EFOpenError& error) {
    EXPECT_EQ(error.what(), "Cannot open file " + missing);
  }

  catalogue.LoadMetaData(dir.Write("Header.txt", "ID\tfield\r\n"), kestrin::TStringList(), sink);
  EXPECT_TRUE(catalogue.Items.empty());
  EXPECT_TRUE(sink.reports.empty());
}

// The catalogue has uhpm twice (int, then float), Name twice, and a type with a leading blank.
class Catalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    ScratchDir dir;
    const std::string path = dir.Write("Meta.txt", std::string(kHeader) +
                                                       "unam\tName\t\t\t\t\tstring\n"
                                                       "uhpm\tHP\t\t\t\t\tint\n"
                                                       "ucol\tcollision\t\t\t\t\tfloat\n"
                                                       "uspd\tspd\t\t\t\t\tufloat\n"
                                                       "uatb\tbits\t\t\t\t\tattackBits\n"
                                                       "ublk\tblank\t\t\t\t\t int\n"
                                                       "uhpm\tHP2\t\t\t\t\tfloat\n"
                                                       "unm2\tName\t\t\t\t\tint\n");
    NullProgressSink sink;
    catalogue.LoadMetaData(path, kestrin::TStringList(), sink);
  }
  TMetaData catalogue;
};

TEST_F(Catalogue, FieldToIdIsExactAndTakesTheFirst) {
  // A miss yields the text "0". Matching is exact, with no case folding or trimming, and HP2 maps
  // to the second uhpm entry.
  const std::pair<const char*, const char*> cases[] = {
      {"Name", "unam"}, {"name", "0"}, {"Name ", "0"}, {"HP2", "uhpm"}, {"", "0"},
  };
  for (const auto& [field, id] : cases) EXPECT_EQ(catalogue.FieldToId(field), id) << field;
}

TEST_F(Catalogue, TypeCodes) {
  // The codes are int 0, float 1 and ufloat 2. attackBits also gives 0, while string, " int" and
  // an unknown or differently cased id all give 3.
  const std::pair<const char*, int> cases[] = {
      {"unam", 3}, {"uhpm", 0},  // the first of two entries with this id
      {"ucol", 1}, {"uspd", 2}, {"uatb", 0}, {"ublk", 3}, {"none", 3}, {"UHPM", 3},
  };
  for (const auto& [id, code] : cases) EXPECT_EQ(catalogue.TypeCodeOf(id), code) << id;
  EXPECT_EQ(catalogue.FindById("uhpm"), &catalogue.Items[1]);
  EXPECT_EQ(catalogue.FindById("UNAM"), nullptr);
}

// Entries pushed onto Items after loading are found by both lookups with no reload.
TEST_F(Catalogue, EntriesAppendedDirectlyAreFound) {
  catalogue.Items.push_back({"uarm", "armor", "int", "Armor"});
  catalogue.Items.push_back({"uar2", "armor", "int", "Armor"});
  EXPECT_EQ(catalogue.FieldToId("armor"), "uarm");
  EXPECT_EQ(catalogue.TypeCodeOf("uarm"), 0);
}

TEST(IsValidValue, Table) {
  struct Case {
    const char* type;
    const char* text;
    bool valid;
  };
  // "-" or empty text passes for numeric types. An int may have leading but not trailing blanks,
  // must fit in 32 bits, and may be hex with "$" or "0x". A float needs a digit before the
  // separator. Any type other than exactly int, float or ufloat accepts any text.
  const Case cases[] = {
      {"int", "-", true},          {"int", " - ", true},         {"int", "", true},
      {"float", "-", true},        {"float", " - ", true},       {"ufloat", "", true},
      {"int", "  42", true},       {"int", "42 ", false},        {"int", "1.5", false},
      {"int", "2147483647", true}, {"int", "2147483648", false}, {"int", "-2147483648", true},
      {"int", "$7F", true},        {"int", "0x1A", true},        {"int", "abc", false},
      {"int", "--", false},        {"int", " -", false},         {"float", "1.5", true},
      {"float", " 1.5e3 ", true},  {"float", "1.5x", false},     {"float", "x", false},
      {"ufloat", "-2.5", true},    {"ufloat", "abc", false},     {"attackBits", "abc", true},
      {" int", "abc", true},       {"Int", "abc", true},         {"", "abc", true},
      {"string", "1.5.6", true},   {"float", ".5", false},       {"ufloat", "-.5", false},
      {"float", "5.", true},
  };
  // Pinning '.' keeps the table independent of the machine's locale.
  DecimalSeparatorScope point('.');
  for (const Case& c : cases)
    EXPECT_EQ(IsValidValue(c.type, c.text), c.valid) << c.type << " \"" << c.text << '"';
}

TEST(IsValidValue, FollowsTheLocaleDecimalSeparator) {
  DecimalSeparatorScope comma(',');
  EXPECT_TRUE(IsValidValue("float", "1,5"));
  // With ',' as separator the point is rejected.
  EXPECT_FALSE(IsValidValue("float", "1.5"));
  EXPECT_FALSE(IsValidValue("ufloat", "-0.25"));
  EXPECT_TRUE(IsValidValue("ufloat", "-0,25"));
  EXPECT_FALSE(IsValidValue("float", ",5"));
}

TEST(SplitText, Cells) {
  struct Case {
    std::string text;
    std::vector<std::string> cells;
  };
  // Cells are returned verbatim, and text with n separators yields n+1 cells, so empty text gives
  // one empty cell.
  const Case cases[] = {
      {"a\t\tb", {"a", "", "b"}}, {"", {""}},       {"a\t", {"a", ""}},
      {"\t", {"", ""}},           {"abc", {"abc"}}, {" a \t\"b\" ", {" a ", "\"b\" "}},
  };
  // The vector starts non-empty to show that this overload replaces its contents rather than
  // appending.
  std::vector<std::string_view> views = {"left over"};
  for (const Case& c : cases) {
    EXPECT_EQ(SplitText(c.text, '\t'), c.cells) << c.text;
    SplitText(c.text, '\t', views);
    EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), c.cells) << c.text;
  }
  EXPECT_EQ(SplitText("a,b\tc", ','), (std::vector<std::string>{"a", "b\tc"}));
}
