#include "ZvkWriter.h"

#include <climits>
#include <cstring>
#include <stdexcept>

#include "Errors.h"
#include "Format.h"
#include "RecordWriter.h"
#include "SafeSave.h"

// The bytes go out in blocks of a fixed size, so memory stays the same whatever the file's size.
// An entry is encoded straight into the block in one pass over its records, and stays there until
// all of it is: a text with a zero byte found on the way leaves nothing of its entry behind.
class TZvkWriter::TImpl {
 public:
  TImpl(const std::string& path, std::int32_t standardCount, std::int32_t customCount)
      : target_(path), standardCount_(standardCount), customCount_(customCount) {}

  void Put(const void* bytes, std::size_t size) {
    if (size > kBufferSize - used_) [[unlikely]] {
      Flush();
      if (size >= kBufferSize) {
        target_.Write(bytes, size);
        return;
      }
    }
    std::memcpy(buffer_.get() + used_, bytes, size);
    used_ += size;
  }
  void Flush() {
    if (used_ == 0) return;
    target_.Write(buffer_.get(), used_);
    used_ = 0;
  }

  // Writes the entry, followed by count when it is not null (the custom table's count after the
  // last standard entry). Returns the modification whose text holds a zero byte, having written
  // nothing of the entry, or null.
  const TUnitParamsView* WriteEntry(std::uint32_t standardId, std::uint32_t newId,
                                    std::span<const TUnitParamsView> mods,
                                    const std::int32_t* count) {
    std::uint8_t* entry = buffer_.get() + used_;
    std::uint8_t* at = entry;
    HasRoom(entry, at, zvk_internal::kMinEntrySize);  // a head always fits in a block
    zvk_internal::StoreAt(at, standardId);
    zvk_internal::StoreAt(at + 4, newId);
    zvk_internal::StoreAt(at + 8, static_cast<std::int32_t>(mods.size()));
    at += zvk_internal::kMinEntrySize;
    for (std::size_t i = 0; i < mods.size(); ++i) {
      const TUnitParamsView& mod = mods[i];
      if (static_cast<std::uint32_t>(mod.VarType) < 3) {
        // A record of a number, most of them: sixteen bytes, decided by one branch.
        if (!HasRoom(entry, at, 16)) return WriteLargeEntryRest(at, mods.subspan(i), count);
        at = zvk_internal::EncodeParamsRecord(at, mod);
        continue;
      }
      const bool text = mod.VarType == zvk_internal::kTextValue;
      const std::size_t size =
          zvk_internal::kMinParamsSize + (text ? mod.StringValue.size() + 1 : 0);
      if (!HasRoom(entry, at, size)) return WriteLargeEntryRest(at, mods.subspan(i), count);
      if (text && zvk_internal::HoldsZeroByte(mod.StringValue)) return &mod;
      at = zvk_internal::EncodeParamsRecord(at, mod);
    }
    if (count != nullptr) {
      if (!HasRoom(entry, at, 4)) return WriteLargeEntryRest(at, {}, count);
      zvk_internal::StoreAt(at, *count);
      at += 4;
    }
    used_ = static_cast<std::size_t>(at - buffer_.get());
    return nullptr;
  }

  // Writes through fn; a failure leaves part of a record behind, after which nothing more may be
  // written or committed.
  template <class Fn>
  void Writing(Fn fn) {
    try {
      fn();
    } catch (...) {
      failed_ = true;
      throw;
    }
  }

  zvk_internal::TSaveTarget target_;
  const std::int32_t standardCount_;
  const std::int32_t customCount_;
  std::int64_t added_ = 0;
  bool committed_ = false;
  bool failed_ = false;

 private:
  // Whether size more bytes fit after at, where the entry being encoded starts at entry. When
  // they do not fit, the blocks before the entry go out and the entry moves to the block's start;
  // false when even a whole block is too small.
  bool HasRoom(std::uint8_t*& entry, std::uint8_t*& at, std::size_t size) {
    if (size <= static_cast<std::size_t>(buffer_.get() + kBufferSize - at)) [[likely]]
      return true;
    const auto encoded = static_cast<std::size_t>(at - entry);
    if (encoded + size > kBufferSize) return false;
    used_ = static_cast<std::size_t>(entry - buffer_.get());
    Flush();
    std::memmove(buffer_.get(), entry, encoded);
    entry = buffer_.get();
    at = entry + encoded;
    return true;
  }

  // The rest of an entry larger than a block: its texts are checked before any of it goes out,
  // then it is written record by record after what is encoded up to at.
  const TUnitParamsView* WriteLargeEntryRest(std::uint8_t* at,
                                             std::span<const TUnitParamsView> mods,
                                             const std::int32_t* count) {
    for (const TUnitParamsView& mod : mods)
      if (mod.VarType == zvk_internal::kTextValue && zvk_internal::HoldsZeroByte(mod.StringValue))
        return &mod;
    used_ = static_cast<std::size_t>(at - buffer_.get());
    for (const TUnitParamsView& mod : mods) zvk_internal::WriteParamsRecord(*this, mod);
    if (count != nullptr) zvk_internal::WriteCount(*this, *count);
    return nullptr;
  }

  static constexpr std::size_t kBufferSize = 256 * 1024;
  std::unique_ptr<std::uint8_t[]> buffer_{new std::uint8_t[kBufferSize]};
  std::size_t used_ = 0;
};

namespace {

std::int32_t CheckedCount(std::int32_t count) {
  if (count < 0)
    throw std::invalid_argument("TZvkWriter: a table cannot hold fewer than 0 entries");
  return count;
}

}  // namespace

TZvkWriter::TZvkWriter(const std::string& path, std::int32_t standardCount,
                       std::int32_t customCount)
    : impl_(std::make_unique<TImpl>(path, CheckedCount(standardCount), CheckedCount(customCount))) {
  zvk_internal::WriteCount(*impl_, 1);
  zvk_internal::WriteCount(*impl_, standardCount);
  if (standardCount == 0) zvk_internal::WriteCount(*impl_, customCount);
}

TZvkWriter::~TZvkWriter() = default;

void TZvkWriter::AddEntry(std::uint32_t standardId, std::uint32_t newId,
                          std::span<const TUnitParamsView> mods) {
  TImpl& out = *impl_;
  if (out.failed_) throw std::logic_error("TZvkWriter: an earlier write failed");
  if (out.committed_ || out.added_ == std::int64_t{out.standardCount_} + out.customCount_)
    throw std::logic_error("TZvkWriter: more entries than announced");
  if (mods.size() > INT_MAX) throw std::length_error("too many modifications for a unit");
  const bool lastStandard = out.added_ + 1 == out.standardCount_;
  const TUnitParamsView* refused = nullptr;
  out.Writing([&] {
    refused = out.WriteEntry(standardId, newId, mods, lastStandard ? &out.customCount_ : nullptr);
  });
  // Nothing of the entry was written: the writer may go on with other entries.
  if (refused != nullptr) zvk_internal::ThrowZeroByteInText(refused->StringValue);
  ++out.added_;
}

void TZvkWriter::Commit() {
  TImpl& out = *impl_;
  const std::int64_t announced = std::int64_t{out.standardCount_} + out.customCount_;
  if (out.failed_) throw std::logic_error("TZvkWriter: an earlier write failed");
  if (out.committed_) throw std::logic_error("TZvkWriter: committed twice");
  if (out.added_ != announced)
    throw std::logic_error(
        kestrin::Format("TZvkWriter: %d of %d entries added", out.added_, announced));
  out.Writing([&] {
    out.Flush();
    out.target_.Commit();
  });
  out.committed_ = true;
}

void zvk_internal::ThrowZeroByteInText(std::string_view text) {
  throw kestrin::EFormatError(kestrin::Format(
      "A text value holds a zero byte at position %d and cannot be stored", text.find('\0')));
}
