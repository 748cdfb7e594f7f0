/*
 * Keeps lines of text and answers name=value lookups through a case-free index from name to line
 * number. The index is built lazily on the first Values call. Once built, Add extends it line by
 * line; Clear and SetText drop it so the next lookup rebuilds it.
 */
#include "StringList.h"

#include "Errors.h"
#include "TextFile.h"

namespace kestrin {

namespace {

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

void TStringList::LoadFromFile(const std::string& path) {
  SetText(ReadWholeFile(path));
}

// Clear resets the index before the new lines arrive. The views from SplitLines are copied into
// owned strings, so the text may go afterwards.
void TStringList::SetText(std::string_view text) {
  Clear();
  const std::vector<std::string_view> lines = SplitLines(text);
  lines_.assign(lines.begin(), lines.end());
}

void TStringList::Add(std::string line) {
  lines_.push_back(std::move(line));
  if (indexed_) IndexLine(lines_.size() - 1);
}

void TStringList::Clear() {
  lines_.clear();
  index_.Clear();
  indexed_ = false;
}

const std::string& TStringList::Strings(int index) const {
  // The sign is checked before the cast, since -1 cast to size_t would pass as a huge index.
  if (index < 0 || static_cast<std::size_t>(index) >= lines_.size()) throw EListError(index);
  return lines_[static_cast<std::size_t>(index)];
}

std::string TStringList::Values(std::string_view name) const {
  if (!indexed_) BuildIndex();
  const std::size_t* found = index_.Find(name);
  if (!found) return {};
  const std::string& line = lines_[*found];
  // Only lines holding "=" are indexed, so find never misses here. For example, "Speed=a=b" gives
  // "a=b".
  return line.substr(line.find('=') + 1);
}

void TStringList::BuildIndex() const {
  index_.Clear();
  for (std::size_t i = 0; i < lines_.size(); ++i) IndexLine(i);
  indexed_ = true;
}

void TStringList::IndexLine(std::size_t i) const {
  const std::string_view line = lines_[i];
  const std::size_t equals = line.find('=');
  // A line without "=" names nothing and stays out of the index.
  if (equals == std::string_view::npos) return;
  // Add keeps an existing key, so the first line with a name stays the one found.
  index_.Add(line.substr(0, equals), i);
}

}  // namespace kestrin
