#include "IniFile.h"

#include <unordered_set>

#include "Errors.h"
#include "TextFile.h"

namespace kestrin {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string_view RemoveQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// The length of the line that starts the text, and the length of the break after it.
std::pair<std::size_t, std::size_t> MeasureLine(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') return {i, 1};
    if (text[i] == '\r') return {i, (i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1};
  }
  return {text.size(), 0};
}

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Entry names seen in the current section, compared without letter case. The views point into
// the file's text, so remembering a name costs no copy of it.
struct CaseFreeHash {
  std::size_t operator()(std::string_view text) const {
    std::size_t hash = 14695981039346656037ull;
    for (char c : text)
      hash = (hash ^ static_cast<unsigned char>(LowerAscii(c))) * 1099511628211ull;
    return hash;
  }
};
struct CaseFreeEqual {
  bool operator()(std::string_view a, std::string_view b) const {
    return SameTextIgnoringCase(a, b);
  }
};
using NameSet = std::unordered_set<std::string_view, CaseFreeHash, CaseFreeEqual>;

}  // namespace

TIniFile::TIniFile(const std::string& path) {
  std::string text;
  try {
    text = ReadWholeFile(path);
  } catch (const EFOpenError&) {
    // The profile functions this reader stands in for treat an unreadable file as an empty one.
    return;
  }
  Parse(text);
}

TIniFile TIniFile::FromText(std::string_view text) {
  TIniFile ini;
  ini.Parse(text);
  return ini;
}

const std::vector<TIniEntry>& TIniFile::ReadSectionEntries(std::string_view section) const {
  static const std::vector<TIniEntry> kNoEntries;
  const auto found = sectionIndex_.find(LowerCase(section));
  return found == sectionIndex_.end() ? kNoEntries : sections_[found->second];
}

void TIniFile::ReadSectionValues(std::string_view section, TStringList& lines) const {
  lines.Clear();
  for (const TIniEntry& entry : ReadSectionEntries(section))
    lines.Add(entry.Name + "=" + entry.Value);
}

void TIniFile::Parse(std::string_view text) {
  if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());

  // Entries of a repeated section are never reached (the first section of a name wins), so they
  // are not kept; lines before the first section belong to none.
  std::vector<TIniEntry>* current = nullptr;
  NameSet seen;

  while (!text.empty()) {
    const auto [length, breakLength] = MeasureLine(text);
    const std::string_view line = TrimBlanks(text.substr(0, length));
    text.remove_prefix(length + breakLength);

    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const std::size_t close = line.rfind(']');
      if (close == std::string_view::npos) continue;
      const std::string_view name = TrimBlanks(line.substr(1, close - 1));
      sectionNames_.emplace_back(name);
      sections_.emplace_back();
      const bool first = sectionIndex_.emplace(LowerCase(name), sections_.size() - 1).second;
      current = first ? &sections_.back() : nullptr;
      seen.clear();
      continue;
    }
    if (current == nullptr) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = TrimBlanks(line.substr(0, equals));
    // A key without a name cannot be listed by the profile functions, so it defines nothing.
    if (name.empty()) continue;
    // The first occurrence of a name decides, even when its value is empty and so left out.
    if (!seen.insert(name).second) continue;
    const std::string_view value = RemoveQuotes(TrimBlanks(line.substr(equals + 1)));
    if (value.empty()) continue;
    current->push_back({std::string(name), std::string(value)});
  }
}

}  // namespace kestrin
