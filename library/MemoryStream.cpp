/*
 * Keeps a byte buffer with a movable position that Read and Write copy at and advance, and moves
 * whole files in and out of it. LoadFromFile opens through the same opener the record reader uses,
 * reads everything into a separate vector and swaps it in only after the read succeeds. SaveToFile
 * hands the whole buffer to a save target and commits it.
 */
#include "MemoryStream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "Errors.h"
#include "RecordReader.h"
#include "SafeSave.h"

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  const std::size_t copied = std::min(count, Remaining());
  if (copied == 0) return 0;
  std::memcpy(buffer, bytes_.data() + position_, copied);
  position_ += copied;
  return copied;
}

void TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return;
  // The position may lie past max_size after a Seek, so it is clamped before subtracting; this
  // keeps position_ + count from wrapping below.
  if (count > bytes_.max_size() - std::min(position_, bytes_.max_size()))
    throw std::length_error("TMemoryStream: write beyond the largest possible buffer");
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  // Appending at the end grows the vector directly; otherwise resize value-initialises any gap
  // with zeros. With size 4, position 6 and count 2, the buffer grows to 8 and bytes 4 and 5 read
  // as zero.
  if (position_ == bytes_.size()) {
    bytes_.insert(bytes_.end(), bytes, bytes + count);
  } else {
    if (position_ + count > bytes_.size()) bytes_.resize(position_ + count);
    std::memcpy(bytes_.data() + position_, bytes, count);
  }
  position_ += count;
}

namespace {

// Reads to the end of the file, which may have grown since its size was taken.
bool ReadAll(int fd, std::size_t expected, std::vector<std::uint8_t>& bytes) {
  // One byte more than the size the file claims, so that the end is seen in one pass.
  bytes.resize(std::max<std::size_t>(expected + 1, 4096));
  std::size_t filled = 0;
  for (;;) {
    // A full buffer is doubled so that a file that grew keeps being read. The extra byte from the
    // initial size means a file of the expected size reaches the zero-byte read without this step.
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    // An interrupted read is retried, not treated as a failure.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return true;
}

}  // namespace

void TMemoryStream::LoadFromFile(const std::string& path) {
  std::uint64_t size = 0;
  const zvk_internal::TDescriptor file(zvk_internal::OpenForReading(path, size));
  std::vector<std::uint8_t> bytes;
  if (!ReadAll(file.Get(), static_cast<std::size_t>(size), bytes)) throw kestrin::EFOpenError(path);
  // Swapping only after ReadAll succeeded keeps the buffer, position and FileName unchanged when
  // the read fails.
  bytes_.swap(bytes);
  position_ = 0;
  FileName = path;
}

void TMemoryStream::SaveToFile(const std::string& path) const {
  zvk_internal::TSaveTarget target(path);
  target.Write(bytes_.data(), bytes_.size());
  target.Commit();
}
