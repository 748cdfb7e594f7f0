#include "IniFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Errors.h"

namespace kestrin {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::size_t kNone = std::string_view::npos;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// A plain loop: find_first_not_of would search the set of blanks once for every character.
std::string_view TrimBlanks(std::string_view text) {
  std::size_t first = 0;
  std::size_t end = text.size();
  while (first < end && IsBlank(text[first])) ++first;
  while (end > first && IsBlank(text[end - 1])) --end;
  return text.substr(first, end - first);
}

std::string_view RemoveQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// Cuts a text into lines ending at CR LF, a lone CR or a lone LF. Each kind of break is searched
// for once per occurrence, so a file with no LF at all (or no CR) costs one scan, not one per
// line.
class TLineCursor {
 public:
  explicit TLineCursor(std::string_view text)
      : text_(text), nextLf_(Find('\n', 0)), nextCr_(Find('\r', 0)) {}

  std::size_t Position() const { return pos_; }

  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    if (nextLf_ < pos_) nextLf_ = Find('\n', pos_);
    if (nextCr_ < pos_) nextCr_ = Find('\r', pos_);
    const std::size_t end = std::min({nextLf_, nextCr_, text_.size()});
    line = text_.substr(pos_, end - pos_);
    const bool crLf = end + 1 < text_.size() && text_[end] == '\r' && text_[end + 1] == '\n';
    pos_ = end == text_.size() ? end : end + (crLf ? 2 : 1);
    return true;
  }

 private:
  std::size_t Find(char c, std::size_t from) const {
    // An empty text may have no address (a file that could not be read), and memchr wants one.
    if (from >= text_.size()) return kNone;
    const void* found = std::memchr(text_.data() + from, c, text_.size() - from);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text_.data()) : kNone;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t nextLf_;  // position of the next LF at or after pos_, or kNone
  std::size_t nextCr_;
};

// Whether a line (without surrounding blanks) is a section heading, "[" name "]" with anything
// after the last "]"; name is then the text between, without surrounding blanks.
bool IsHeading(std::string_view trimmed, std::string_view& name) {
  if (trimmed.empty() || trimmed.front() != '[') return false;
  const std::size_t close = trimmed.rfind(']');
  if (close == kNone) return false;
  name = TrimBlanks(trimmed.substr(1, close - 1));
  return true;
}

// The entry names met so far in one section, letter case ignored: views into the file's text, so
// remembering a name costs no copy.
class TSeenNames {
 public:
  explicit TSeenNames(std::size_t expected) { names_.Reserve(expected); }

  // False when a name equal to name (letter case ignored) was inserted before.
  bool Insert(std::string_view name) { return names_.Add(name, true).second; }

 private:
  TFirstIndex<bool, TLetterCase::Ignored, std::string_view> names_;
};

}  // namespace

TIniFile::TIniFile(const std::string& path) {
  try {
    ownText_ = ReadWholeFile(path);
  } catch (const EFOpenError&) {
    // The profile functions this reader stands in for treat an unreadable file as an empty one.
    return;
  }
  text_ = ownText_;
  FindSections();
}

TIniFile::TIniFile(const std::string& path, TReadBuffer& buffer) {
  try {
    text_ = ReadWholeFile(path, buffer);
  } catch (const EFOpenError&) {
    return;  // as above
  }
  FindSections();
}

TIniFile::TIniFile(TFromText, std::string text) : ownText_(std::move(text)), text_(ownText_) {
  FindSections();
}

TIniFile TIniFile::FromText(std::string_view text) {
  return TIniFile(TFromText{}, std::string(text));
}

bool TIniFile::AddSection(std::string_view name, std::size_t bodyBegin) {
  sectionNames_.emplace_back(name);
  const auto [first, added] = sectionIndex_.Add(name, bodies_.size());
  // Entries of a repeated section are never reached (the first section of a name wins).
  bodies_.push_back(added ? TBody{bodyBegin, text_.size()} : bodies_[first]);
  return added;
}

void TIniFile::FindSections() {
  const std::string_view text = text_;
  const std::size_t start = text.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
  // Every heading holds a "[": room for that many sections at once, rather than tables that
  // double again and again through a file of tens of thousands of units.
  const auto brackets = static_cast<std::size_t>(std::count(text.begin(), text.end(), '['));
  sectionNames_.reserve(brackets);
  bodies_.reserve(brackets);
  sectionIndex_.Reserve(brackets);
  TLineCursor lines(text.substr(start));
  // The body of the section being read, while it is the first of its name: it ends where the
  // next heading starts.
  std::size_t open = kNone;
  std::size_t lineStart = start;
  std::string_view line;
  while (lines.Next(line)) {
    const std::size_t nextLine = start + lines.Position();
    std::string_view name;
    if (IsHeading(TrimBlanks(line), name)) {
      if (open != kNone) bodies_[open].End = lineStart;
      const bool first = AddSection(name, nextLine);
      open = first ? bodies_.size() - 1 : kNone;
    }
    lineStart = nextLine;
  }
}

void TIniFile::ReadSectionEntries(std::size_t position, std::vector<TIniEntry>& entries) const {
  const std::size_t expected = entries.capacity();
  entries.clear();
  const TBody body = bodies_.at(position);
  TLineCursor lines(text_.substr(body.Begin, body.End - body.Begin));
  TSeenNames seen(expected);
  std::string_view line;
  while (lines.Next(line)) {
    line = TrimBlanks(line);
    // A line starting with "[" here is a heading without its "]", which the profile functions
    // pass over.
    if (line.empty() || line.front() == ';' || line.front() == '[') continue;
    const std::size_t equals = line.find('=');
    if (equals == kNone) continue;
    const std::string_view name = TrimBlanks(line.substr(0, equals));
    // A key without a name cannot be listed by the profile functions, so it defines nothing.
    if (name.empty()) continue;
    // The first occurrence of a name decides, even when its value is empty and so left out.
    if (!seen.Insert(name)) continue;
    const std::string_view value = RemoveQuotes(TrimBlanks(line.substr(equals + 1)));
    if (value.empty()) continue;
    entries.push_back({name, value});
  }
}

void TIniFile::ForEachSectionSize(std::string_view text,
                                  const std::function<void(std::string_view, std::size_t)>& visit) {
  TLineCursor lines(text.substr(text.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0));
  std::string_view line;
  std::string_view section;
  bool inSection = false;
  std::size_t entryLines = 0;
  while (lines.Next(line)) {
    const std::string_view trimmed = TrimBlanks(line);
    std::string_view name;
    if (IsHeading(trimmed, name)) {
      if (inSection) visit(section, entryLines);
      section = name;
      inSection = true;
      entryLines = 0;
    } else if (inSection && trimmed.find('=') != kNone) {
      ++entryLines;
    }
  }
  if (inSection) visit(section, entryLines);
}

std::vector<TIniEntry> TIniFile::ReadSectionEntries(std::string_view section) const {
  std::vector<TIniEntry> entries;
  if (const std::size_t* found = sectionIndex_.Find(section)) ReadSectionEntries(*found, entries);
  return entries;
}

void TIniFile::ReadSectionValues(std::string_view section, TStringList& lines) const {
  lines.Clear();
  for (const TIniEntry& entry : ReadSectionEntries(section)) {
    std::string line;
    line.reserve(entry.Name.size() + 1 + entry.Value.size());
    line.append(entry.Name).append(1, '=').append(entry.Value);
    lines.Add(std::move(line));
  }
}

}  // namespace kestrin
