#include "MetaData.h"

#include <cstdint>

#include "Conversions.h"
#include "Errors.h"
#include "TextFile.h"
#include "UnitProperties.h"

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

void TMetaData::SyncIndex() const {
  if (Items.size() < indexed_) {
    firstByField_.Clear();
    firstById_.Clear();
    indexed_ = 0;
  }
  for (; indexed_ < Items.size(); ++indexed_) {
    const TMeta& entry = Items[indexed_];
    const auto position = static_cast<uint32_t>(indexed_);
    // Only the first entry of a field name is ever found, so only its Id is interned.
    const auto [first, added] = firstByField_.Add(entry.Field, {position, 0});
    if (added) first.IdNumber = InternFieldId(entry.Id);
    firstById_.Add(entry.Id, position);
  }
}

const std::string& TMetaData::FieldToId(std::string_view name) const {
  SyncIndex();
  const TFirstField* first = firstByField_.Find(name);
  return first ? Items[first->Position].Id : kNoId;
}

uint32_t TMetaData::FieldToNumber(std::string_view name) const {
  SyncIndex();
  const TFirstField* first = firstByField_.Find(name);
  return first ? first->IdNumber : noIdNumber_;
}

const TMeta* TMetaData::FindById(std::string_view id) const {
  SyncIndex();
  const uint32_t* first = firstById_.Find(id);
  return first ? &Items[*first] : nullptr;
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
  // A plain scan: cells are short, and a library search per cell costs more than it saves.
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != delimiter) continue;
    cells.emplace_back(text.data() + start, i - start);
    start = i + 1;
  }
  cells.emplace_back(text.data() + start, text.size() - start);
}

std::vector<std::string> SplitText(std::string_view text, char delimiter) {
  std::vector<std::string_view> views;
  SplitText(text, delimiter, views);
  return {views.begin(), views.end()};
}
