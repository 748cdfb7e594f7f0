#include "UnitProperties.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <stdexcept>
#include <utility>

#include "FirstIndex.h"

namespace {

constexpr uint32_t kNoField = std::numeric_limits<uint32_t>::max();

// The field ids of every unit of the program, each text held once. Ids come from the field
// catalogue, so there are a few hundred; they are never released, as any unit may still hold
// them. Used from the program's one thread only, like the rest of the model.
class TFieldIds {
 public:
  uint32_t Intern(std::string_view id) {
    if (const uint32_t* number = numbers_.Find(id)) return *number;
    const auto number = static_cast<uint32_t>(texts_.size());
    numbers_.Add(texts_.emplace_back(id), number);
    return number;
  }

  // The number of id, or kNoField when no unit has ever had it.
  uint32_t Find(std::string_view id) const {
    const uint32_t* number = numbers_.Find(id);
    return number ? *number : kNoField;
  }

  std::string_view Text(uint32_t fieldId) const { return texts_[fieldId]; }

 private:
  std::deque<std::string> texts_;  // a deque, so views of its texts stay valid as it grows
  kestrin::TFirstIndex<uint32_t, kestrin::TLetterCase::Exact, std::string_view> numbers_;
};

TFieldIds& FieldIds() {
  static TFieldIds* const ids = new TFieldIds;  // never destroyed: a unit may outlive any scope
  return *ids;
}

// The top bit of a text offset says that the text lies in the store, not in the unit's own buffer.
constexpr uint32_t kInStore = uint32_t{1} << 31;
constexpr uint32_t kNoRoom = std::numeric_limits<uint32_t>::max();
constexpr std::size_t kMaxTextBytes = kInStore - 1;
constexpr std::size_t kRecordBytes = 3 * sizeof(uint32_t);
constexpr std::size_t kMaxLengthBytes = 5;

// A text as the buffers hold it: its length, 7 bits a byte with the low bits first (most texts
// need one byte), then its bytes. Writes it at out, which has room for text.size() + 5 bytes, and
// gives the end.
char* PutText(char* out, std::string_view text) {
  std::size_t rest = text.size();
  for (; rest > 0x7f; rest >>= 7) *out++ = static_cast<char>((rest & 0x7f) | 0x80);
  *out++ = static_cast<char>(rest);
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

std::string_view TextStartingAt(const char* at) {
  std::size_t length = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*at++);
    length |= static_cast<std::size_t>(byte & 0x7f) << shift;
    if (byte < 0x80) break;
  }
  return {at, length};
}
// Edited texts left behind are rewritten away once they are this many bytes and half the buffer.
constexpr std::size_t kGarbageWorthRewriting = 4096;

}  // namespace

// Records first, then the texts, in one mapping that is only ever written from its start on: the
// part a load does not reach is never touched, and costs address space only.
class TUnitStore {
 public:
  TUnitStore(char* memory, std::size_t bytes, std::size_t recordBytes)
      : memory_(memory),
        bytes_(bytes),
        nextRecord_(memory),
        recordsEnd_(memory + recordBytes),
        texts_(memory + recordBytes),
        textCapacity_(std::min(bytes - recordBytes, kMaxTextBytes)) {}
  ~TUnitStore() { ::munmap(memory_, bytes_); }
  TUnitStore(const TUnitStore&) = delete;
  TUnitStore& operator=(const TUnitStore&) = delete;

  // A block of count records, or null when the store has no room left for it.
  void* TakeRecords(std::size_t count) {
    if (count > static_cast<std::size_t>(recordsEnd_ - nextRecord_) / kRecordBytes) return nullptr;
    void* block = nextRecord_;
    nextRecord_ += count * kRecordBytes;
    return block;
  }

  // Appends text; its offset among the store's texts, or kNoRoom.
  uint32_t AppendText(std::string_view text) {
    if (text.size() + kMaxLengthBytes > textCapacity_ - textSize_) return kNoRoom;
    const auto offset = static_cast<uint32_t>(textSize_);
    textSize_ = static_cast<std::size_t>(PutText(texts_ + textSize_, text) - texts_);
    return offset;
  }

  const char* Texts() const { return texts_; }

 private:
  char* const memory_;
  const std::size_t bytes_;
  char* nextRecord_;
  char* const recordsEnd_;
  char* const texts_;
  const std::size_t textCapacity_;
  std::size_t textSize_ = 0;
};

std::shared_ptr<TUnitStore> MakeUnitStore(std::size_t records, std::size_t textBytes) {
  constexpr std::size_t kLargePage = std::size_t{2} << 20;
  if (records > (std::numeric_limits<std::size_t>::max() / 2) / kRecordBytes) return nullptr;
  const std::size_t recordBytes = records * kRecordBytes;
  textBytes = std::min(textBytes, kMaxTextBytes);
  const std::size_t bytes = recordBytes + textBytes;
  if (bytes < kLargePage) return nullptr;  // a small game gains nothing
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
#if defined(MADV_HUGEPAGE)
  ::madvise(memory, bytes, MADV_HUGEPAGE);  // only advice: without it the store works the same
#endif
  try {
    return std::make_shared<TUnitStore>(static_cast<char*>(memory), bytes, recordBytes);
  } catch (...) {
    ::munmap(memory, bytes);
    throw;
  }
}

TPropertyList::TRecords::~TRecords() {
  if (ownsBlock_) ::operator delete(block_);
}

void TPropertyList::TRecords::reserve(std::size_t count, TUnitStore* store) {
  static_assert(sizeof(TRecord) == kRecordBytes);
  if (count <= capacity_) return;
  if (count > std::numeric_limits<uint32_t>::max())
    throw std::length_error("a unit holds more than 2^32 - 1 properties");
  auto* block = static_cast<TRecord*>(store ? store->TakeRecords(count) : nullptr);
  const bool ownsBlock = block == nullptr;
  if (ownsBlock) block = static_cast<TRecord*>(::operator new(count * sizeof(TRecord)));
  if (size_ != 0) std::memcpy(block, block_, size_ * sizeof(TRecord));
  if (ownsBlock_) ::operator delete(block_);
  block_ = block;
  capacity_ = static_cast<uint32_t>(count);
  ownsBlock_ = ownsBlock;
}

void TPropertyList::TRecords::push_back(const TRecord& record, TUnitStore* store) {
  if (size_ == capacity_) reserve(std::max<std::size_t>(4, std::size_t{capacity_} * 2), store);
  block_[size_++] = record;
}

TUnitProperty TPropertyList::operator[](std::size_t position) const {
  const TRecord& record = records_[position];
  return {FieldIds().Text(record.FieldId), TextAt(record.Value), TextAt(record.Standard)};
}

std::string_view TPropertyList::TextAt(uint32_t offset) const {
  if (offset & kInStore) return TextStartingAt(store_->Texts() + (offset & ~kInStore));
  return TextStartingAt(texts_.data() + offset);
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
  if (text.size() + kMaxLengthBytes > kMaxTextBytes - texts_.size())
    throw std::length_error("the texts of one unit exceed 2 GiB");
  const auto offset = static_cast<uint32_t>(texts_.size());
  char* const start = texts_.RoomAtEnd(text.size() + kMaxLengthBytes);
  texts_.Commit(static_cast<std::size_t>(PutText(start, text) - start));
  return offset;
}

uint32_t InternFieldId(std::string_view id) {
  return FieldIds().Intern(id);
}

void TPropertyList::Add(std::string_view id, std::string_view value) {
  AddField(FieldIds().Intern(id), value);
}

void TPropertyList::AddField(uint32_t fieldId, std::string_view value) {
  uint32_t offset = store_ ? store_->AppendText(value) : kNoRoom;
  if (offset != kNoRoom) {
    offset |= kInStore;
  } else {
    offset = AppendText(value);
    standardEnd_ = static_cast<uint32_t>(texts_.size());
  }
  records_.push_back({fieldId, offset, offset}, store_.get());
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
  std::vector<TRecord> records(records_.begin(), records_.end());
  // The standard texts first, so that the edited ones again lie after all of them. Those in the
  // store stay there.
  for (TRecord& record : records) {
    if (record.Standard & kInStore) continue;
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
  std::copy(records.begin(), records.end(), records_.begin());
  standardEnd_ = standardEnd;
  garbage_ = 0;
}

// ---- index ----

int64_t TPropertyList::FirstPosition(std::string_view id) const {
  const uint32_t fieldId = FieldIds().Find(id);
  if (fieldId == kNoField || records_.size() == 0) return -1;
  SyncIndex();
  return FindIndexed(fieldId);
}

namespace {

// The slot where a field's search starts in a table of slotCount slots. The field numbers a unit
// holds are chosen by the game data (a catalogue of many fields, a unit given those of them that
// meet in one slot), so they are spread by abseil's hash, seeded anew in every process, before the
// high bits of the product with the table size pick the slot.
std::size_t HomeSlot(uint32_t fieldId, std::size_t slotCount) {
  const auto spread = static_cast<uint32_t>(absl::Hash<uint32_t>{}(fieldId) >> 32);
  return static_cast<std::size_t>((static_cast<uint64_t>(spread) * slotCount) >> 32);
}

template <class Slot, class Records>
std::size_t SlotOfField(const std::vector<Slot>& slots, const Records& records, uint32_t fieldId) {
  std::size_t slot = HomeSlot(fieldId, slots.size());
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
