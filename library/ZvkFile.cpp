#include "ZvkFile.h"

#include <bit>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "RecordReader.h"
#include "RecordWriter.h"
#include "ZvkReader.h"
#include "ZvkWriter.h"

using zvk_internal::TRecordCursor;

namespace {

// The id's bytes up to the first zero byte, at most four. Ids are almost always four letters, so
// the bytes go over whole and only a zero byte among them costs a step more.
void IdToText(uint32_t id, char (&text)[5]) {
  // The lowest set bit of found marks the first zero byte; later bits can be false alarms.
  const uint32_t found = (id - 0x01010101u) & ~id & 0x80808080u;
  if (found != 0) id &= (uint32_t{1} << (std::countr_zero(found) & ~7)) - 1;
  std::memcpy(text, &id, 4);
  text[4] = 0;
}

// Sets the fields that the record holds; a value of another type than the record's stays as it
// was. Only the text can fail (no memory), and it goes first, so that a failure changes nothing.
void ApplyRecord(const TUnitParamsView& record, TUnitParams& params) {
  switch (record.VarType) {
    case zvk_internal::kIntegerValue:
      params.IntValue = record.IntValue;
      break;
    case zvk_internal::kRealValue:
    case zvk_internal::kUnsignedRealValue:
      params.RealValue = record.RealValue;
      break;
    case zvk_internal::kTextValue:
      params.StringValue.assign(record.StringValue);
      break;
    default:
      break;
  }
  params.ModId = record.ModId;
  IdToText(record.ModId, params.ModIdText);
  params.VarType = record.VarType;
  params.Trailer = record.Trailer;
}

void ApplyIds(const TUnitEntryView& record, TUnitEntry& entry) {
  entry.StandardId = record.StandardId;
  IdToText(record.StandardId, entry.StandardIdText);
  entry.NewId = record.NewId;
  IdToText(record.NewId, entry.NewIdText);
  entry.ModCount = record.ModCount;
}

// Room for count more items, a count that the reader has checked against the data; so every
// append of the load is one that cannot fail.
template <class T>
void ReserveMore(TTypedList<T>& list, int32_t count, const char* tooMany) {
  if (count <= 0) return;
  if (count > INT_MAX - list.Count()) throw std::length_error(tooMany);
  list.Reserve(list.Count() + count);
}

// Removes the items after the first count from an owning list, the last first.
template <class T>
void TruncateList(TTypedList<T>& list, int count) {
  while (list.Count() > count) list.Delete(list.Count() - 1);
}

void AddModification(TUnitEntry& entry, const TUnitParamsView& record) {
  auto* params = new TUnitParams;
  entry.Params.Add(params);
  ApplyRecord(record, *params);
}

// Builds a file's entries from the reader's records and appends them straight to the list, so
// that nothing is built twice; the caller takes them back when the reading fails.
class TEntriesBuilder final {
 public:
  explicit TEntriesBuilder(TTypedList<TUnitEntry>& entries) : entries_(entries) {}

  void Header(int32_t version, int32_t standardCount) {
    Version = version;
    StandardCount = standardCount;
    ReserveMore(entries_, standardCount, "too many unit entries");
  }
  void CustomTable(int32_t customCount) {
    CustomCount = customCount;
    ReserveMore(entries_, customCount, "too many unit entries");
  }
  bool Entry(const TUnitEntryView& record) {
    auto* entry = new TUnitEntry(record.IsCustom);
    entries_.Add(entry);
    ApplyIds(record, *entry);
    ReserveMore(entry->Params, record.ModCount, "too many modifications for a unit");
    entry_ = entry;
    return true;
  }
  void Modification(const TUnitParamsView& record) { AddModification(*entry_, record); }
  void EntryEnd() {}

  int32_t Version = 0;
  int32_t StandardCount = 0;
  int32_t CustomCount = 0;

 private:
  TTypedList<TUnitEntry>& entries_;
  TUnitEntry* entry_ = nullptr;
};

// Appends the modifications of one entry record to an entry that exists already; its ids and
// count change only once the whole record has been read.
class TParamsBuilder final {
 public:
  explicit TParamsBuilder(TUnitEntry& entry) : entry_(entry) {}

  bool Entry(const TUnitEntryView& record) {
    record_ = record;
    ReserveMore(entry_.Params, record.ModCount, "too many modifications for a unit");
    return true;
  }
  void Modification(const TUnitParamsView& record) { AddModification(entry_, record); }
  void EntryEnd() { ApplyIds(record_, entry_); }

 private:
  TUnitEntry& entry_;
  TUnitEntryView record_;
};

// The stream's bytes from its position on, with offsets as the stream counts them.
TRecordCursor CursorOver(const TMemoryStream& stream) {
  return TRecordCursor(stream.Remaining() ? stream.Memory() + stream.Position() : nullptr,
                       stream.Remaining(), stream.Position(), stream.FileName);
}

// Reads a whole file into file's tree; on an error every entry it appended goes again.
void LoadRecords(TRecordCursor& cursor, TZvkFile& file) {
  const int before = file.Entries.Count();
  TEntriesBuilder builder(file.Entries);
  try {
    zvk_internal::ReadFileRecords(cursor, builder);
  } catch (...) {
    TruncateList(file.Entries, before);
    throw;
  }
  file.Version = builder.Version;
  file.StandardCount = builder.StandardCount;
  file.CustomCount = builder.CustomCount;
}

// Writes into a memory stream at its position.
struct TStreamSink {
  TMemoryStream& stream;
  void Put(const void* bytes, std::size_t size) { stream.Write(bytes, size); }
};

// What saving sets before it writes anything, and the one check of what it writes.
void PrepareSave(TZvkFile& file) {
  file.Version = 1;
  const int32_t custom = file.GetCustomCount();
  file.StandardCount = file.Entries.Count() - custom;
  file.CustomCount = custom;
  for (TUnitEntry* entry : file.Entries) {
    entry->ModCount = entry->Params.Count();
    for (const TUnitParams* params : entry->Params)
      zvk_internal::CheckStorableTexts(ViewOf(*params));
  }
}

std::size_t SavedSize(const TTypedList<TUnitEntry>& entries) {
  std::size_t size = 12;
  for (const TUnitEntry* entry : entries) {
    size += zvk_internal::kMinEntrySize;
    for (const TUnitParams* params : entry->Params)
      size += zvk_internal::ParamsRecordSize(ViewOf(*params));
  }
  return size;
}

template <class Sink>
void WriteEntry(Sink& sink, const TUnitEntry& entry) {
  zvk_internal::WriteEntryHead(sink, entry.StandardId, entry.NewId, entry.Params.Count());
  for (const TUnitParams* params : entry.Params)
    zvk_internal::WriteParamsRecord(sink, ViewOf(*params));
}

}  // namespace

// ---- TUnitParams ----

void TUnitParams::LoadProperty(TMemoryStream& stream) {
  TRecordCursor cursor = CursorOver(stream);
  TUnitParamsView record;
  zvk_internal::ReadParamsRecord(cursor, record);
  ApplyRecord(record, *this);
  stream.Seek(cursor.Offset());
}

void TUnitParams::SaveProperty(TMemoryStream& stream) const {
  const TUnitParamsView record = ViewOf(*this);
  zvk_internal::CheckStorableTexts(record);
  TStreamSink sink{stream};
  zvk_internal::WriteParamsRecord(sink, record);
}

std::string TUnitParams::LoadStringA(TMemoryStream& stream) {
  TRecordCursor cursor = CursorOver(stream);
  std::string text(cursor.ReadZeroTerminated("a text value"));
  stream.Seek(cursor.Offset());
  return text;
}

void TUnitParams::WriteString(TMemoryStream& stream, const std::string& text) const {
  zvk_internal::CheckStorableText(text);
  TStreamSink sink{stream};
  zvk_internal::WriteTextRecord(sink, text);
}

// ---- TUnitEntry ----

TUnitEntry::TUnitEntry(bool custom) : IsCustom(custom) {}

TUnitEntry::~TUnitEntry() = default;

void TUnitEntry::LoadProperties(TMemoryStream& stream) {
  TRecordCursor cursor = CursorOver(stream);
  const int before = Params.Count();
  TParamsBuilder builder(*this);
  try {
    zvk_internal::ReadEntryRecord(cursor, IsCustom, builder);
  } catch (...) {
    TruncateList(Params, before);
    throw;
  }
  stream.Seek(cursor.Offset());
}

void TUnitEntry::SaveUnit(TMemoryStream& stream) {
  ModCount = Params.Count();
  for (const TUnitParams* params : Params) zvk_internal::CheckStorableTexts(ViewOf(*params));
  TStreamSink sink{stream};
  WriteEntry(sink, *this);
}

// ---- TZvkFile ----

TZvkFile::TZvkFile() = default;

TZvkFile::~TZvkFile() = default;

void TZvkFile::LoadFile(const std::string& path) {
  std::uint64_t size = 0;
  const zvk_internal::TDescriptor file(zvk_internal::OpenForReading(path, size));
  zvk_internal::TFileBlocks blocks(file.Get(), size, kZvkBlockSize, path);
  TRecordCursor cursor(blocks, path);
  LoadRecords(cursor, *this);
}

void TZvkFile::LoadFromStream(TMemoryStream& stream) {
  TRecordCursor cursor = CursorOver(stream);
  LoadRecords(cursor, *this);
  stream.Seek(cursor.Offset());
}

void TZvkFile::SaveFile(const std::string& path) {
  PrepareSave(*this);
  TZvkWriter writer(path, StandardCount, CustomCount);
  std::vector<TUnitParamsView> records;
  for (const TUnitEntry* entry : Entries) {
    records.clear();
    records.reserve(static_cast<std::size_t>(entry->Params.Count()));
    for (const TUnitParams* params : entry->Params) records.push_back(ViewOf(*params));
    writer.AddEntry(entry->StandardId, entry->NewId, records);
  }
  writer.Commit();
}

void TZvkFile::SaveToStream(TMemoryStream& stream) {
  PrepareSave(*this);
  stream.Reserve(stream.Position() + SavedSize(Entries));
  TStreamSink sink{stream};
  zvk_internal::WriteCount(sink, Version);
  zvk_internal::WriteCount(sink, StandardCount);
  // The tables are split by position: IsCustom only decides how many entries each one gets.
  for (int32_t i = 0; i < StandardCount; ++i) WriteEntry(sink, *Entries.Items(i));
  zvk_internal::WriteCount(sink, CustomCount);
  for (int32_t i = StandardCount; i < Entries.Count(); ++i) WriteEntry(sink, *Entries.Items(i));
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
