#include "ZvkFile.h"

#include <bit>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Errors.h"
#include "Format.h"
#include "RecordReader.h"

// Records are copied between the file and the fields as they lie in memory.
static_assert(std::endian::native == std::endian::little, "Zvk files are little-endian");

using zvk_internal::CheckRecordsFit;
using zvk_internal::ReadValue;

namespace {

enum : int32_t { kIntegerValue = 0, kRealValue = 1, kUnsignedRealValue = 2, kTextValue = 3 };

// The smallest records: an entry without modifications, a modification without value bytes.
constexpr std::size_t kMinEntrySize = 12;
constexpr std::size_t kMinParamsSize = 12;

// The id's bytes up to the first zero byte, at most four.
void IdToText(uint32_t id, char (&text)[5]) {
  char bytes[4];
  std::memcpy(bytes, &id, sizeof bytes);
  std::memset(text, 0, sizeof text);
  for (std::size_t i = 0; i < sizeof bytes && bytes[i] != 0; ++i) text[i] = bytes[i];
}

template <class T>
void WriteValue(TMemoryStream& stream, const T& value) {
  stream.Write(&value, sizeof value);
}

// Moves items read into fresh objects to the end of list. Room is made first, so once this
// starts appending nothing can fail half-way.
template <class T>
void AppendAll(TTypedList<T>& list, std::vector<std::unique_ptr<T>>& items) {
  if (items.size() > static_cast<std::size_t>(INT_MAX - list.Count()))
    throw std::length_error("too many items for one list");
  list.Reserve(list.Count() + static_cast<int>(items.size()));
  for (auto& item : items) list.Add(item.release());
  items.clear();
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

// Reads count entries of one table into fresh objects.
void ReadEntries(TMemoryStream& stream, int32_t count, bool custom,
                 std::vector<std::unique_ptr<TUnitEntry>>& read) {
  CheckRecordsFit(stream, count, kMinEntrySize, custom ? "custom unit entries" : "unit entries");
  if (count > 0) read.reserve(read.size() + static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    auto entry = std::make_unique<TUnitEntry>(custom);
    entry->LoadProperties(stream);
    read.push_back(std::move(entry));
  }
}

}  // namespace

// ---- TUnitParams ----

void TUnitParams::LoadProperty(TMemoryStream& stream) {
  const auto modId = ReadValue<uint32_t>(stream, "a modification's id");
  const auto varType = ReadValue<int32_t>(stream, "a modification's type code");
  int32_t intValue = IntValue;
  float realValue = RealValue;
  std::string stringValue;
  switch (varType) {
    case kIntegerValue:
      intValue = ReadValue<int32_t>(stream, "an integer value");
      break;
    case kRealValue:
    case kUnsignedRealValue:
      realValue = ReadValue<float>(stream, "a real value");
      break;
    case kTextValue:
      stringValue = LoadStringA(stream);
      break;
    default:  // no value bytes: the trailer follows the type code
      break;
  }
  const auto trailer = ReadValue<uint32_t>(stream, "a modification's trailer");

  ModId = modId;
  IdToText(modId, ModIdText);
  VarType = varType;
  IntValue = intValue;
  RealValue = realValue;
  if (varType == kTextValue) StringValue = std::move(stringValue);
  Trailer = trailer;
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
  return zvk_internal::ReadZeroTerminated(stream, "a text value");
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
  const auto standardId = ReadValue<uint32_t>(stream, "a unit's standard id");
  const auto newId = ReadValue<uint32_t>(stream, "a unit's new id");
  const auto modCount = ReadValue<int32_t>(stream, "a unit's modification count");
  CheckRecordsFit(stream, modCount, kMinParamsSize, "modifications");
  std::vector<std::unique_ptr<TUnitParams>> read;
  if (modCount > 0) read.reserve(static_cast<std::size_t>(modCount));
  for (int32_t i = 0; i < modCount; ++i) {
    auto params = std::make_unique<TUnitParams>();
    params->LoadProperty(stream);
    read.push_back(std::move(params));
  }

  AppendAll(Params, read);
  StandardId = standardId;
  IdToText(standardId, StandardIdText);
  NewId = newId;
  IdToText(newId, NewIdText);
  ModCount = modCount;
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
  const auto version = ReadValue<int32_t>(stream, "the version");
  const auto standardCount = ReadValue<int32_t>(stream, "the standard-table count");
  std::vector<std::unique_ptr<TUnitEntry>> read;
  ReadEntries(stream, standardCount, false, read);
  const auto customCount = ReadValue<int32_t>(stream, "the custom-table count");
  // Every custom entry is read, whatever the count: skipping large tables would lose every custom
  // unit of such a file on its next save.
  ReadEntries(stream, customCount, true, read);

  AppendAll(Entries, read);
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
