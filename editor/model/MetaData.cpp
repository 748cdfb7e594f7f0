#include "MetaData.h"

#include <cstdint>

#include "Conversions.h"
#include "Errors.h"
#include "TextFile.h"

namespace {

// What FieldToId answers for a name that no entry has; callers compare with it.
const std::string kNoId = "0";

// The cells a data line needs, in the order they are fetched: the first one missing names the
// error. Cell 0 always exists, since cutting a line gives at least one cell.
constexpr std::size_t kFetchedCells[] = {1, 4, 5, 6};
constexpr std::size_t kIdCell = 0;
constexpr std::size_t kFieldCell = 1;
constexpr std::size_t kCaptionCell = 4;
constexpr std::size_t kTypeCell = 6;

void RequireCells(const std::vector<std::string_view>& cells) {
  for (const std::size_t cell : kFetchedCells)
    if (cells.size() <= cell) throw kestrin::EListError(static_cast<long long>(cell));
}

}  // namespace

void TMetaData::LoadMetaData(const std::string& path, const kestrin::TStringList& strings,
                             ProgressSink& sink) {
  const std::vector<std::string> lines = kestrin::ReadLines(path);
  if (lines.empty()) throw kestrin::EListError(0);  // the header line is fetched, though unused
  const std::string progressText = "Loading " + path;
  const auto maximum = static_cast<int32_t>(lines.size());
  Items.reserve(Items.size() + lines.size() - 1);
  std::vector<std::string_view> cells;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    SplitText(lines[i], '\t', cells);
    RequireCells(cells);
    TMeta& entry = Items.emplace_back();
    entry.Id = cells[kIdCell];
    entry.Field = cells[kFieldCell];
    entry.Caption = strings.Values(cells[kCaptionCell]);
    entry.TypeName = cells[kTypeCell];
    sink.SetProgress(progressText, static_cast<int32_t>(i), maximum);
  }
}

void TMetaData::IndexEntry(std::size_t position) const {
  firstByField_.try_emplace(Items[position].Field, position);
  firstById_.try_emplace(Items[position].Id, position);
}

void TMetaData::SyncIndex() const {
  if (Items.size() < indexed_) {
    firstByField_.clear();
    firstById_.clear();
    indexed_ = 0;
  }
  for (; indexed_ < Items.size(); ++indexed_) IndexEntry(indexed_);
}

const std::string& TMetaData::FieldToId(std::string_view name) const {
  SyncIndex();
  const auto first = firstByField_.find(name);
  return first == firstByField_.end() ? kNoId : Items[first->second].Id;
}

const TMeta* TMetaData::FindById(std::string_view id) const {
  SyncIndex();
  const auto first = firstById_.find(id);
  return first == firstById_.end() ? nullptr : &Items[first->second];
}

int TMetaData::TypeCodeOf(std::string_view id) const {
  const TMeta* entry = FindById(id);
  return TypeCodeOfTypeName(entry ? std::string_view(entry->TypeName) : std::string_view());
}

int TypeCodeOfTypeName(std::string_view typeName) {
  if (typeName == "int" || typeName == "attackBits") return 0;
  if (typeName == "float") return 1;
  if (typeName == "ufloat") return 2;
  return 3;
}

bool IsValidValue(std::string_view typeName, std::string_view text) {
  if (text.empty() || text == "-" || text == " - ") return true;
  try {
    if (typeName == "int") {
      int32_t value = 0;
      return kestrin::TryStrToInt(text, value);
    }
    if (typeName == "float" || typeName == "ufloat") {
      long double value = 0;
      return kestrin::TryStrToFloat(text, value);
    }
  } catch (const std::exception&) {
    return false;  // a check of a value never fails; what cannot be converted is invalid
  }
  return true;
}

void SplitText(std::string_view text, char delimiter, std::vector<std::string_view>& cells) {
  cells.clear();
  std::size_t start = 0;
  for (std::size_t end = text.find(delimiter); end != std::string_view::npos;
       end = text.find(delimiter, start)) {
    cells.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  cells.push_back(text.substr(start));
}

std::vector<std::string> SplitText(std::string_view text, char delimiter) {
  std::vector<std::string_view> views;
  SplitText(text, delimiter, views);
  return {views.begin(), views.end()};
}
