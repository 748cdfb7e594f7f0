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

// Whether the eight bytes at at hold a zero byte.
inline bool WordHoldsZero(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, 8);
  return ((word - 0x0101010101010101u) & ~word & 0x8080808080808080u) != 0;
}

// Whether text holds a zero byte: texts of a few words as two or four words of eight bytes, which
// may overlap but never reach beyond the text, longer ones through memchr.
inline bool HoldsZeroByte(std::string_view text) {
  const char* bytes = text.data();
  const std::size_t size = text.size();
  if (size >= 8 && size <= 16) return WordHoldsZero(bytes) | WordHoldsZero(bytes + size - 8);
  if (size > 16 && size <= 32)
    return WordHoldsZero(bytes) | WordHoldsZero(bytes + 8) | WordHoldsZero(bytes + size - 16) |
           WordHoldsZero(bytes + size - 8);
  if (size > 32) return std::memchr(bytes, 0, size) != nullptr;
  for (std::size_t i = 0; i < size; ++i)
    if (bytes[i] == '\0') return true;
  return false;
}

// Raises EFormatError, naming where the zero byte lies.
[[noreturn, gnu::cold]] void ThrowZeroByteInText(std::string_view text);

// Raises EFormatError for a text that holds a zero byte. The zero byte ends a text in the file: one
// inside the text would end it early and make the rest of the file unreadable, so every writer
// checks what it is about to write and refuses such a text before writing any of it.
inline void CheckStorableText(std::string_view text) {
  if (HoldsZeroByte(text)) ThrowZeroByteInText(text);
}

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

// size bytes from from to at. Texts are mostly a few words: up to 32 bytes go in two moves of a
// fixed size each, which may overlap, without a call.
inline void CopyBytes(std::uint8_t* at, const char* from, std::size_t size) {
  if (size >= 8 && size <= 16) {
    std::memcpy(at, from, 8);
    std::memcpy(at + size - 8, from + size - 8, 8);
  } else if (size > 16 && size <= 32) {
    std::memcpy(at, from, 16);
    std::memcpy(at + size - 16, from + size - 16, 16);
  } else {
    std::memcpy(at, from, size);
  }
}

// mod's record written at at, which has room for ParamsRecordSize(mod) bytes; returns the end. Its
// text must have passed CheckStorableText.
inline std::uint8_t* EncodeParamsRecord(std::uint8_t* at, const TUnitParamsView& mod) {
  StoreAt(at, mod.ModId);
  StoreAt(at + 4, mod.VarType);
  if (static_cast<std::uint32_t>(mod.VarType) < 3) {
    // The four value bytes of an integer or a real, chosen without a branch of their own.
    std::uint32_t integer, real;
    std::memcpy(&integer, &mod.IntValue, 4);
    std::memcpy(&real, &mod.RealValue, 4);
    StoreAt(at + 8, mod.VarType == kIntegerValue ? integer : real);
    StoreAt(at + 12, mod.Trailer);
    return at + 16;
  }
  if (mod.VarType == kTextValue) {
    const std::size_t size = mod.StringValue.size();
    CopyBytes(at + 8, mod.StringValue.data(), size);
    at[8 + size] = 0;
    StoreAt(at + 9 + size, mod.Trailer);
    return at + 13 + size;
  }
  StoreAt(at + 8, mod.Trailer);  // no value bytes
  return at + 12;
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
