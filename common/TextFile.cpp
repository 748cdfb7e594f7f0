#include "TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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
bool ReadAll(int fd, std::size_t expected, std::string& out) {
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
    if (full) out.append(spill, static_cast<std::size_t>(got));
    used += static_cast<std::size_t>(got);
  }
  out.resize(used);
  return true;
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  // Non-blocking, so that naming a pipe cannot hang the program before it is refused below.
  FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  // Only regular files are loaded: a folder opens for reading on POSIX systems, and a device or
  // pipe may never end.
  if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
    throw EFOpenError(path);
  std::string bytes;
  if (!ReadAll(file.get(), static_cast<std::size_t>(info.st_size), bytes)) throw EFOpenError(path);
  return bytes;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);

  // One slot per break at most: growing the list by doubling costs more than the count.
  std::vector<std::string_view> lines;
  lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n') +
                                         std::count(text.begin(), text.end(), '\r')) +
                1);
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::vector<std::string> ReadLines(const std::string& path) {
  const std::string bytes = ReadWholeFile(path);
  const std::vector<std::string_view> views = SplitLines(bytes);
  return {views.begin(), views.end()};
}

}  // namespace kestrin
