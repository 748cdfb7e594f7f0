/*
 * Implements TZvkWriter as a thin layer over a TSaveTarget. The constructor writes the header,
 * each AddEntry writes one entry record through a 256 KiB buffer, and Commit flushes that buffer
 * and commits the target. TImpl holds the counts and the flags that turn calls made after a
 * failure, after a commit, or beyond the announced count into std::logic_error instead of writes.
 */
#include "ZvkWriter.h"

#include <climits>
#include <cstring>
#include <stdexcept>

#include "Errors.h"
#include "Format.h"
#include "RecordWriter.h"
#include "SafeSave.h"

// The bytes go out in blocks of a fixed size, so memory stays the same whatever the file's size.
class TZvkWriter::TImpl {
 public:
  TImpl(const std::string& path, std::int32_t standardCount, std::int32_t customCount)
      : target_(path), standardCount_(standardCount), customCount_(customCount) {}

  // Bytes that fit go into the buffer. Otherwise the buffer is flushed first, so byte order is
  // kept. A piece at least as large as the whole buffer then goes straight to the target. For
  // example, with 200 KiB used, a 100 KiB piece does not fit in the 56 KiB left, so the buffer is
  // flushed and the piece is buffered.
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
  // The custom count follows the last standard entry. With an empty standard table it goes right
  // after the header; otherwise AddEntry writes it.
  if (standardCount == 0) zvk_internal::WriteCount(*impl_, customCount);
}

TZvkWriter::~TZvkWriter() = default;

void TZvkWriter::AddEntry(std::uint32_t standardId, std::uint32_t newId,
                          std::span<const TUnitParamsView> mods) {
  TImpl& out = *impl_;
  if (out.failed_) throw std::logic_error("TZvkWriter: an earlier write failed");
  // The sum is taken in 64 bits, so two counts near INT_MAX cannot overflow.
  if (out.committed_ || out.added_ == std::int64_t{out.standardCount_} + out.customCount_)
    throw std::logic_error("TZvkWriter: more entries than announced");
  if (mods.size() > INT_MAX) throw std::length_error("too many modifications for a unit");
  // Texts are checked before Writing starts, so a refused text leaves no partial record and does
  // not set failed_.
  for (const TUnitParamsView& mod : mods) zvk_internal::CheckStorableTexts(mod);
  out.Writing([&] {
    zvk_internal::WriteEntryHead(out, standardId, newId, static_cast<std::int32_t>(mods.size()));
    for (const TUnitParamsView& mod : mods) zvk_internal::WriteParamsRecord(out, mod);
    // added_ is not yet incremented, so this test is true for the entry that completes the
    // standard table.
    if (out.added_ + 1 == out.standardCount_) zvk_internal::WriteCount(out, out.customCount_);
  });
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

void zvk_internal::CheckStorableText(std::string_view text) {
  if (const auto zero = text.find('\0'); zero != std::string_view::npos)
    throw kestrin::EFormatError(kestrin::Format(
        "A text value holds a zero byte at position %d and cannot be stored", zero));
}
