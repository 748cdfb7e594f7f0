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

// One buffer for one file after another, larger and smaller, as a load reads a game's files. An
// empty file first, while the buffer has never held anything: its text must still have an
// address, as the line cutter hands it to memchr (the slk fuzz target found the null one).
TEST(ReadWholeFile, IntoOneBufferFileAfterFile) {
  TempDir dir;
  kestrin::TReadBuffer buffer;
  const std::string texts[] = {"", "a\nb", std::string(300000, 'x') + "\r\n", "short", ""};
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    const std::string_view read =
        kestrin::ReadWholeFile(dir.Write("f" + std::to_string(i), texts[i]), buffer);
    EXPECT_EQ(read, texts[i]) << i;
    EXPECT_NE(read.data(), nullptr) << i;
  }
  EXPECT_TRUE(kestrin::SplitLines(kestrin::ReadWholeFile(dir.Write("empty", ""), buffer)).empty());
}

TEST(ReadWholeFile, NamesTheFileItCannotOpen) {
  TempDir dir;
  kestrin::TReadBuffer buffer;
  for (const std::string& path :
       {dir.Path() + "/missing.txt", dir.Path(), std::string("/dev/zero")}) {
    for (const bool intoBuffer : {false, true}) {
      try {
        if (intoBuffer)
          kestrin::ReadWholeFile(path, buffer);
        else
          kestrin::ReadWholeFile(path);
        ADD_FAILURE() << path << " was read";
      } catch (const kestrin::EFOpenError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open file " + path);
      }
    }
  }
}

TEST(ReadLines, ReadsAndCutsTheFile) {
  TempDir dir;
  const std::string path = dir.Write("lines.txt", "one\r\ntwo\rthree\n");
  EXPECT_EQ(kestrin::ReadLines(path), (std::vector<std::string>{"one", "two", "three"}));
}

}  // namespace
