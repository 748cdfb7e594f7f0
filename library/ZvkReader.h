// The streaming reader of unit data files: checks a file and hands each of its records to a
// visitor, in file order and in one pass, without building anything. TZvkFile::LoadFile builds
// its tree through this same reader, so both accept and refuse exactly the same bytes, with the
// same messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "ZvkRecords.h"

#ifndef ZVK_API
#define ZVK_API __attribute__((visibility("default")))
#endif

// Receives the records of a file in the order they lie in it:
//   Header, then for each entry of the standard table Entry, its Modifications and EntryEnd;
//   CustomTable, then the entries of the custom table alike.
// Every count has been checked against the bytes that remain before the call that reports it, so
// a visitor may reserve room from it. Entry returns whether the visitor wants that entry's
// modifications: those it declines are still read and checked, but not handed out, which costs
// less. The views, and the text they point to, are valid only during the call. An exception
// thrown by a visitor ends the reading and passes to the caller. The defaults do nothing (Entry
// asks for the modifications), so a plain TZvkVisitor only checks the file.
class ZVK_API TZvkVisitor {
 public:
  virtual ~TZvkVisitor();

  virtual void Header(std::int32_t version, std::int32_t standardCount);
  virtual void CustomTable(std::int32_t customCount);
  virtual bool Entry(const TUnitEntryView& entry);
  virtual void Modification(const TUnitParamsView& mod);
  virtual void EntryEnd();
};

// Bytes read from a file at a time. A text longer than this is gathered in a buffer of its own
// size, so memory grows with the longest text of a file, never with the file itself.
constexpr std::size_t kZvkBlockSize = 256 * 1024;

// Reads the file at path in blocks and hands its records to visitor. Returns the offset after the
// last record; whatever follows it is ignored. Raises EFOpenError ("Cannot open file %s") when
// path is not a regular file that can be read, and EFormatError ("Unexpected end of data at
// offset N in PATH: ...") when the data ends before a record it announces; the visitor may have
// seen records by then.
ZVK_API std::uint64_t ReadZvk(const std::string& path, TZvkVisitor& visitor,
                              std::size_t blockSize = kZvkBlockSize);

// The same for bytes already in memory; errors name name ("memory" when it is empty) and offsets
// count from the first byte of bytes.
ZVK_API std::uint64_t ReadZvk(std::span<const std::uint8_t> bytes, const std::string& name,
                              TZvkVisitor& visitor);
