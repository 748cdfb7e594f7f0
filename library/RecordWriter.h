// The one writer of unit data file records, used by the record methods, by TZvkFile's saving and
// by TZvkWriter. A sink is anything with Put(const void*, std::size_t).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "RecordReader.h"
#include "ZvkRecords.h"

namespace zvk_internal {

// Raises EFormatError for a text that holds a zero byte. The zero byte ends a text in the file: one
// inside the text would end it early and make the rest of the file unreadable, so every writer
// checks what it is about to write and refuses such a text before writing any of it.
void CheckStorableText(std::string_view text);

inline void CheckStorableTexts(const TUnitParamsView& mod) {
  if (mod.VarType == kTextValue) CheckStorableText(mod.StringValue);
}

template <class T>
void StoreAt(unsigned char* at, const T& value) {
  std::memcpy(at, &value, sizeof value);
}

// The text's bytes and a zero byte; the text must have passed CheckStorableText.
template <class Sink>
void WriteTextRecord(Sink& sink, std::string_view text) {
  sink.Put(text.data(), text.size());
  sink.Put("", 1);
}

template <class Sink>
void WriteEntryHead(Sink& sink, std::uint32_t standardId, std::uint32_t newId,
                    std::int32_t modCount) {
  unsigned char head[12];
  StoreAt(head, standardId);
  StoreAt(head + 4, newId);
  StoreAt(head + 8, modCount);
  sink.Put(head, sizeof head);
}

// Only the value that belongs to the type code is written; its text must have passed
// CheckStorableText.
template <class Sink>
void WriteParamsRecord(Sink& sink, const TUnitParamsView& mod) {
  unsigned char head[12];
  StoreAt(head, mod.ModId);
  StoreAt(head + 4, mod.VarType);
  switch (mod.VarType) {
    case kIntegerValue:
      StoreAt(head + 8, mod.IntValue);
      sink.Put(head, 12);
      break;
    case kRealValue:
    case kUnsignedRealValue:
      StoreAt(head + 8, mod.RealValue);
      sink.Put(head, 12);
      break;
    case kTextValue:
      sink.Put(head, 8);
      WriteTextRecord(sink, mod.StringValue);
      break;
    default:  // no value bytes
      sink.Put(head, 8);
      break;
  }
  unsigned char trailer[4];
  StoreAt(trailer, mod.Trailer);
  sink.Put(trailer, sizeof trailer);
}

// The version or a table's count.
template <class Sink>
void WriteCount(Sink& sink, std::int32_t value) {
  unsigned char bytes[4];
  StoreAt(bytes, value);
  sink.Put(bytes, sizeof bytes);
}

// The size of a modification record.
inline std::size_t ParamsRecordSize(const TUnitParamsView& mod) {
  switch (mod.VarType) {
    case kIntegerValue:
    case kRealValue:
    case kUnsignedRealValue:
      return kMinParamsSize + 4;
    case kTextValue:
      return kMinParamsSize + mod.StringValue.size() + 1;
    default:
      return kMinParamsSize;
  }
}

}  // namespace zvk_internal
