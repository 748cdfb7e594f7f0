// TIniFile: reading INI files (sections of name=value entries).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "StringList.h"

namespace kestrin {

struct TIniEntry {
  std::string Name;
  std::string Value;
};

// Reads a whole INI file at construction. The results:
// - ReadSections: the names of all sections in file order (a name that occurs twice is listed
//   twice); a section is found by name regardless of letter case, and the first one wins.
// - ReadSectionEntries / ReadSectionValues: the entries of a section in file order. Names and
//   values come without surrounding blanks; one pair of surrounding double or single quotes is
//   removed from a value; a name that occurs twice (letter case ignored) keeps its first value;
//   an entry whose value is empty is left out.
// - Lines starting with ";" are comments; lines without "=" and lines before the first section
//   are ignored.
// - A file that does not exist or cannot be read reads as a file without sections.
class TIniFile {
 public:
  explicit TIniFile(const std::string& path);
  static TIniFile FromText(std::string_view text);

  const std::vector<std::string>& ReadSections() const { return sectionNames_; }
  // Empty when there is no such section.
  const std::vector<TIniEntry>& ReadSectionEntries(std::string_view section) const;
  // The entries as name=value lines, replacing what lines held.
  void ReadSectionValues(std::string_view section, TStringList& lines) const;

 private:
  TIniFile() = default;
  void Parse(std::string_view text);

  std::vector<std::string> sectionNames_;
  std::vector<std::vector<TIniEntry>> sections_;
  std::unordered_map<std::string, std::size_t> sectionIndex_;  // lower-cased name -> first
};

}  // namespace kestrin
