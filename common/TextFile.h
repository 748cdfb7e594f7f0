// Text files read whole and cut into lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

// The whole file as bytes. Raises EFOpenError ("Cannot open file %s") when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// A block that one file after another is read into, for a reader of many files: the memory is
// mapped once, for the largest of them, and asked to be backed by large pages, so that reading a
// game's files does not cost a fresh small page for every 4 KiB of each of them.
class TReadBuffer {
 public:
  TReadBuffer() = default;
  ~TReadBuffer();
  TReadBuffer(const TReadBuffer&) = delete;
  TReadBuffer& operator=(const TReadBuffer&) = delete;

  char* data() { return bytes_; }
  std::size_t size() const { return size_; }
  // Keeps the first min(size(), size) bytes. Raises std::bad_alloc when the system has no room.
  void resize(std::size_t size);

 private:
  char* bytes_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// ReadWholeFile into buffer, replacing what it held; the view is valid until buffer next changes.
std::string_view ReadWholeFile(const std::string& path, TReadBuffer& buffer);

// Cuts text into lines. A line ends at CR LF, at a lone CR or at a lone LF; a NUL byte ends the
// text; a line break at the very end adds no empty line. The views point into text.
std::vector<std::string_view> SplitLines(std::string_view text);

// ReadWholeFile, then SplitLines, as owned strings.
std::vector<std::string> ReadLines(const std::string& path);

}  // namespace kestrin
