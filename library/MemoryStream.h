// TMemoryStream: a byte buffer with a position, as the record methods of Zvk read and write it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#ifndef ZVK_API
#define ZVK_API __attribute__((visibility("default")))
#endif

class ZVK_API TMemoryStream {
 public:
  // Copies at most count bytes from the position, fewer when the buffer ends first, advances past
  // them and returns how many were copied. Never fails.
  std::size_t Read(void* buffer, std::size_t count);
  // Writes count bytes at the position, growing the buffer as needed (a gap left by a position
  // past the end reads as zero bytes), and advances past them.
  void Write(const void* buffer, std::size_t count);

  // Replaces the buffer with the whole file at path and moves to its start. Raises EFOpenError
  // ("Cannot open file %s") when the file cannot be opened or read; then nothing has changed.
  void LoadFromFile(const std::string& path);
  // Writes the whole buffer to path, created or replaced as TZvkWriter (ZvkWriter.h) treats a
  // path: a regular file is replaced only by a complete new one, made beside it, and keeps its
  // permissions and hard links; a pipe or character device is written in place. A failure leaves
  // any previous file at path as it was. Raises EFCreateError ("Cannot create file %s") or
  // EWriteError naming the file.
  void SaveToFile(const std::string& path) const;

  std::size_t Size() const { return bytes_.size(); }
  std::size_t Position() const { return position_; }
  std::size_t Remaining() const {
    return position_ < bytes_.size() ? bytes_.size() - position_ : 0;
  }
  // Any position is allowed; reads past the end copy nothing.
  void Seek(std::size_t position) { position_ = position; }
  const std::uint8_t* Memory() const { return bytes_.data(); }
  void Reserve(std::size_t capacity) { bytes_.reserve(capacity); }
  void Clear() {
    bytes_.clear();
    position_ = 0;
  }

  // Where the bytes came from (set by LoadFromFile); errors about the data name it.
  std::string FileName;

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
};
