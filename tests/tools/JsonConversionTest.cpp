// The JSON conversion called directly: how ids and reals are written, and what build refuses.
#include "JsonConversion.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>

#include <random>
#include <sstream>

#include "UnitFiles.h"
#include "ValueText.h"

namespace {

using namespace std::string_literals;

std::string JsonOf(const TZvkFile& file) {
  std::ostringstream out;
  zvktool::WriteJson(file, out);
  return out.str();
}

// The JSON of a file holding one modification with this id and trailer, cut to that one line.
std::string ModLine(uint32_t id, uint32_t trailer) {
  TZvkFile file;
  AddEntry(file, false, "", "", {WithTrailer(IntMod("", 7), trailer)})->Params.Items(0)->ModId = id;
  const std::string json = JsonOf(file);
  const std::size_t start = json.find("{\"id\"");
  return json.substr(start, json.find('}', start) + 1 - start);
}

const struct {
  std::string bytes;
  const char* json;
} kIds[] = {
    {"unam", R"("unam")"},
    {"", R"("")"},
    {"ab", R"("ab")"},
    {"a\0b"s, R"("a\u0000b")"},
    {"\0\0\0x"s, R"("\u0000\u0000\u0000x")"},
    {"\x7f\x80\xff\x1f", R"("\u007f\u0080\u00ff\u001f")"},
    {" ~\"\\", R"(" ~\"\\")"},
};

TEST(WriteJson, IdsKeepPrintableBytesAndEscapeTheRest) {
  for (const auto& c : kIds) {
    EXPECT_EQ(ModLine(Id(c.bytes), Id(c.bytes)), std::string(R"({"id": )") + c.json +
                                                     R"(, "type": 0, "value": 7, "trailer": )" +
                                                     c.json + "}")
        << c.json;
  }
}

TEST(WriteJson, IdsReadBackToTheirBytes) {
  for (const auto& c : kIds) {
    TZvkFile file;
    AddEntry(file, true, c.bytes, c.bytes, {WithTrailer(IntMod(c.bytes, 7), Id(c.bytes))});
    const auto read = zvktool::FileFromJson(JsonOf(file));
    const TUnitEntry* entry = read->Entries.Items(0);
    EXPECT_EQ(entry->StandardId, Id(c.bytes)) << c.json;
    EXPECT_EQ(entry->NewId, Id(c.bytes)) << c.json;
    EXPECT_EQ(entry->Params.Items(0)->ModId, Id(c.bytes)) << c.json;
    EXPECT_EQ(entry->Params.Items(0)->Trailer, Id(c.bytes)) << c.json;
  }
}

const struct {
  float value;
  const char* text;
} kReals[] = {
    {0.1f, "0.1"},
    {270.5f, "270.5"},
    {-0.0f, "-0.0"},
    {0.0f, "0"},
    {1e10f, "1e+10"},
    {16777216.0f, "16777216"},
    {1.0f / 3, "0.33333334"},
    {3.4028235e38f, "3.4028235e+38"},
    {1e-45f, "1e-45"},
    // Whole numbers and a few decimals, which take a way of their own.
    {2345.67f, "2345.67"},
    {-270.25f, "-270.25"},
    {9.96f, "9.96"},
    {1.001f, "1.001"},
    {1.0001f, "1.0001"},
    {2000.0f, "2000"},
    {100000.0f, "1e+05"},
    {-1000000.0f, "-1e+06"},
    {15000000.0f, "1.5e+07"},
    {123456.5f, "123456.5"},
    {16777215.0f, "16777215"},
};

TEST(ShortestReal, IsTheShortestDecimalThatReadsBack) {
  for (const auto& c : kReals) EXPECT_EQ(zvktool::ShortestReal(c.value), c.text) << c.text;
}

// The text of std::to_chars, whichever way it is found: every 4099th 32-bit pattern, about 49,000
// of them from 1 to 2^24 where most values take the quick way, and as many negative ones.
TEST(ShortestReal, WritesWhatToCharsWrites) {
  int differences = 0;
  for (uint32_t bits = 0; bits < 0xFF800000u && differences < 10; bits += 4099) {
    const float value = std::bit_cast<float>(bits);
    if (!std::isfinite(value) || (value == 0 && std::signbit(value))) continue;
    char text[64];
    const std::string expected(text, std::to_chars(text, text + sizeof text, value).ptr);
    if (zvktool::ShortestReal(value) != expected) {
      ++differences;
      ADD_FAILURE() << std::hex << bits << ": " << zvktool::ShortestReal(value) << " instead of "
                    << expected;
    }
  }
}

// Parsing through a double first would round twice; every real must come back with its bits.
TEST(FileFromJson, EveryRealComesBackWithItsBits) {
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
  const auto file = zvktool::FileFromJson(R"({"standardCount": 99, "entries": [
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

// A file around one modification, so each case names only what it breaks.
std::string FileWithMod(const std::string& mod) {
  return R"({"entries": [{"custom": false, "standardId": "hfoo", "newId": "", "mods": [)"
         R"({"id": "a", "type": 0, "value": 1, "trailer": ""}, )" +
         mod + "]}]}";
}

const struct {
  std::string json;
  const char* message;
} kRefused[] = {
    {"[]", "top level: expected an object"},
    {"{}", "top level: missing \"entries\""},
    {R"({"entries": {}})", "entries: expected an array"},
    {R"({"entries": [], "extra": 1})", "top level: unexpected key \"extra\""},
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
     "number overflow parsing '1e39'"},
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
    {R"({"entries": [)", "parse error at line 1, column 14: syntax error"},
    {"{\"entries\": []}\n{}", "parse error at line 2, column 1: syntax error"},
    {"{\"entries\": [], \"x\": \"\xff\"}", "parse error at line 1, column 23: syntax error"},
};

TEST(FileFromJson, RefusesWithTheProblemAndItsPlace) {
  for (const auto& c : kRefused) {
    try {
      zvktool::FileFromJson(c.json);
      ADD_FAILURE() << "accepted: " << c.json;
    } catch (const zvktool::EJsonError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << c.json << "\n"
                                                                   << error.what();
    }
  }
}

}  // namespace
