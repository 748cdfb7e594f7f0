#include "UnitProperties.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <stdexcept>
#include <utility>

#include "StringHash.h"

namespace {

constexpr uint32_t kNoField = std::numeric_limits<uint32_t>::max();

// The field ids of every unit of the program, each text held once. Ids come from the field
// catalogue, so there are a few hundred; they are never released, as any unit may still hold
// them. Used from the program's one thread only, like the rest of the model.
class TFieldIds {
 public:
  uint32_t Intern(std::string_view id) {
    if ((texts_.size() + 1) * 2 > slots_.size()) Grow();
    const uint64_t key = KeyOf(id);
    TSlot& slot = slots_[SlotOf(id, key)];
    if (slot.Number == 0) {
      texts_.emplace_back(id);
      slot = {key, static_cast<uint32_t>(texts_.size())};
    }
    return slot.Number - 1;
  }

  // The number of id, or kNoField when no unit has ever had it.
  uint32_t Find(std::string_view id) const {
    if (slots_.empty()) return kNoField;
    return slots_[SlotOf(id, KeyOf(id))].Number - 1;
  }

  std::string_view Text(uint32_t fieldId) const { return texts_[fieldId]; }

 private:
  struct TSlot {
    uint64_t Key = 0;
    uint32_t Number = 0;  // the id's number + 1; 0 = empty
  };

  // Loading interns an id for every value it reads, and ids are mostly four characters: a text
  // of up to seven bytes is its own key, with its length in the top byte, so that finding it
  // compares one number. A longer text's key is a hash, marked by a length byte of 0xff, and is
  // compared as text as well.
  static uint64_t KeyOf(std::string_view id) {
    const std::size_t size = id.size();
    uint64_t key = static_cast<uint64_t>(size) << 56;
    if (size >= 4 && size < 8) {
      // Two loads of four bytes that overlap in the middle: the overlapping bytes are the same
      // in both, so or-ing them in keeps every byte in its place.
      uint32_t low = 0;
      uint32_t high = 0;
      std::memcpy(&low, id.data(), 4);
      std::memcpy(&high, id.data() + size - 4, 4);
      return key | low | (static_cast<uint64_t>(high) << (8 * (size - 4)));
    }
    if (size < 4) {
      for (std::size_t i = 0; i < size; ++i)
        key |= static_cast<uint64_t>(static_cast<unsigned char>(id[i])) << (8 * i);
      return key;
    }
    return (uint64_t{0xff} << 56) | Fnv1a32(id);
  }

  std::size_t SlotOf(std::string_view id, uint64_t key) const {
    const bool keyIsText = (key >> 56) != 0xff;
    std::size_t slot = HashSlot(static_cast<uint32_t>(key ^ (key >> 32)), slots_.size());
    for (;; slot = slot + 1 == slots_.size() ? 0 : slot + 1) {
      const TSlot& entry = slots_[slot];
      if (entry.Number == 0) return slot;
      if (entry.Key == key && (keyIsText || texts_[entry.Number - 1] == id)) return slot;
    }
  }

  void Grow() {
    std::vector<TSlot> old(slots_.empty() ? 64 : slots_.size() * 2);
    slots_.swap(old);
    for (const TSlot& entry : old)
      if (entry.Number != 0) slots_[SlotOf(texts_[entry.Number - 1], entry.Key)] = entry;
  }

  std::deque<std::string> texts_;  // a deque, so views of its texts stay valid as it grows
  std::vector<TSlot> slots_;       // at most half full
};

TFieldIds& FieldIds() {
  static TFieldIds* const ids = new TFieldIds;  // never destroyed: a unit may outlive any scope
  return *ids;
}

constexpr std::size_t kMaxTextBytes = std::numeric_limits<uint32_t>::max();
// Edited texts left behind are rewritten away once they are this many bytes and half the buffer.
constexpr std::size_t kGarbageWorthRewriting = 4096;

}  // namespace

TUnitProperty TPropertyList::operator[](std::size_t position) const {
  const TRecord& record = records_[position];
  return {FieldIds().Text(record.FieldId), TextAt(record.Value), TextAt(record.Standard)};
}

std::string_view TPropertyList::TextAt(uint32_t offset) const {
  const char* at = texts_.data() + offset;
  std::size_t length = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*at++);
    length |= static_cast<std::size_t>(byte & 0x7f) << shift;
    if (byte < 0x80) break;
  }
  return {at, length};
}

void TPropertyList::TTextBuffer::reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ != 0) std::memcpy(bytes.get(), bytes_.get(), size_);
  bytes_ = std::move(bytes);
  capacity_ = static_cast<uint32_t>(capacity);
}

char* TPropertyList::TTextBuffer::RoomAtEnd(std::size_t room) {
  const std::size_t needed = size_ + room;
  if (needed > capacity_)
    reserve(std::min(kMaxTextBytes,
                     std::max({needed, std::size_t{capacity_} * 3 / 2, std::size_t{64}})));
  return bytes_.get() + size_;
}

void TPropertyList::TTextBuffer::swap(TTextBuffer& other) noexcept {
  bytes_.swap(other.bytes_);
  std::swap(size_, other.size_);
  std::swap(capacity_, other.capacity_);
}

uint32_t TPropertyList::AppendText(std::string_view text) {
  // A text taken from this very buffer (a value set to another of the unit's values) would move
  // away when the buffer grows.
  if (text.data() >= texts_.data() && text.data() < texts_.data() + texts_.size())
    return AppendText(std::string(text));
  if (text.size() + 5 > kMaxTextBytes - texts_.size())
    throw std::length_error("the texts of one unit exceed 4 GiB");
  const auto offset = static_cast<uint32_t>(texts_.size());
  char* out = texts_.RoomAtEnd(text.size() + 5);
  char* const start = out;
  std::size_t rest = text.size();
  for (; rest > 0x7f; rest >>= 7) *out++ = static_cast<char>((rest & 0x7f) | 0x80);
  *out++ = static_cast<char>(rest);
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
  texts_.Commit(static_cast<std::size_t>(out - start) + text.size());
  return offset;
}

void TPropertyList::Add(std::string_view id, std::string_view value) {
  const uint32_t fieldId = FieldIds().Intern(id);
  const uint32_t offset = AppendText(value);
  records_.push_back({fieldId, offset, offset});
  standardEnd_ = static_cast<uint32_t>(texts_.size());
}

void TPropertyList::DropEditedValue(TRecord& record) {
  if (record.Value == record.Standard) return;
  const std::string_view text = TextAt(record.Value);
  garbage_ += static_cast<std::size_t>(text.data() + text.size() - (texts_.data() + record.Value));
  record.Value = record.Standard;
  --modified_;
}

void TPropertyList::SetValue(std::size_t position, std::string_view value) {
  TRecord& record = records_[position];
  if (TextAt(record.Value) == value) return;
  // Setting the standard text again shares it, which keeps "modified" a comparison of offsets.
  const bool standard = TextAt(record.Standard) == value;
  const uint32_t edited = standard ? record.Standard : AppendText(value);
  DropEditedValue(record);
  record.Value = edited;
  if (!standard) ++modified_;
  CompactWhenWasteful();
}

bool TPropertyList::IsModified(std::size_t position) const {
  return records_[position].Value != records_[position].Standard;
}

void TPropertyList::ResetAll() {
  if (modified_ == 0) return;  // Open resets every unit, and most were never changed
  for (TRecord& record : records_) DropEditedValue(record);
  CompactWhenWasteful();
}

void TPropertyList::CompactWhenWasteful() {
  // Once no value is edited, everything after the last standard text is garbage: dropping it
  // makes the next edits reuse the room, so opening one file after another does not grow a unit.
  if (modified_ == 0 && texts_.size() > standardEnd_) {
    garbage_ -= texts_.size() - standardEnd_;
    texts_.Truncate(standardEnd_);
  }
  if (garbage_ < kGarbageWorthRewriting || garbage_ * 2 < texts_.size()) return;
  TPropertyList compact;
  compact.texts_.reserve(texts_.size() - garbage_);
  std::vector<TRecord> records = records_;
  // The standard texts first, so that the edited ones again lie after all of them.
  for (TRecord& record : records) {
    const uint32_t standard = compact.AppendText(TextAt(record.Standard));
    if (record.Value == record.Standard) record.Value = standard;
    record.Standard = standard;
  }
  const auto standardEnd = static_cast<uint32_t>(compact.texts_.size());
  for (std::size_t i = 0; i < records.size(); ++i)
    if (records_[i].Value != records_[i].Standard)
      records[i].Value = compact.AppendText(TextAt(records_[i].Value));
  // Only now is anything changed, so a failed allocation leaves the list as it was.
  texts_.swap(compact.texts_);
  records_.swap(records);
  standardEnd_ = standardEnd;
  garbage_ = 0;
}

// ---- index ----

int64_t TPropertyList::FirstPosition(std::string_view id) const {
  const uint32_t fieldId = FieldIds().Find(id);
  if (fieldId == kNoField || records_.empty()) return -1;
  SyncIndex();
  return FindIndexed(fieldId);
}

namespace {

template <class Slot, class Record>
std::size_t SlotOfField(const std::vector<Slot>& slots, const std::vector<Record>& records,
                        uint32_t fieldId) {
  std::size_t slot = HashSlot(fieldId, slots.size());
  while (slots[slot] != 0 && records[slots[slot] - 1].FieldId != fieldId)
    if (++slot == slots.size()) slot = 0;
  return slot;
}

}  // namespace

int64_t TPropertyList::FindIndexed(uint32_t fieldId) const {
  const uint32_t entry = wideIndex_.empty()
                             ? narrowIndex_[SlotOfField(narrowIndex_, records_, fieldId)]
                             : wideIndex_[SlotOfField(wideIndex_, records_, fieldId)];
  return static_cast<int64_t>(entry) - 1;
}

void TPropertyList::SyncIndex() const {
  if (indexed_ == records_.size()) return;
  // At least a fifth of the slots stay free; a rebuild leaves room for half as many again.
  const std::size_t slotCount = narrowIndex_.size() + wideIndex_.size();
  const bool narrowFits = records_.size() < std::numeric_limits<uint16_t>::max();
  if (records_.size() * 5 > slotCount * 4 || (!narrowFits && wideIndex_.empty()))
    RebuildIndex(std::max<std::size_t>(8, records_.size() + records_.size() / 2));
  for (; indexed_ < records_.size(); ++indexed_) IndexRecord(indexed_);
}

void TPropertyList::RebuildIndex(std::size_t slots) const {
  narrowIndex_.clear();
  wideIndex_.clear();
  if (records_.size() < std::numeric_limits<uint16_t>::max())
    narrowIndex_.assign(slots, 0);
  else
    wideIndex_.assign(slots, 0);
  narrowIndex_.shrink_to_fit();
  wideIndex_.shrink_to_fit();
  indexed_ = 0;
}

void TPropertyList::IndexRecord(uint32_t position) const {
  const uint32_t fieldId = records_[position].FieldId;
  // An earlier record of the field keeps its slot: lookups find the first one.
  if (wideIndex_.empty()) {
    uint16_t& slot = narrowIndex_[SlotOfField(narrowIndex_, records_, fieldId)];
    if (slot != 0) return;
    slot = static_cast<uint16_t>(position + 1);
  } else {
    uint32_t& slot = wideIndex_[SlotOfField(wideIndex_, records_, fieldId)];
    if (slot != 0) return;
    slot = position + 1;
  }
}
