// Feeds arbitrary text to the INI reader that reads Data.ini and the unit and txt INI files.
// Beyond not crashing, what comes back must keep the reader's promises: entries with a name and
// a value, no surrounding blanks on a name, one entry per name in a section (letter case
// ignored), and the name=value lines giving back every value by its name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "FuzzCheck.h"
#include "IniFile.h"
#include "StringList.h"

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

void CheckEntries(const std::vector<kestrin::TIniEntry>& entries) {
  std::unordered_set<std::string> names;
  for (const kestrin::TIniEntry& entry : entries) {
    FUZZ_CHECK(!entry.Name.empty() && !entry.Value.empty());
    FUZZ_CHECK(!IsBlank(entry.Name.front()) && !IsBlank(entry.Name.back()));
    FUZZ_CHECK(entry.Name.find('=') == std::string::npos);
    FUZZ_CHECK(!HasLineBreak(entry.Name) && !HasLineBreak(entry.Value));
    FUZZ_CHECK(names.insert(kestrin::LowerCase(entry.Name)).second);
  }
}

void CheckValueLines(const kestrin::TIniFile& ini, const std::string& section) {
  const std::vector<kestrin::TIniEntry>& entries = ini.ReadSectionEntries(section);
  kestrin::TStringList lines;
  ini.ReadSectionValues(section, lines);
  FUZZ_CHECK(lines.Count() == static_cast<int>(entries.size()));
  for (const kestrin::TIniEntry& entry : entries)
    FUZZ_CHECK(lines.Values(entry.Name) == entry.Value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text = TextOf(data, size);
  const kestrin::TIniFile ini = kestrin::TIniFile::FromText(text);
  const std::vector<std::string>& sections = ini.ReadSections();
  FUZZ_CHECK(sections.size() <=
             static_cast<std::size_t>(std::count(text.begin(), text.end(), '[')));
  // A section listed twice reads as its first occurrence: checked once, so that the checks stay
  // linear in the input.
  std::unordered_set<std::string> checked;
  for (const std::string& section : sections) {
    FUZZ_CHECK(!HasLineBreak(section));
    if (!checked.insert(kestrin::LowerCase(section)).second) continue;
    CheckEntries(ini.ReadSectionEntries(section));
    CheckValueLines(ini, section);
  }
  return 0;
}
