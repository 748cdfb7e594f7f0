// TStringList: lines of text with the name=value lookup.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "FirstIndex.h"

namespace kestrin {

class TStringList {
 public:
  // Replaces the lines with those of the file (cut as SplitLines does). Raises EFOpenError.
  void LoadFromFile(const std::string& path);
  void SetText(std::string_view text);
  void Add(std::string line);
  void Clear();

  int Count() const { return static_cast<int>(lines_.size()); }
  // Raises EListError ("List index out of bounds (%d)") outside 0 .. Count() - 1.
  const std::string& Strings(int index) const;
  const std::vector<std::string>& Lines() const { return lines_; }

  // The value of the first line whose name (the text before its first "=") equals name when
  // letter case is ignored: everything after that "=", verbatim. Empty when no line matches.
  // Lines without "=" define nothing.
  std::string Values(std::string_view name) const;

 private:
  void BuildIndex() const;
  void IndexLine(std::size_t i) const;

  std::vector<std::string> lines_;
  // Name (letter case ignored) -> first line with that name; built on the first lookup after a
  // change.
  mutable TFirstIndex<std::size_t, TLetterCase::Ignored> index_;
  mutable bool indexed_ = false;
};

// ASCII letter case folding, the comparison that name lookups use.
std::string LowerCase(std::string_view text);

}  // namespace kestrin
