#include "TextFile.h"

#include <gtest/gtest.h>

#include "Errors.h"
#include "TempDir.h"

namespace {

using namespace std::string_view_literals;

struct LinesCase {
  std::string_view text;
  std::vector<std::string_view> lines;
};

const LinesCase kLineCases[] = {
    {""sv, {}},
    {"a"sv, {"a"}},
    {"a\n"sv, {"a"}},
    {"a\n\n"sv, {"a", ""}},
    {"\n"sv, {""}},
    {"\r\n"sv, {""}},
    {"a\r\nb\r\n"sv, {"a", "b"}},
    {"a\rb\r"sv, {"a", "b"}},
    {"a\nb"sv, {"a", "b"}},
    {"a\n\rb"sv, {"a", "", "b"}},
    {"a\r\r\nb"sv, {"a", "", "b"}},
    // A lone CR among CR LF and LF breaks.
    {"a\r\nb\rc\n"sv, {"a", "b", "c"}},
    {"a\nb\r"sv, {"a", "b"}},
    {"\r"sv, {""}},
    {"\ta b \n"sv, {"\ta b "}},
    {"a\nb\0c\nd"sv, {"a", "b"}},
    {"a\n\0\n"sv, {"a"}},
    {"\0a"sv, {}},
};

TEST(SplitLines, CutsAtEveryKindOfLineBreak) {
  for (const LinesCase& c : kLineCases) {
    EXPECT_EQ(kestrin::SplitLines(c.text), c.lines)
        << '"' << testing::PrintToString(std::string(c.text)) << '"';
  }
}

TEST(ReadWholeFile, ReturnsTheBytesUnchanged) {
  TempDir dir;
  const std::string bytes("x\r\ny\0z\r"sv);
  EXPECT_EQ(kestrin::ReadWholeFile(dir.Write("raw.bin", bytes)), bytes);
  EXPECT_EQ(kestrin::ReadWholeFile(dir.Write("empty.txt", "")), "");
}

TEST(ReadWholeFile, NamesTheFileItCannotOpen) {
  TempDir dir;
  for (const std::string& path :
       {dir.Path() + "/missing.txt", dir.Path(), std::string("/dev/zero")}) {
    try {
      kestrin::ReadWholeFile(path);
      ADD_FAILURE() << path << " was read";
    } catch (const kestrin::EFOpenError& error) {
      EXPECT_EQ(std::string(error.what()), "Cannot open file " + path);
    }
  }
}

TEST(ReadLines, ReadsAndCutsTheFile) {
  TempDir dir;
  const std::string path = dir.Write("lines.txt", "one\r\ntwo\rthree\n");
  EXPECT_EQ(kestrin::ReadLines(path), (std::vector<std::string>{"one", "two", "three"}));
}

}  // namespace
