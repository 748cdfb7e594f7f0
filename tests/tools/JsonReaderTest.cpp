// The JSON reader called directly: what it accepts, where each entry goes, and what it refuses
// with which place.
#include "JsonReader.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <sstream>
#include <streambuf>

#include "JsonConversion.h"
#include "UnitFiles.h"

namespace {

using namespace std::string_literals;

// Writes a file with WriteJson into a string, so the reader can be fed exactly what the writer
// produces.
std::string JsonOf(const TZvkFile& file) {
  std::ostringstream out;
  zvktool::WriteJson(file, out);
  return out.str();
}

// Parsing through a double first would round twice; every real must come back with its bits.
TEST(FileFromJson, EveryRealComesBackWithItsBits) {
  // The fixed seed gives 100,000 random 32-bit patterns, so NaNs, infinities, -0.0 and tiny values
  // all occur. The check compares bit_cast words rather than floats, so a NaN payload or the sign
  // of zero must survive too. ASSERT stops at the first mismatch instead of flooding the log.
  std::mt19937 random(7);
  TZvkFile file;
  auto* entry = AddEntry(file, false, "", "", {});
  for (int i = 0; i < 100000; ++i)
    entry->Params.Add(RealBitsMod("r", static_cast<uint32_t>(random())));
  const auto read = zvktool::FileFromJson(JsonOf(file));
  for (int i = 0; i < entry->Params.Count(); ++i) {
    const auto bits = std::bit_cast<uint32_t>(entry->Params.Items(i)->RealValue);
    ASSERT_EQ(std::bit_cast<uint32_t>(read->Entries.Items(0)->Params.Items(i)->RealValue), bits)
        << std::hex << bits;
  }
}

TEST(FileFromJson, TakesEquivalentFormsWrittenByHand) {
  // A byte-order mark first, as some editors save.
  const auto file = zvktool::FileFromJson(
      "\xef\xbb\xbf"
      R"({"standardCount": 99, "entries": [
    {"custom": true, "standardId": "hfoo", "newId": "\u00e9\u00ff", "mods": [
      {"id": "é", "type": 2, "value": 5, "trailer": "a\u0000"},
      {"id": "ur", "type": 1, "value": -1.5e3, "trailer": ""},
      {"id": "ub", "type": 1, "value": {"bits": "FF800000"}, "trailer": ""},
      {"id": "ut", "type": 3, "hex": "", "trailer": ""}]}]})");
  ASSERT_EQ(file->Entries.Count(), 1);
  const TUnitEntry& entry = *file->Entries.Items(0);
  EXPECT_TRUE(entry.IsCustom);
  EXPECT_EQ(entry.NewId, Id("\xe9\xff"));
  const TUnitParams& integral = *entry.Params.Items(0);
  EXPECT_EQ(integral.ModId, Id("\xe9"));
  EXPECT_EQ(integral.RealValue, 5.0f);
  EXPECT_EQ(integral.Trailer, Id("a"));
  EXPECT_EQ(entry.Params.Items(1)->RealValue, -1500.0f);
  EXPECT_EQ(entry.Params.Items(2)->RealValue, -std::numeric_limits<float>::infinity());
  EXPECT_EQ(entry.Params.Items(3)->StringValue, "");
}

// The "custom" flag decides the table; the text's order holds within each table.
TEST(FileFromJson, PutsEachEntryInTheTableItsFlagNames) {
  // The entries come custom, standard, custom, standard, and the third lists its keys in another
  // order. The reader must still sort them into tables.
  const auto file = zvktool::FileFromJson(R"({"entries": [
    {"custom": true, "standardId": "hfoo", "newId": "h000", "mods": []},
    {"custom": false, "standardId": "hkni", "newId": "", "mods": [
      {"id": "uhpm", "type": 0, "value": 2, "trailer": ""}]},
    {"mods": [], "newId": "h001", "standardId": "hpea", "custom": true},
    {"custom": false, "standardId": "hmpr", "newId": "", "mods": []}]})");
  // The expected result lists both standard entries in text order, then both custom entries in
  // text order.
  const struct {
    bool custom;
    const char* standardId;
    const char* newId;
    int mods;
  } expected[] = {{false, "hkni", "", 1},
                  {false, "hmpr", "", 0},
                  {true, "hfoo", "h000", 0},
                  {true, "hpea", "h001", 0}};
  ASSERT_EQ(file->Entries.Count(), static_cast<int>(std::size(expected)));
  for (int i = 0; i < file->Entries.Count(); ++i) {
    const TUnitEntry& entry = *file->Entries.Items(i);
    const auto& e = expected[i];
    EXPECT_EQ(entry.IsCustom, e.custom) << i;
    EXPECT_EQ(entry.StandardId, Id(e.standardId)) << i;
    EXPECT_EQ(entry.NewId, Id(e.newId)) << i;
    EXPECT_EQ(entry.Params.Count(), e.mods) << i;
  }
}

// Hands out the bytes of a text one at a time and counts them: what the reader took is exactly
// what it asked for.
class CountingBuffer : public std::streambuf {
 public:
  // No get area is ever set, so each byte the stream asks for goes through underflow or uflow one
  // call at a time.
  explicit CountingBuffer(std::string_view text) : text_(text) {}
  std::size_t Taken() const { return taken_; }

 protected:
  // A peek: returns the next byte without counting it, or eof at the end of the text.
  int_type underflow() override {
    return taken_ < text_.size() ? traits_type::to_int_type(text_[taken_]) : traits_type::eof();
  }
  // A take: the only place taken_ advances, so Taken counts exactly the bytes consumed.
  int_type uflow() override {
    return taken_ < text_.size() ? traits_type::to_int_type(text_[taken_++]) : traits_type::eof();
  }

 private:
  std::string_view text_;
  std::size_t taken_ = 0;
};

// A file around one modification, so each case names only what it breaks.
std::string FileWithMod(const std::string& mod) {
  // The valid modification "a" sits at mods[0], so the modification under test is mods[1], as the
  // messages say. Columns in the table count from the start of this prefix.
  return R"({"entries": [{"custom": false, "standardId": "hfoo", "newId": "", "mods": [)"
         R"({"id": "a", "type": 0, "value": 1, "trailer": ""}, )" +
         mod + "]}]}";
}

// A row passes when the thrown message starts with message, ends with where when one is given, and
// the reader has taken at most readAtMost bytes. The npos default places no limit on reading.
struct RefusedCase {
  std::string json;
  const char* message;  // how the message begins: the place in the document, then the problem
  const char* where = nullptr;  // how it ends, when the row pins the place in the text
  std::size_t readAtMost = std::string::npos;  // bytes the reader may take before it refuses
};
// Messages begin with a path from the top, such as entries[0].mods[1].value. The readAtMost rows
// show refusal before a token is read whole. 3 MiB of zero bytes are refused after one byte, fifty
// "[" after two, a 1 MiB key within 300 bytes, and after a byte-order mark the first counted
// column is 4.
const RefusedCase kRefused[] = {
    {"[]", "top level: expected an object"},
    {"{}", "top level: missing \"entries\""},
    {R"({"entries": {}})", "entries: expected an array"},
    {R"({"entries": [], "extra": 1})", "top level: unexpected key \"extra\""},
    {R"({"entries": [], "a\u0000\"\\\n\u007f\u00e9": 1})",
     R"(top level: unexpected key "a\u0000\"\\\u000a\u007fé")", "(line 1, column 17)"},
    {R"({"entries": [7]})", "entries[0]: expected an object"},
    {R"({"entries": [{"standardId": "", "newId": "", "mods": []}]})",
     "entries[0]: missing \"custom\""},
    {R"({"entries": [{"custom": 0, "standardId": "", "newId": "", "mods": []}]})",
     "entries[0].custom: expected true or false"},
    {R"({"entries": [{"custom": true, "standardId": "hfoo1", "newId": "", "mods": []}]})",
     "entries[0].standardId: expected an id: a string of up to four characters from \\u0000 to "
     "\\u00ff"},
    {R"({"entries": [{"custom": true, "standardId": "", "newId": "\u0100", "mods": []}]})",
     "entries[0].newId: expected an id: a string of up to four characters from \\u0000 to \\u00ff"},
    {R"({"entries": [{"custom": true, "standardId": "", "newId": 5, "mods": []}]})",
     "entries[0].newId: expected an id: a string of up to four characters from \\u0000 to \\u00ff"},
    {R"({"entries": [{"custom": true, "standardId": "", "newId": "", "mods": null}]})",
     "entries[0].mods: expected an array"},
    {FileWithMod(R"({"id": "b", "type": "0", "value": 1, "trailer": ""})"),
     "entries[0].mods[1].type: expected an integer"},
    {FileWithMod(R"({"id": "b", "type": 2147483648, "trailer": ""})"),
     "entries[0].mods[1].type: expected an integer from -2147483648 to 2147483647"},
    {FileWithMod(R"({"id": "b", "type": 0, "value": -2147483649, "trailer": ""})"),
     "entries[0].mods[1].value: expected an integer from -2147483648 to 2147483647"},
    {FileWithMod(R"({"id": "b", "type": 0, "value": 1.5, "trailer": ""})"),
     "entries[0].mods[1].value: expected an integer"},
    {FileWithMod(R"({"id": "b", "type": 0, "trailer": ""})"),
     "entries[0].mods[1]: missing \"value\""},
    {FileWithMod(R"({"id": "b", "type": 1, "value": "1", "trailer": ""})"),
     "entries[0].mods[1].value: expected a number or {\"bits\": \"xxxxxxxx\"}"},
    {FileWithMod(R"({"id": "b", "type": 1, "value": 1e39, "trailer": ""})"),
     "entries[0].mods[1].value: number overflow parsing '1e39'", "(line 1, column 159)"},
    {FileWithMod(R"({"id": "b", "type": 2, "value": {"bits": "7fc0000"}, "trailer": ""})"),
     "entries[0].mods[1].value.bits: expected eight hex digits"},
    {FileWithMod(R"({"id": "b", "type": 2, "value": {"bits": "7fc0000g"}, "trailer": ""})"),
     "entries[0].mods[1].value.bits: expected eight hex digits"},
    {FileWithMod(R"({"id": "b", "type": 2, "value": {"bit": "7fc00000"}, "trailer": ""})"),
     "entries[0].mods[1].value: unexpected key \"bit\""},
    {FileWithMod(R"({"id": "b", "type": 3, "value": 5, "trailer": ""})"),
     "entries[0].mods[1].value: expected a string"},
    {FileWithMod(R"({"id": "b", "type": 3, "trailer": ""})"),
     "entries[0].mods[1]: missing \"value\""},
    {FileWithMod(R"({"id": "b", "type": 3, "value": "", "hex": "", "trailer": ""})"),
     "entries[0].mods[1]: expected \"value\" or \"hex\", not both"},
    {FileWithMod(R"({"id": "b", "type": 3, "hex": "abc", "trailer": ""})"),
     "entries[0].mods[1].hex: expected a string of hex digit pairs"},
    {FileWithMod(R"({"id": "b", "type": 3, "hex": "6100", "trailer": ""})"),
     "entries[0].mods[1].hex: a text cannot hold a zero byte"},
    {FileWithMod(R"({"id": "b", "type": 3, "value": "a\u0000", "trailer": ""})"),
     "entries[0].mods[1].value: a text cannot hold a zero byte"},
    {FileWithMod(R"({"id": "b", "type": 0, "value": 1, "hex": "61", "trailer": ""})"),
     "entries[0].mods[1].hex: allowed only with type 3"},
    {FileWithMod(R"({"id": "b", "type": 9, "value": 1, "trailer": ""})"),
     "entries[0].mods[1].value: type 9 has no value"},
    {FileWithMod(R"({"id": "b", "type": 0, "value": 1})"),
     "entries[0].mods[1]: missing \"trailer\""},
    {FileWithMod(R"({"id": "b", "type": 0, "value": 1, "trailer": "12345"})"),
     "entries[0].mods[1].trailer: expected an id: a string of up to four characters from \\u0000 "
     "to \\u00ff"},
    {FileWithMod(R"({"id": "b", "type": 0, "valeu": 1, "trailer": ""})"),
     "entries[0].mods[1]: unexpected key \"valeu\""},
    {R"({"entries": [)", "entries: syntax error while parsing value - unexpected end of input",
     "(line 1, column 14)"},
    {R"({"entries": [{"custom": false, "standardId": "ab)",
     "entries[0].standardId: syntax error while parsing value - invalid string: missing closing "
     "quote",
     "(line 1, column 49)"},
    {"{\"entries\": [{\"custom\": false, \"standardId\": \"\xff\"",
     "entries[0].standardId: syntax error while parsing value - invalid string: ill-formed UTF-8 "
     "byte",
     "(line 1, column 47)"},
    {"{\"entries\": [\n  {]}", "entries[0]: syntax error while parsing object key",
     "(line 2, column 4)"},

    // Text that cannot be JSON is refused at its first byte.
    {"", "top level: syntax error while parsing value - unexpected end of input",
     "(line 1, column 1)"},
    {"x{\"entries\": []}", "top level: syntax error while parsing value - invalid literal",
     "(line 1, column 1)", 1},
    {std::string(3 << 20, '\0'), "top level: unexpected zero byte", "(line 1, column 1)", 1},
    {"{\"entries\": [\0]}"s, "entries: unexpected zero byte", "(line 1, column 14)", 14},
    {"\xef\xbb\xbf\"x\"", "top level: expected an object", "(line 1, column 4)", 4},
    {"\xef\xbb\xbf\xef\xbb\xbf{}", "top level: syntax error while parsing value - invalid literal",
     "(line 1, column 4)", 4},
    {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[", "top level: expected an object",
     "(line 1, column 1)", 2},
    {"\"" + std::string(1 << 20, 'a') + "\"", "top level: expected an object", "(line 1, column 1)",
     1},

    // Nothing but white space after the document, a zero byte included.
    {"{\"entries\": []}\n{}", "top level: expected nothing but white space after the document",
     "(line 2, column 1)", 17},
    {"{\"entries\": []}\0junk"s, "top level: expected nothing but white space after the document",
     "(line 1, column 16)", 16},
    {"{\"entries\": []}junk", "top level: expected nothing but white space after the document",
     "(line 1, column 16)", 16},
    {"{\"entries\": []} \t\r\n  \"x\"",
     "top level: expected nothing but white space after the document", "(line 2, column 3)"},
    {"{\"entries\": []} 5", "top level: expected nothing but white space after the document",
     "(line 1, column 17)"},

    // A key given twice, at every level.
    {R"({"entries": [], "entries": []})", "top level: duplicate key \"entries\"",
     "(line 1, column 17)"},
    {R"({"version": 1, "entries": [], "version": 1})", "top level: duplicate key \"version\"",
     "(line 1, column 31)"},
    {R"({"entries": [{"custom": false, "custom": true, "standardId": "", "newId": "", "mods": []}]})",
     "entries[0]: duplicate key \"custom\"", "(line 1, column 32)"},
    {FileWithMod(R"({"id": "b", "type": 0, "value": 1, "value": 2, "trailer": ""})"),
     "entries[0].mods[1]: duplicate key \"value\""},
    {FileWithMod(R"({"id": "b", "type": 1, "value": {"bits": "00000000", "bits": "00000000"}, )"
                 R"("trailer": ""})"),
     "entries[0].mods[1].value: duplicate key \"bits\""},

    // The header values, which are otherwise ignored, must still be integers.
    {R"({"version": "1", "entries": []})", "version: expected an integer", "(line 1, column 13)",
     13},
    {R"({"version": 1.0, "entries": []})", "version: expected an integer", "(line 1, column 13)"},
    {R"({"standardCount": true, "entries": []})", "standardCount: expected an integer",
     "(line 1, column 19)"},
    {R"({"standardCount": null, "entries": []})", "standardCount: expected an integer"},
    {R"({"customCount": [], "entries": []})", "customCount: expected an integer"},
    {R"({"entries": [], "customCount": 4294967296})",
     "customCount: expected an integer from -2147483648 to 2147483647", "(line 1, column 32)"},
    {R"({"entries": [], "standardCount": -2147483649})",
     "standardCount: expected an integer from -2147483648 to 2147483647"},

    // Numbers beyond the range of a 32-bit real, named where they begin.
    {FileWithMod(R"({"id": "b", "type": 2, "value": -3.5e38, "trailer": ""})"),
     "entries[0].mods[1].value: number overflow parsing '-3.5e38'"},
    {R"({"version": 1e39, "entries": []})", "version: number overflow parsing '1e39'",
     "(line 1, column 13)"},

    // A value before its type is judged by the type all the same, where the value stands.
    {FileWithMod(R"({"id": "b", "value": "x", "type": 0, "trailer": ""})"),
     "entries[0].mods[1].value: expected an integer", "(line 1, column 148)"},
    {FileWithMod(R"({"hex": "61", "id": "b", "type": 1, "value": 1, "trailer": ""})"),
     "entries[0].mods[1].hex: allowed only with type 3", "(line 1, column 135)"},

    // Tokens that could never fit their place are refused before they are read whole.
    {"{\"" + std::string(1 << 20, 'k') + "\": 1}",
     "top level: unexpected key of more than 256 bytes", "(line 1, column 2)", 300},
    {"{\"version\": " + std::string(1 << 20, '7'), "version: a number of more than 1024 characters",
     "(line 1, column 13)", 1100},
    {R"({"entries": [{"custom": false, "standardId": ")" + std::string(1 << 20, 'h'),
     "entries[0].standardId: expected an id", "(line 1, column 46)", 100},
    {R"({"entries": [")" + std::string(1 << 20, 'e'), "entries[0]: expected an object",
     "(line 1, column 14)", 14},
    {FileWithMod(R"({"id": "b", "type": 0, "value": ")" + std::string(1 << 20, 'v')),
     "entries[0].mods[1].value: expected an integer", "(line 1, column 159)", 159},
};

// Some inputs run to megabytes, so failure output shows only the first 200 bytes and the total
// size.
std::string Shown(const std::string& json) {
  return json.size() <= 200
             ? json
             : json.substr(0, 200) + "... (" + std::to_string(json.size()) + " bytes)";
}

// Each row goes through the istream overload over a CountingBuffer, so the reader's consumption is
// measured. rfind with position 0 returns 0 only when the message starts with the expected text.
TEST(FileFromJson, RefusesWithTheProblemAndItsPlace) {
  for (const auto& c : kRefused) {
    CountingBuffer buffer(c.json);
    std::istream in(&buffer);
    try {
      zvktool::FileFromJson(in);
      // Reaching this line means FileFromJson returned without throwing EJsonError, so the input
      // was wrongly accepted.
      ADD_FAILURE() << "accepted: " << Shown(c.json);
    } catch (const zvktool::EJsonError& error) {
      const std::string message = error.what();
      EXPECT_EQ(message.rfind(c.message, 0), 0u) << Shown(c.json) << "\n" << message;
      if (c.where) {
        EXPECT_TRUE(message.ends_with(c.where)) << Shown(c.json) << "\n" << message;
      }
      // Bounds the bytes taken, so a reader that slurps the whole input before refusing fails the
      // row even when its message is right.
      EXPECT_LE(buffer.Taken(), c.readAtMost) << Shown(c.json) << "\n" << message;
    }
  }
}

}  // namespace
