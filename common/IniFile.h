// TIniFile: reading INI files (sections of name=value entries).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "FirstIndex.h"
#include "StringList.h"
#include "TextFile.h"

namespace kestrin {

// One entry of a section. The views point into the text of the TIniFile that gave it and are
// valid as long as that object lives.
struct TIniEntry {
  std::string_view Name;
  std::string_view Value;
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
//
// The object keeps the file's text and cuts a section into entries only when they are asked for,
// so a file costs its own size in memory, not a copy of every name and value. It stays where it
// was made (no copy, no move), since the entries it gives point into it.
class TIniFile {
 public:
  explicit TIniFile(const std::string& path);
  // Reads the file at path into buffer and keeps only a view of it: buffer must neither change
  // nor go while this object lives. A reader of many files reuses one buffer for all of them.
  TIniFile(const std::string& path, TReadBuffer& buffer);
  static TIniFile FromText(std::string_view text);

  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const std::vector<std::string>& ReadSections() const { return sectionNames_; }
  // Empty when there is no such section.
  std::vector<TIniEntry> ReadSectionEntries(std::string_view section) const;
  // The entries of the section listed at position in ReadSections(), which are those of the first
  // section of that name, replacing what entries held. Reusing one list for every section spares
  // an allocation per section.
  void ReadSectionEntries(std::size_t position, std::vector<TIniEntry>& entries) const;
  // Calls visit with the name of every section heading of an INI text, in file order (a repeated
  // one too), and the lines holding a "=" up to the next heading: at least as many as the
  // section's entries. For a reader that only sizes what it will load: nothing is cut into
  // entries, and nothing is kept.
  static void ForEachSectionSize(std::string_view text,
                                 const std::function<void(std::string_view, std::size_t)>& visit);
  // The entries as name=value lines, replacing what lines held.
  void ReadSectionValues(std::string_view section, TStringList& lines) const;

 private:
  // Where the lines of a section lie in text_.
  struct TBody {
    std::size_t Begin = 0;
    std::size_t End = 0;
  };

  struct TFromText {};
  TIniFile(TFromText, std::string text);
  void FindSections();
  // Lists a section whose lines start at bodyBegin; true when it is the first of its name.
  bool AddSection(std::string_view name, std::size_t bodyBegin);

  std::string ownText_;
  std::string_view text_;  // ownText_, or the text of a buffer the caller keeps
  std::vector<std::string> sectionNames_;
  // One per listed section: the body of the first section of its name.
  std::vector<TBody> bodies_;
  // Name (letter case ignored) -> the first section of that name; the names are views into text_.
  TFirstIndex<std::size_t, TLetterCase::Ignored, std::string_view> sectionIndex_;
};

}  // namespace kestrin
