// The JSON writer called directly: how ids and reals are written, and that ids read back.
#include "JsonConversion.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>

#include <random>
#include <sstream>

#include "JsonReader.h"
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

}  // namespace
