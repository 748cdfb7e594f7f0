#include "MemoryStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "Errors.h"
#include "Format.h"

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  const std::size_t copied = std::min(count, Remaining());
  if (copied == 0) return 0;
  std::memcpy(buffer, bytes_.data() + position_, copied);
  position_ += copied;
  return copied;
}

void TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return;
  if (count > bytes_.max_size() - std::min(position_, bytes_.max_size()))
    throw std::length_error("TMemoryStream: write beyond the largest possible buffer");
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  if (position_ == bytes_.size()) {
    bytes_.insert(bytes_.end(), bytes, bytes + count);
  } else {
    if (position_ + count > bytes_.size()) bytes_.resize(position_ + count);
    std::memcpy(bytes_.data() + position_, bytes, count);
  }
  position_ += count;
}

namespace {

// Closes a descriptor on every way out of a scope.
class TFileHandle {
 public:
  explicit TFileHandle(int fd) : fd_(fd) {}
  ~TFileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;

  int Get() const { return fd_; }
  // Closes now, so that an error of the close itself (a delayed write error) can be seen.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool IsRegularFile(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

bool ReadAll(int fd, std::vector<std::uint8_t>& bytes) {
  struct stat info {};
  std::size_t expected = 0;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    expected = static_cast<std::size_t>(info.st_size);
  // One byte more than the size the file claims, so that the end is seen in one pass.
  bytes.resize(std::max<std::size_t>(expected + 1, 4096));
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return true;
}

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t put = ::write(fd, bytes, std::min<std::size_t>(count, std::size_t{1} << 30));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = EIO;
      return false;
    }
    bytes += put;
    count -= static_cast<std::size_t>(put);
  }
  return true;
}

// The file that saving must replace: a symbolic link is followed, so the link stays a link.
std::string ReplacedFile(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_symlink(path, error)) return path;
  const auto target = std::filesystem::canonical(path, error);
  return error ? path : target.string();
}

// A name beside target that no other file has yet, hidden from ordinary listings.
std::string TemporaryName(const std::string& target, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  std::filesystem::path path(target);
  path.replace_filename(kestrin::Format(".%s.%d-%d-%d-%d.tmp", path.filename().string(), ::getpid(),
                                        counter++, ticks % 1000000007, attempt));
  return path.string();
}

// A new file beside the one it will replace, removed again unless Keep is called once it has
// been renamed into place. It is created with the usual permissions of a new file (the umask
// applies).
class TTemporaryFile {
 public:
  explicit TTemporaryFile(const std::string& target) {
    for (unsigned attempt = 0; attempt < 100 && !created_; ++attempt) {
      name_ = TemporaryName(target, attempt);
      const int fd = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        handle_.emplace(fd);
        created_ = true;
      } else if (errno != EEXIST) {
        break;
      }
    }
  }
  ~TTemporaryFile() {
    handle_.reset();
    if (created_ && !kept_) ::unlink(name_.c_str());
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  bool Created() const { return created_; }
  int Fd() const { return handle_->Get(); }
  const std::string& Name() const { return name_; }
  bool Close() {
    const bool closed = handle_->Close();
    handle_.reset();
    return closed;
  }
  void Keep() { kept_ = true; }

 private:
  std::string name_;
  std::optional<TFileHandle> handle_;
  bool created_ = false;
  bool kept_ = false;
};

void KeepOwnerAndMode(int fd, const std::string& target) {
  struct stat old {};
  if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
  // Best effort, so the results go unchecked: only a privileged process may hand the file to
  // another owner (otherwise it stays with whoever saves it), and neither failure may cost the
  // user the save. The owner goes first because changing it can clear set-id bits of the mode.
  [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
  [[maybe_unused]] const int moded = ::fchmod(fd, old.st_mode & 07777);
}

// Makes the rename itself durable; a folder that cannot be opened or synced leaves it to the OS.
void SyncFolderOf(const std::string& target) {
  const std::filesystem::path parent = std::filesystem::path(target).parent_path();
  const std::string folder = parent.empty() ? std::string(".") : parent.string();
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

[[noreturn]] void ThrowWriteError(const std::string& path, int error) {
  throw kestrin::EWriteError(kestrin::Format("Stream write error on %s: %s", path,
                                             std::generic_category().message(error)));
}

}  // namespace

void TMemoryStream::LoadFromFile(const std::string& path) {
  // Non-blocking, and regular files only: a pipe would hang the caller and a device such as
  // /dev/zero would grow the buffer without end.
  const TFileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.Get() < 0 || !IsRegularFile(file.Get())) throw kestrin::EFOpenError(path);
  std::vector<std::uint8_t> bytes;
  if (!ReadAll(file.Get(), bytes)) throw kestrin::EFOpenError(path);
  bytes_.swap(bytes);
  position_ = 0;
  FileName = path;
}

void TMemoryStream::SaveToFile(const std::string& path) const {
  const std::string target = ReplacedFile(path);
  TTemporaryFile file(target);
  if (!file.Created()) throw kestrin::EFCreateError(path);
  // From here on every failure leaves target untouched; the temporary file removes itself.
  KeepOwnerAndMode(file.Fd(), target);
  if (!WriteAll(file.Fd(), bytes_.data(), bytes_.size()) || ::fsync(file.Fd()) != 0)
    ThrowWriteError(path, errno);
  if (!file.Close()) ThrowWriteError(path, errno);
  if (::rename(file.Name().c_str(), target.c_str()) != 0) throw kestrin::EFCreateError(path);
  file.Keep();
  SyncFolderOf(target);
}
