#include "TextFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "Errors.h"

namespace kestrin {

namespace {

// Closes the descriptor on every way out, including the error paths.
class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads until the end of the file. The size from fstat is only a hint: a file that grows or
// shrinks while it is read still comes back whole and without garbage.
template <class Buffer>
bool ReadAll(int fd, std::size_t expected, Buffer& out) {
  out.resize(expected);
  std::size_t used = 0;
  char spill[16384];
  for (;;) {
    const bool full = used == out.size();
    // Once the expected bytes are in, probe for more through a small buffer rather than
    // doubling a large one only to learn that the file has ended.
    char* target = full ? spill : out.data() + used;
    const std::size_t room = full ? sizeof spill : out.size() - used;
    const ssize_t got = ::read(fd, target, room);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (full) {
      out.resize(used + static_cast<std::size_t>(got));
      std::memcpy(out.data() + used, spill, static_cast<std::size_t>(got));
    }
    used += static_cast<std::size_t>(got);
  }
  out.resize(used);
  return true;
}

template <class Buffer>
void ReadWholeFileInto(const std::string& path, Buffer& bytes) {
  // Non-blocking, so that naming a pipe cannot hang the program before it is refused below.
  FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  // Only regular files are loaded: a folder opens for reading on POSIX systems, and a device or
  // pipe may never end.
  if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
    throw EFOpenError(path);
  if (!ReadAll(file.get(), static_cast<std::size_t>(info.st_size), bytes)) throw EFOpenError(path);
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  std::string bytes;
  ReadWholeFileInto(path, bytes);
  return bytes;
}

TReadBuffer::~TReadBuffer() {
  if (bytes_) ::munmap(bytes_, capacity_);
}

void TReadBuffer::resize(std::size_t size) {
  if (size > capacity_) {
    const std::size_t capacity = std::max(size, capacity_ + capacity_ / 2);
    void* bytes =
        ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (bytes == MAP_FAILED) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
    ::madvise(bytes, capacity, MADV_HUGEPAGE);  // only advice: the buffer works the same without
#endif
    if (size_ != 0) std::memcpy(bytes, bytes_, size_);
    if (bytes_) ::munmap(bytes_, capacity_);
    bytes_ = static_cast<char*>(bytes);
    capacity_ = capacity;
  }
  size_ = size;
}

std::string_view ReadWholeFile(const std::string& path, TReadBuffer& buffer) {
  buffer.resize(0);
  ReadWholeFileInto(path, buffer);
  // An empty file leaves a buffer that never held anything without memory; its text is still
  // somewhere, since the cutters hand its address to memchr.
  if (buffer.size() == 0) return std::string_view("", 0);
  return {buffer.data(), buffer.size()};
}

namespace {

// Cuts text at each LF, found by memchr, dropping the CR of a CR LF. Gives false when text holds
// a CR that no LF follows: such a lone CR ends a line too, which this cut would miss.
bool SplitAtLineFeeds(std::string_view text, std::size_t returns,
                      std::vector<std::string_view>& lines) {
  std::size_t start = 0;
  std::size_t pairedReturns = 0;
  while (const void* found = std::memchr(text.data() + start, '\n', text.size() - start)) {
    std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    const std::size_t next = end + 1;
    if (end > start && text[end - 1] == '\r') {
      --end;
      ++pairedReturns;
    }
    lines.emplace_back(text.data() + start, end - start);
    start = next;
  }
  if (start < text.size()) lines.emplace_back(text.data() + start, text.size() - start);
  return pairedReturns == returns;
}

void SplitAtEveryBreak(std::string_view text, std::vector<std::string_view>& lines) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    lines.emplace_back(text.data() + start, i - start);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.data() + start, text.size() - start);
}

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view text) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);

  const auto lineFeeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  const auto returns = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r'));
  // One slot per break at most: growing the list by doubling costs more than the count.
  std::vector<std::string_view> lines;
  lines.reserve(lineFeeds + returns + 1);
  // Files end their lines with LF or CR LF almost always; the cut at LFs alone is much faster
  // than looking at every character, and a lone CR sends the text through the full cut.
  if (!SplitAtLineFeeds(text, returns, lines)) {
    lines.clear();
    SplitAtEveryBreak(text, lines);
  }
  return lines;
}

std::vector<std::string> ReadLines(const std::string& path) {
  const std::string bytes = ReadWholeFile(path);
  const std::vector<std::string_view> views = SplitLines(bytes);
  return {views.begin(), views.end()};
}

}  // namespace kestrin
