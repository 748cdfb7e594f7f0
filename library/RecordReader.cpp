/*
 * Supplies record data either from memory or from a file read in blocks, and raises the errors for
 * data that ends too soon. TFileBlocks owns a buffer filled from a descriptor. TRecordCursor walks
 * a window over that buffer and asks Refill for more whenever a record reaches past the window,
 * keeping every byte from a given offset on. Short, unterminated or over-counted data raises
 * EFormatError naming the offset and the file, or "memory" when there is no name. OpenForReading
 * admits only regular files and reports their size.
 */
#include "RecordReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "Errors.h"
#include "Format.h"

namespace zvk_internal {

// ---- the file in blocks ----

TFileBlocks::TFileBlocks(int fd, std::uint64_t size, std::size_t blockSize, const std::string& name)
    : fd_(fd),
      size_(size),
      // No more than the file needs: a small file costs a small buffer.
      capacity_(static_cast<std::size_t>(
          std::min<std::uint64_t>(std::max<std::size_t>(blockSize, 1), size))),
      buffer_(capacity_ ? new std::uint8_t[capacity_] : nullptr),
      name_(name) {}

TFileBlocks::~TFileBlocks() = default;

// Moves the kept bytes at from to the buffer start, in a grown buffer when wanted exceeds
// capacity. It then reads until wanted bytes are held or the file ends, and returns how many are
// held. For example, capacity 8, kept 3, wanted 20, size_ 100 and read_ 50 give most 53 and a new
// capacity of max(20, min(16, 53)) = 20.
std::size_t TFileBlocks::Refill(const std::uint8_t* from, std::size_t kept, std::size_t wanted) {
  if (wanted > capacity_) {
    // Doubling keeps a long text from being moved once per block; never beyond what the file can
    // still hold from the kept bytes on.
    const std::uint64_t most = size_ - read_ + kept;
    const std::size_t capacity = std::max(wanted, static_cast<std::size_t>(std::min<std::uint64_t>(
                                                      2 * std::uint64_t{capacity_}, most)));
    std::unique_ptr<std::uint8_t[]> grown(new std::uint8_t[capacity]);
    if (kept) std::memcpy(grown.get(), from, kept);
    buffer_ = std::move(grown);
    capacity_ = capacity;
  } else if (kept && from != buffer_.get()) {
    // The kept bytes already lie inside the buffer, so the regions may overlap and memmove is
    // required.
    std::memmove(buffer_.get(), from, kept);
  }
  std::size_t have = kept;
  while (have < wanted && read_ < size_) {
    // The room is bounded both by the buffer space left and by the bytes the file still has.
    const auto room =
        static_cast<std::size_t>(std::min<std::uint64_t>(capacity_ - have, size_ - read_));
    const ssize_t got = ::read(fd_, buffer_.get() + have, room);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw kestrin::EFOpenError(name_);
    if (got == 0) {
      // Shrinking size_ to what was read stops later refills from reading again and makes Size()
      // report the cut length.
      size_ = read_;  // the file was cut while it was read
      break;
    }
    have += static_cast<std::size_t>(got);
    read_ += static_cast<std::uint64_t>(got);
  }
  return have;
}

// ---- the cursor ----

bool TRecordCursor::ReadMore(std::size_t wanted, std::uint64_t keep) {
  if (blocks_ == nullptr) return false;  // bytes in memory: the window is all the data
  // keep must lie inside the current window. before counts the bytes from keep up to the cursor,
  // which stay in front of the cursor after the refill.
  const std::uint8_t* from = window_ + (keep - windowOffset_);
  const auto before = static_cast<std::size_t>(at_ - from);
  const std::size_t have =
      blocks_->Refill(from, static_cast<std::size_t>(end_ - from), before + wanted);
  window_ = blocks_->Data();
  windowOffset_ = keep;
  at_ = window_ + before;
  end_ = window_ + have;
  total_ = blocks_->Size();
  // Success means at least wanted bytes now follow the cursor.
  return have - before >= wanted;
}

void TRecordCursor::MakeAvailable(std::size_t size, std::uint64_t keep, const char* what) {
  // When Remaining() is already short, this raises without calling ReadMore. For bytes in memory
  // ReadMore always fails, so any shortfall raises.
  if (Remaining() < size || !ReadMore(size, keep))
    ThrowShort(*name_, Offset(), Remaining(), size, what);
}

std::size_t TRecordCursor::SkipZeroTerminatedAcrossBlocks(const char* what) {
  const std::uint64_t start = Offset();
  // scanned counts the bytes already known to be non-zero. Each pass searches only the newly read
  // bytes, and the string start stays kept across refills.
  auto scanned = static_cast<std::size_t>(end_ - at_);  // none of them is zero
  for (;;) {
    if (Remaining() <= scanned || !ReadMore(scanned + 1, start))
      ThrowUnterminated(*name_, start, what);
    const std::uint8_t* from = at_ + scanned;
    if (const void* zero = std::memchr(from, 0, static_cast<std::size_t>(end_ - from))) {
      // The length excludes the zero byte, and the cursor moves past the terminator.
      const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - at_);
      at_ += length + 1;
      return length;
    }
    scanned = static_cast<std::size_t>(end_ - at_);
  }
}

namespace {

// "Unexpected end of data at offset <offset> in <file>: <detail>".
[[noreturn]] void ThrowEndOfData(const std::string& name, std::uint64_t offset,
                                 const std::string& detail) {
  throw kestrin::EFormatError(kestrin::Format("Unexpected end of data at offset %d in %s: %s",
                                              offset, name.empty() ? std::string("memory") : name,
                                              detail));
}

}  // namespace

void TRecordCursor::ThrowShort(const std::string& name, std::uint64_t offset,
                               std::uint64_t remaining, std::size_t needed, const char* what) {
  ThrowEndOfData(name, offset,
                 kestrin::Format("%s needs %d bytes; %d remain", what, needed, remaining));
}

void TRecordCursor::ThrowUnterminated(const std::string& name, std::uint64_t offset,
                                      const char* what) {
  ThrowEndOfData(name, offset, std::string(what) + " has no terminating zero byte before the end");
}

void TRecordCursor::ThrowTooMany(const std::string& name, std::uint64_t offset,
                                 std::uint64_t remaining, std::int32_t count, std::size_t minSize,
                                 const char* what) {
  // The count is widened to 64 bits before multiplying so that the byte figure in the message
  // cannot overflow.
  ThrowEndOfData(
      name, offset,
      kestrin::Format("the count of %s is %d, which needs at least %d bytes; %d remain", what,
                      count, static_cast<std::uint64_t>(count) * minSize, remaining));
}

// ---- opening ----

TDescriptor::~TDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

int OpenForReading(const std::string& path, std::uint64_t& size) {
  // Non-blocking, so that opening a pipe without a writer does not wait for one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat info {};
  // Anything that is not a regular file, such as a pipe or a directory, is refused with the same
  // EFOpenError as a failed open. The descriptor is closed first.
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (fd >= 0) ::close(fd);
    throw kestrin::EFOpenError(path);
  }
  size = static_cast<std::uint64_t>(info.st_size);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return fd;
}

}  // namespace zvk_internal
