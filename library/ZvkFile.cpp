#include "ZvkFile.h"

#include <bit>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "Errors.h"
#include "Format.h"
#include "RecordReader.h"

// Records are copied between the file and the fields as they lie in memory.
static_assert(std::endian::native == std::endian::little, "Zvk files are little-endian");

using zvk_internal::TParamsBlock;
using zvk_internal::TRecordCursor;

namespace zvk_internal {

// size rounded up to the alignment of what operator new returns.
constexpr std::size_t RoundUp(std::size_t size) {
  constexpr std::size_t step = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
  return (size + step - 1) / step * step;
}

// The block that one entry's modifications are loaded into: a head, then a slot per
// modification, each an object and its link (see TUnitParams). The load holds a reference of its
// own besides one per slot, and gives back its own and those of the slots it left empty when it
// ends; so a load that fails half-way frees the block with the last object it made, or at its end
// if it made none.
class TParamsBlock {
 public:
  explicit TParamsBlock(std::size_t count)
      : memory_(static_cast<char*>(::operator new(kHeadSize + count * kSlotSize))), count_(count) {
    block_ = ::new (memory_) TUnitParams::TBlock{count + 1};
  }
  ~TParamsBlock() {
    const std::size_t held = count_ - used_ + 1;
    if (block_->Live.fetch_sub(held, std::memory_order_acq_rel) != held) return;
    block_->~TBlock();
    ::operator delete(memory_);
  }
  TParamsBlock(const TParamsBlock&) = delete;
  TParamsBlock& operator=(const TParamsBlock&) = delete;

  // A new modification in the next free slot; there must be one.
  TUnitParams* Make() {
    void* slot = memory_ + kHeadSize + used_++ * kSlotSize;
    return new (TUnitParams::TBlockSlot{slot, block_}) TUnitParams;
  }

 private:
  static_assert(alignof(TUnitParams) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  static constexpr std::size_t kHeadSize = RoundUp(sizeof(TUnitParams::TBlock));
  static constexpr std::size_t kSlotSize =
      RoundUp(TUnitParams::LinkOffset(sizeof(TUnitParams)) + sizeof(TUnitParams::TBlock*));

  char* memory_;
  TUnitParams::TBlock* block_;
  std::size_t count_;
  std::size_t used_ = 0;
};

}  // namespace zvk_internal

namespace {

enum : int32_t { kIntegerValue = 0, kRealValue = 1, kUnsignedRealValue = 2, kTextValue = 3 };

// The smallest records: an entry without modifications, a modification without value bytes.
constexpr std::size_t kMinEntrySize = 12;
constexpr std::size_t kMinParamsSize = 12;

// The id's bytes up to the first zero byte, at most four. Ids are almost always four letters, so
// the bytes go over whole and only a zero byte among them costs a step more.
void IdToText(uint32_t id, char (&text)[5]) {
  // The lowest set bit of found marks the first zero byte; later bits can be false alarms.
  const uint32_t found = (id - 0x01010101u) & ~id & 0x80808080u;
  if (found != 0) id &= (uint32_t{1} << (std::countr_zero(found) & ~7)) - 1;
  std::memcpy(text, &id, 4);
  text[4] = 0;
}

template <class T>
void WriteValue(TMemoryStream& stream, const T& value) {
  stream.Write(&value, sizeof value);
}

std::size_t ValueSize(const TUnitParams& params) {
  switch (params.VarType) {
    case kIntegerValue:
    case kRealValue:
    case kUnsignedRealValue:
      return 4;
    case kTextValue:
      return params.StringValue.size() + 1;
    default:
      return 0;
  }
}

std::size_t SavedSize(const TTypedList<TUnitEntry>& entries) {
  std::size_t size = 12;
  for (const TUnitEntry* entry : entries) {
    size += kMinEntrySize;
    for (const TUnitParams* params : entry->Params) size += kMinParamsSize + ValueSize(*params);
  }
  return size;
}

// One modification as the file holds it; text points into the stream's buffer.
struct TParamsRecord {
  uint32_t modId = 0;
  int32_t varType = 0;
  int32_t intValue = 0;
  float realValue = 0;
  std::string_view text;
  uint32_t trailer = 0;
};

void ReadParamsRecord(TRecordCursor& cursor, TParamsRecord& record) {
  record.modId = cursor.Read<uint32_t>("a modification's id");
  record.varType = cursor.Read<int32_t>("a modification's type code");
  switch (record.varType) {
    case kIntegerValue:
      record.intValue = cursor.Read<int32_t>("an integer value");
      break;
    case kRealValue:
    case kUnsignedRealValue:
      record.realValue = cursor.Read<float>("a real value");
      break;
    case kTextValue:
      record.text = cursor.ReadZeroTerminated("a text value");
      break;
    default:  // no value bytes: the trailer follows the type code
      break;
  }
  record.trailer = cursor.Read<uint32_t>("a modification's trailer");
}

// Sets the fields that the record holds; a value of another type than the record's stays as it
// was. Only the text can fail (no memory), and it goes first, so that a failure changes nothing.
void ApplyRecord(const TParamsRecord& record, TUnitParams& params) {
  switch (record.varType) {
    case kIntegerValue:
      params.IntValue = record.intValue;
      break;
    case kRealValue:
    case kUnsignedRealValue:
      params.RealValue = record.realValue;
      break;
    case kTextValue:
      params.StringValue.assign(record.text);
      break;
    default:
      break;
  }
  params.ModId = record.modId;
  IdToText(record.modId, params.ModIdText);
  params.VarType = record.varType;
  params.Trailer = record.trailer;
}

// Removes the items after the first count from an owning list, the last first.
template <class T>
void TruncateList(TTypedList<T>& list, int count) {
  while (list.Count() > count) list.Delete(list.Count() - 1);
}

// Reads one entry's record and appends its modifications to entry.Params; the ids and the count
// are set once all of it has been read. On any error entry is left as it was.
void ReadEntry(TRecordCursor& source, TUnitEntry& entry) {
  // A copy of its own, which the compiler can keep in registers: the caller's could be changed by
  // any write through a char pointer, such as those of the id texts.
  TRecordCursor cursor = source;
  const auto standardId = cursor.Read<uint32_t>("a unit's standard id");
  const auto newId = cursor.Read<uint32_t>("a unit's new id");
  const auto modCount = cursor.Read<int32_t>("a unit's modification count");
  cursor.CheckRecordsFit(modCount, kMinParamsSize, "modifications");
  const int before = entry.Params.Count();
  if (modCount > 0) {
    if (modCount > INT_MAX - before) throw std::length_error("too many modifications for a unit");
    entry.Params.Reserve(before + modCount);
    TParamsBlock block(static_cast<std::size_t>(modCount));
    try {
      TParamsRecord record;
      for (int32_t i = 0; i < modCount; ++i) {
        ReadParamsRecord(cursor, record);
        TUnitParams* params = block.Make();
        entry.Params.Add(params);  // room is reserved: this cannot fail
        ApplyRecord(record, *params);
      }
    } catch (...) {
      TruncateList(entry.Params, before);
      throw;
    }
  }
  source = cursor;
  entry.StandardId = standardId;
  IdToText(standardId, entry.StandardIdText);
  entry.NewId = newId;
  IdToText(newId, entry.NewIdText);
  entry.ModCount = modCount;
}

// Reads count entries of one table and appends them to entries. On an error the entries appended
// so far stay in the list: the caller removes all that its load appended.
void ReadTable(TRecordCursor& cursor, int32_t count, bool custom, TTypedList<TUnitEntry>& entries) {
  cursor.CheckRecordsFit(count, kMinEntrySize, custom ? "custom unit entries" : "unit entries");
  if (count <= 0) return;
  if (count > INT_MAX - entries.Count()) throw std::length_error("too many unit entries");
  entries.Reserve(entries.Count() + count);
  for (int32_t i = 0; i < count; ++i) {
    auto* entry = new TUnitEntry(custom);
    entries.Add(entry);  // room is reserved: this cannot fail
    ReadEntry(cursor, *entry);
  }
}

}  // namespace

// ---- TUnitParams ----

void TUnitParams::LoadProperty(TMemoryStream& stream) {
  TRecordCursor cursor(stream);
  TParamsRecord record;
  ReadParamsRecord(cursor, record);
  ApplyRecord(record, *this);
  cursor.Commit(stream);
}

void TUnitParams::SaveProperty(TMemoryStream& stream) const {
  WriteValue(stream, ModId);
  WriteValue(stream, VarType);
  switch (VarType) {
    case kIntegerValue:
      WriteValue(stream, IntValue);
      break;
    case kRealValue:
    case kUnsignedRealValue:
      WriteValue(stream, RealValue);
      break;
    case kTextValue:
      WriteString(stream, StringValue);
      break;
    default:
      break;
  }
  WriteValue(stream, Trailer);
}

std::string TUnitParams::LoadStringA(TMemoryStream& stream) {
  TRecordCursor cursor(stream);
  std::string text(cursor.ReadZeroTerminated("a text value"));
  cursor.Commit(stream);
  return text;
}

void TUnitParams::WriteString(TMemoryStream& stream, const std::string& text) const {
  // The zero byte ends a text in the file: one inside the text would end it early and make the
  // rest of the file unreadable, so such a text is refused before anything is written.
  if (const auto zero = text.find('\0'); zero != std::string::npos)
    throw kestrin::EFormatError(kestrin::Format(
        "A text value holds a zero byte at position %d and cannot be stored", zero));
  stream.Write(text.data(), text.size());
  stream.Write("", 1);
}

// ---- TUnitEntry ----

TUnitEntry::TUnitEntry(bool custom) : IsCustom(custom) {}

TUnitEntry::~TUnitEntry() = default;

void TUnitEntry::LoadProperties(TMemoryStream& stream) {
  TRecordCursor cursor(stream);
  ReadEntry(cursor, *this);
  cursor.Commit(stream);
}

void TUnitEntry::SaveUnit(TMemoryStream& stream) {
  ModCount = Params.Count();
  WriteValue(stream, StandardId);
  WriteValue(stream, NewId);
  WriteValue(stream, ModCount);
  for (const TUnitParams* params : Params) params->SaveProperty(stream);
}

// ---- TZvkFile ----

TZvkFile::TZvkFile() = default;

TZvkFile::~TZvkFile() = default;

void TZvkFile::LoadFile(const std::string& path) {
  TMemoryStream stream;
  stream.LoadFromFile(path);
  LoadFromStream(stream);
}

void TZvkFile::LoadFromStream(TMemoryStream& stream) {
  TRecordCursor cursor(stream);
  const int before = Entries.Count();
  int32_t version = 0;
  int32_t standardCount = 0;
  int32_t customCount = 0;
  // The entries go straight into the list as they are read, so that nothing is built twice; an
  // error takes back every one of them.
  try {
    version = cursor.Read<int32_t>("the version");
    standardCount = cursor.Read<int32_t>("the standard-table count");
    ReadTable(cursor, standardCount, false, Entries);
    customCount = cursor.Read<int32_t>("the custom-table count");
    // Every custom entry is read, whatever the count: skipping large tables would lose every
    // custom unit of such a file on its next save.
    ReadTable(cursor, customCount, true, Entries);
  } catch (...) {
    TruncateList(Entries, before);
    throw;
  }
  cursor.Commit(stream);
  Version = version;
  StandardCount = standardCount;
  CustomCount = customCount;
}

void TZvkFile::SaveFile(const std::string& path) {
  TMemoryStream stream;
  SaveToStream(stream);
  stream.SaveToFile(path);
}

void TZvkFile::SaveToStream(TMemoryStream& stream) {
  Version = 1;
  const int32_t custom = GetCustomCount();
  StandardCount = Entries.Count() - custom;
  CustomCount = custom;
  stream.Reserve(stream.Position() + SavedSize(Entries));
  WriteValue(stream, Version);
  WriteValue(stream, StandardCount);
  // The tables are split by position: IsCustom only decides how many entries each one gets.
  for (int32_t i = 0; i < StandardCount; ++i) Entries.Items(i)->SaveUnit(stream);
  WriteValue(stream, CustomCount);
  for (int32_t i = StandardCount; i < Entries.Count(); ++i) Entries.Items(i)->SaveUnit(stream);
}

int32_t TZvkFile::GetCustomCount() const {
  int32_t count = 0;
  for (const TUnitEntry* entry : Entries)
    if (entry->IsCustom) ++count;
  return count;
}

// ---- free functions ----

std::unique_ptr<TZvkFile> LoadZvkFile(const std::string& path) {
  auto file = std::make_unique<TZvkFile>();
  file->LoadFile(path);
  return file;
}

void SaveZvkFile(TZvkFile* file, const std::string& path) {
  if (file) file->SaveFile(path);
}
