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

std::size_t TMetaData::SlotOf(const TFirstIndex& index, std::string_view key) const {
  const std::size_t mask = index.Slots.size() - 1;
  std::size_t slot = HashSlot(Fnv1a32(key), index.Slots.size());
  while (index.Slots[slot] != 0 && Items[index.Slots[slot] - 1].*index.Key != key)
    slot = (slot + 1) & mask;
  return slot;
}

void TMetaData::Grow(TFirstIndex& index) const {
  std::vector<uint32_t> old = std::move(index.Slots);
  index.Slots.assign(old.empty() ? 16 : old.size() * 2, 0);
  for (const uint32_t entry : old)
    if (entry != 0) index.Slots[SlotOf(index, Items[entry - 1].*index.Key)] = entry;
}

void TMetaData::IndexEntry(TFirstIndex& index, std::size_t position) const {
  // Kept at most half full, so a probe meets a free slot soon.
  if ((index.Used + 1) * 2 > index.Slots.size()) Grow(index);
  const std::size_t slot = SlotOf(index, Items[position].*index.Key);
  if (index.Slots[slot] != 0) return;  // an earlier entry has this key and stays the one found
  index.Slots[slot] = static_cast<uint32_t>(position + 1);
  ++index.Used;
}

void TMetaData::SyncIndex() const {
  if (Items.size() < indexed_) {
    for (TFirstIndex* index : {&firstByField_, &firstById_}) {
      index->Slots.clear();
      index->Used = 0;
    }
    indexed_ = 0;
  }
  for (; indexed_ < Items.size(); ++indexed_) {
    IndexEntry(firstByField_, indexed_);
    IndexEntry(firstById_, indexed_);
  }
}

const TMeta* TMetaData::FindFirst(const TFirstIndex& index, std::string_view key) const {
  SyncIndex();
  if (index.Slots.empty()) return nullptr;
  const uint32_t entry = index.Slots[SlotOf(index, key)];
  return entry == 0 ? nullptr : &Items[entry - 1];
}

const std::string& TMetaData::FieldToId(std::string_view name) const {
  const TMeta* entry = FindFirst(firstByField_, name);
  return entry ? entry->Id : kNoId;
}

const TMeta* TMetaData::FindById(std::string_view id) const {
  return FindFirst(firstById_, id);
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
