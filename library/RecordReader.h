// The one reader of unit data file records, used by the streaming reader, by loading into a
// TZvkFile and by the record methods. Every bounds check of reading lives here, so data that ends
// too early always gets the same error, naming the file and the offset of the item that does not
// fit.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "ZvkRecords.h"

namespace zvk_internal {

enum : std::int32_t { kIntegerValue = 0, kRealValue = 1, kUnsignedRealValue = 2, kTextValue = 3 };

// The smallest records: an entry without modifications, a modification without value bytes.
constexpr std::size_t kMinEntrySize = 12;
constexpr std::size_t kMinParamsSize = 12;

// A file read in blocks into one buffer that a cursor reads from. The size is taken when the file
// is opened: bytes appended later are not read, and a file that turns out shorter ends there.
class TFileBlocks {
 public:
  // Takes fd, which must be open for reading a regular file of size bytes; name is for errors.
  TFileBlocks(int fd, std::uint64_t size, std::size_t blockSize, const std::string& name);
  ~TFileBlocks();
  TFileBlocks(const TFileBlocks&) = delete;
  TFileBlocks& operator=(const TFileBlocks&) = delete;

  // Moves the kept bytes at from to the buffer's start and reads after them until at least wanted
  // bytes are there or the file ends; a buffer too small for wanted grows. Returns the bytes now
  // in the buffer. Raises EFOpenError when reading fails.
  std::size_t Refill(const std::uint8_t* from, std::size_t kept, std::size_t wanted);
  const std::uint8_t* Data() const { return buffer_.get(); }
  // The size of the data: the file's size, or less once the file has been found to end earlier.
  std::uint64_t Size() const { return size_; }

 private:
  int fd_;
  std::uint64_t size_;
  std::uint64_t read_ = 0;
  std::size_t capacity_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  const std::string& name_;
};

// A read position over the data, which lies either whole in memory or in a file read in blocks.
// The checks are a comparison each; the error, with its message, is built out of line and only
// when it is raised. A view the cursor hands out stays valid until its next read, except where a
// read is asked to keep it (ReadKeeping).
class TRecordCursor {
 public:
  // Over size bytes at data; offsets count from base.
  TRecordCursor(const std::uint8_t* data, std::size_t size, std::uint64_t base,
                const std::string& name)
      : window_(data),
        at_(data),
        end_(data + size),
        windowOffset_(base),
        total_(base + size),
        name_(&name) {}
  // Over a file; offsets count from its start.
  explicit TRecordCursor(TFileBlocks& blocks, const std::string& name)
      : window_(blocks.Data()),
        at_(window_),
        end_(window_),
        total_(blocks.Size()),
        blocks_(&blocks),
        name_(&name) {}

  // The offset of the next byte, and the bytes from there to the end of the data.
  std::uint64_t Offset() const { return windowOffset_ + static_cast<std::size_t>(at_ - window_); }
  std::uint64_t Remaining() const { return total_ - Offset(); }

  // The next sizeof(T) bytes as a T, as they lie in the file (little-endian).
  template <class T>
  requires std::is_trivially_copyable_v<T> T Read(const char* what) {
    if (static_cast<std::size_t>(end_ - at_) < sizeof(T)) [[unlikely]]
      MakeAvailable(sizeof(T), Offset(), what);
    return Take<T>();
  }
  // Read that keeps the bytes from offset keep (at or before the position) in memory, so that a
  // view of them made afterwards by View is valid.
  template <class T>
  requires std::is_trivially_copyable_v<T> T ReadKeeping(std::uint64_t keep, const char* what) {
    if (static_cast<std::size_t>(end_ - at_) < sizeof(T)) [[unlikely]]
      MakeAvailable(sizeof(T), keep, what);
    return Take<T>();
  }

  // Moves past the bytes up to the next zero byte, however far it is, and past the zero byte;
  // returns their number.
  std::size_t SkipZeroTerminated(const char* what) {
    if (at_ != end_) {
      if (const void* zero = std::memchr(at_, 0, static_cast<std::size_t>(end_ - at_))) [[likely]] {
        const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - at_);
        at_ += length + 1;
        return length;
      }
    }
    return SkipZeroTerminatedAcrossBlocks(what);
  }
  // The bytes up to the next zero byte, however far it is; the zero byte is consumed too.
  std::string_view ReadZeroTerminated(const char* what) {
    const std::uint64_t start = Offset();
    const std::size_t length = SkipZeroTerminated(what);
    return View(start, length);
  }
  // length bytes from offset, which the cursor still holds.
  std::string_view View(std::uint64_t offset, std::size_t length) const {
    return {reinterpret_cast<const char*>(window_ + (offset - windowOffset_)), length};
  }

  // Reads a whole modification record when the window holds it, without the checks of each
  // field; false, having read nothing, when it may not (near the end of the window or the data),
  // which leaves the record to the reads that check each field.
  bool TryReadParams(TUnitParamsView& record) {
    if (end_ - at_ < 16) return false;
    std::memcpy(&record.ModId, at_, 4);
    std::memcpy(&record.VarType, at_ + 4, 4);
    // The codes with a value of four bytes (0 to 2, most records) in one way without a branch of
    // their own: the bytes go into both value fields, and only the one of the code means anything.
    if (static_cast<std::uint32_t>(record.VarType) < 3) {
      std::memcpy(&record.IntValue, at_ + 8, 4);
      std::memcpy(&record.RealValue, at_ + 8, 4);
      std::memcpy(&record.Trailer, at_ + 12, 4);
      at_ += 16;
      return true;
    }
    if (record.VarType == kTextValue) {
      const std::uint8_t* text = at_ + 8;
      const std::uint8_t* zero = FindZero(text, end_);
      if (zero == nullptr || end_ - zero < 5) return false;
      record.StringValue = {reinterpret_cast<const char*>(text),
                            static_cast<std::size_t>(zero - text)};
      std::memcpy(&record.Trailer, zero + 1, 4);
      at_ = zero + 5;
      return true;
    }
    std::memcpy(&record.Trailer, at_ + 8, 4);  // no value bytes
    at_ += 12;
    return true;
  }

  // Moves past as many of count modification records as lie whole in the window, without the
  // checks of each field and with the position in a register throughout; returns how many. The
  // record at the window's end is left to ReadParamsRecord, which checks each read.
  std::int32_t SkipParams(std::int32_t count) {
    const std::uint8_t* at = at_;
    std::int32_t skipped = 0;
    while (skipped < count && end_ - at >= 16) {
      std::uint32_t code;
      std::memcpy(&code, at + 4, 4);
      if (code < 3) {
        at += 16;
      } else if (code == kTextValue) {
        const std::uint8_t* zero = FindZero(at + 8, end_);
        if (zero == nullptr || end_ - zero < 5) break;
        at = zero + 5;
      } else {
        at += 12;
      }
      ++skipped;
    }
    at_ = at;
    return skipped;
  }

  // Raises the end-of-data error unless count records of at least minSize bytes each fit into
  // what remains, so that a hostile count is refused before anything is allocated for it. A count
  // of zero or below means no records and always fits.
  void CheckRecordsFit(std::int32_t count, std::size_t minSize, const char* what) const {
    // 64-bit arithmetic: 2^31 - 1 records of a few bytes each cannot overflow it.
    if (count > 0 && static_cast<std::uint64_t>(count) * minSize > Remaining()) [[unlikely]]
      ThrowTooMany(*name_, Offset(), Remaining(), count, minSize, what);
  }

 private:
  // The first zero byte from at on, or null when there is none before end. Texts are mostly a
  // few words, so their first bytes are searched eight at a time in place; a longer text goes to
  // memchr.
  static const std::uint8_t* FindZero(const std::uint8_t* at, const std::uint8_t* end) {
    for (int word = 0; word < 4 && end - at >= 8; ++word, at += 8) {
      std::uint64_t bytes;
      std::memcpy(&bytes, at, 8);
      // The lowest set bit marks the first zero byte; higher ones can be false alarms.
      const std::uint64_t found = (bytes - 0x0101010101010101u) & ~bytes & 0x8080808080808080u;
      if (found != 0) return at + (std::countr_zero(found) >> 3);
    }
    if (at == end) return nullptr;
    return static_cast<const std::uint8_t*>(std::memchr(at, 0, static_cast<std::size_t>(end - at)));
  }

  template <class T>
  T Take() {
    T value;
    std::memcpy(&value, at_, sizeof value);
    at_ += sizeof value;
    return value;
  }

  // Makes size bytes from the position available, keeping those from offset keep, or raises the
  // end-of-data error for what.
  [[gnu::noinline]] void MakeAvailable(std::size_t size, std::uint64_t keep, const char* what);
  [[gnu::noinline]] std::size_t SkipZeroTerminatedAcrossBlocks(const char* what);
  // Reads more of the file into the window, keeping the bytes from offset keep; false when the
  // data holds no more.
  bool ReadMore(std::size_t wanted, std::uint64_t keep);

  [[noreturn, gnu::cold]] static void ThrowShort(const std::string& name, std::uint64_t offset,
                                                 std::uint64_t remaining, std::size_t needed,
                                                 const char* what);
  [[noreturn, gnu::cold]] static void ThrowUnterminated(const std::string& name,
                                                        std::uint64_t offset, const char* what);
  [[noreturn, gnu::cold]] static void ThrowTooMany(const std::string& name, std::uint64_t offset,
                                                   std::uint64_t remaining, std::int32_t count,
                                                   std::size_t minSize, const char* what);

  const std::uint8_t* window_;  // the bytes held; window_ lies at offset windowOffset_
  const std::uint8_t* at_;
  const std::uint8_t* end_;
  std::uint64_t windowOffset_ = 0;
  std::uint64_t total_;  // the offset of the end of the data
  TFileBlocks* blocks_ = nullptr;
  const std::string* name_;
};

// ---- the records ----

// One modification record; the text, if any, points into the cursor's bytes.
inline void ReadParamsRecord(TRecordCursor& cursor, TUnitParamsView& record) {
  if (cursor.TryReadParams(record)) [[likely]]
    return;
  record.ModId = cursor.Read<std::uint32_t>("a modification's id");
  record.VarType = cursor.Read<std::int32_t>("a modification's type code");
  switch (record.VarType) {
    case kIntegerValue:
      record.IntValue = cursor.Read<std::int32_t>("an integer value");
      break;
    case kRealValue:
    case kUnsignedRealValue:
      record.RealValue = cursor.Read<float>("a real value");
      break;
    case kTextValue: {
      const std::uint64_t start = cursor.Offset();
      const std::size_t length = cursor.SkipZeroTerminated("a text value");
      record.Trailer = cursor.ReadKeeping<std::uint32_t>(start, "a modification's trailer");
      record.StringValue = cursor.View(start, length);
      return;
    }
    default:  // no value bytes: the trailer follows the type code
      break;
  }
  record.Trailer = cursor.Read<std::uint32_t>("a modification's trailer");
}

// One unit entry record with its modifications, handed to visitor (see TZvkVisitor).
template <class Visitor>
void ReadEntryRecord(TRecordCursor& cursor, bool custom, Visitor& visitor) {
  TUnitEntryView entry;
  entry.StandardId = cursor.Read<std::uint32_t>("a unit's standard id");
  entry.NewId = cursor.Read<std::uint32_t>("a unit's new id");
  entry.ModCount = cursor.Read<std::int32_t>("a unit's modification count");
  entry.IsCustom = custom;
  cursor.CheckRecordsFit(entry.ModCount, kMinParamsSize, "modifications");
  if (visitor.Entry(entry)) {
    for (std::int32_t i = 0; i < entry.ModCount; ++i) {
      TUnitParamsView mod;
      ReadParamsRecord(cursor, mod);
      visitor.Modification(mod);
    }
  } else {
    for (std::int32_t left = entry.ModCount; left > 0;) {
      left -= cursor.SkipParams(left);
      if (left == 0) break;
      TUnitParamsView edge;  // at the window's end: read with every check, refilling it
      ReadParamsRecord(cursor, edge);
      --left;
    }
  }
  visitor.EntryEnd();
}

// A whole file: the version, both tables with their counts.
template <class Visitor>
void ReadFileRecords(TRecordCursor& cursor, Visitor& visitor) {
  const auto version = cursor.Read<std::int32_t>("the version");
  const auto standardCount = cursor.Read<std::int32_t>("the standard-table count");
  cursor.CheckRecordsFit(standardCount, kMinEntrySize, "unit entries");
  visitor.Header(version, standardCount);
  for (std::int32_t i = 0; i < standardCount; ++i) ReadEntryRecord(cursor, false, visitor);
  const auto customCount = cursor.Read<std::int32_t>("the custom-table count");
  // Every custom entry is read, whatever the count: skipping large tables would lose every custom
  // unit of such a file on its next save.
  cursor.CheckRecordsFit(customCount, kMinEntrySize, "custom unit entries");
  visitor.CustomTable(customCount);
  for (std::int32_t i = 0; i < customCount; ++i) ReadEntryRecord(cursor, true, visitor);
}

// Opens path for ReadZvk and LoadFile: a regular file only, since a pipe would hang the caller
// and a device such as /dev/zero would never end. Raises EFOpenError; returns the descriptor and
// sets size.
int OpenForReading(const std::string& path, std::uint64_t& size);

// Closes a descriptor on every way out of a scope.
class TDescriptor {
 public:
  explicit TDescriptor(int fd) : fd_(fd) {}
  ~TDescriptor();
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace zvk_internal
