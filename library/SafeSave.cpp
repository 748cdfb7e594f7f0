#include "SafeSave.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <memory>
#include <system_error>

#include "Errors.h"
#include "Format.h"

namespace zvk_internal {

namespace {

// The folder that holds path's last component.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool EndsInAName(const std::string& path) {
  return !path.empty() && path.back() != '/';
}

// The path that the symbolic links at the end of path lead to, followed one by one (as opening
// the path would), or empty for a loop of links. Only a path that names nothing comes here.
std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {  // the kernel's own limit on links in a row
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) == target.size()) return {};
    target.resize(static_cast<std::size_t>(length));
    current = target.front() == '/' ? target : FolderOf(current) + "/" + target;
  }
  return {};
}

// Whether this process may write the file, as a plain write would find. A privileged process may
// write any file, but a file that nobody may write was made read-only on purpose, and a save does
// not replace it behind its owner's back either.
bool MayWrite(const std::string& path, const struct stat& info) {
  return (info.st_mode & 0222) != 0 && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// A file made without a name is given one through /proc; without /proc only a privileged process
// could do it, so the new file then has a name from the start.
bool CanNameUnnamedFiles() {
  return ::access("/proc/self/fd", X_OK) == 0;
}

int LinkUnnamed(int fd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                          : errno;
}

// A name beside the target that no other file has yet, hidden from ordinary listings. It is
// short whatever the target's name, so it fits wherever that name fits.
std::string ShortName(const std::string& folder) {
  static std::atomic<unsigned> counter{0};
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return folder + "/" +
         kestrin::Format(".zvk%d-%d-%d.tmp", ::getpid(), counter++, now.tv_nsec % 1000000);
}

void KeepOwnerAndMode(int fd, const struct stat& old) {
  // Best effort, so the results go unchecked: only a privileged process may hand the file to
  // another owner (otherwise it stays with whoever saves it), and neither failure may cost the
  // user the save. The owner goes first because changing it can clear set-id bits of the mode.
  [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
  [[maybe_unused]] const int moded = ::fchmod(fd, old.st_mode & 07777);
}

// Makes a rename or link durable; a folder that cannot be opened or synced leaves it to the OS.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// While it lives, a reader that closes its end of a pipe makes a write fail with EPIPE instead of
// ending the whole program with SIGPIPE, whose default is to kill it. Only this thread's mask
// changes, and a SIGPIPE that the write raises is taken back before the mask is restored.
class TBrokenPipeAsError {
 public:
  TBrokenPipeAsError() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    ::pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  ~TBrokenPipeAsError() {
    sigset_t pending;
    sigpending(&pending);
    if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
      const timespec none{};
      while (::sigtimedwait(&pipe_, nullptr, &none) < 0 && errno == EINTR) {
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  TBrokenPipeAsError(const TBrokenPipeAsError&) = delete;
  TBrokenPipeAsError& operator=(const TBrokenPipeAsError&) = delete;

 private:
  sigset_t pipe_;
  sigset_t previous_;
  bool wasPending_ = false;
};

// 0, or the error that stopped the write.
int WriteAll(int fd, const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t put = ::write(fd, bytes, std::min<std::size_t>(count, std::size_t{1} << 30));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return EIO;
    bytes += put;
    count -= static_cast<std::size_t>(put);
  }
  return 0;
}

}  // namespace

TSaveTarget::TSaveTarget(const std::string& path) : path_(path) {
  if (!EndsInAName(path)) throw kestrin::EFCreateError(path);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) throw kestrin::EFCreateError(path);
    // Nothing there, or a symbolic link to nothing: a plain write would create the file the link
    // names, and so does the save.
    target_ = FollowLinks(path);
    if (!EndsInAName(target_)) throw kestrin::EFCreateError(path);
    kind_ = TKind::Create;
    OpenPending();
    return;
  }
  if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) {
    // Replacing a pipe or a device with a file would only hide the bytes from whoever reads them
    // (and, for a privileged process, break /dev/null for everyone).
    kind_ = TKind::InPlace;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    struct stat opened {};
    if (fd_ < 0 || ::fstat(fd_, &opened) != 0 ||
        !(S_ISFIFO(opened.st_mode) || S_ISCHR(opened.st_mode)))
      throw kestrin::EFCreateError(path);
    return;
  }
  if (!S_ISREG(info.st_mode) || !MayWrite(path, info)) throw kestrin::EFCreateError(path);
  // The file itself, whatever links lead to it: its replacement is made beside it, so that the
  // rename stays within one file system and the links keep pointing at it.
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                         &std::free);
  if (!real) throw kestrin::EFCreateError(path);
  target_ = real.get();
  kind_ = info.st_nlink > 1 ? TKind::Overwrite : TKind::Replace;
  OpenPending();
  if (kind_ == TKind::Replace) KeepOwnerAndMode(fd_, info);
}

TSaveTarget::~TSaveTarget() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !tempName_.empty()) ::unlink(tempName_.c_str());
}

// The new file is made without a name where the file system allows it: a save cut short by
// anything, even a killed process, then leaves nothing behind. It gets a name only to take its
// place.
void TSaveTarget::OpenPending() {
  folder_ = FolderOf(target_);
  if (CanNameUnnamedFiles()) {
    fd_ = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd_ >= 0) return;
    // Only a file system or a kernel without unnamed files goes on to a named one; anything else
    // (no folder, no right to write in it) would refuse that as well.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
      throw kestrin::EFCreateError(path_);
  }
  OpenNamedPending();
}

void TSaveTarget::OpenNamedPending() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = ShortName(folder_);
    fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      tempName_ = name;
      return;
    }
    if (errno != EEXIST) break;
  }
  throw kestrin::EFCreateError(path_);
}

void TSaveTarget::Write(const void* bytes, std::size_t size) {
  int error = 0;
  if (kind_ == TKind::InPlace) {
    const TBrokenPipeAsError quiet;
    error = WriteAll(fd_, static_cast<const std::uint8_t*>(bytes), size);
  } else {
    error = WriteAll(fd_, static_cast<const std::uint8_t*>(bytes), size);
  }
  if (error != 0) ThrowWriteError(error);
  written_ += size;
}

void TSaveTarget::Commit() {
  if (kind_ == TKind::InPlace) {
    // Nothing to flush: a pipe or a device has taken the bytes as they were written.
    ::close(fd_);
    fd_ = -1;
    committed_ = true;
    return;
  }
  if (::fsync(fd_) != 0) ThrowWriteError(errno);
  switch (kind_) {
    case TKind::Create:
      PlaceNew();
      break;
    case TKind::Replace:
      PlaceOver();
      break;
    default:
      OverwriteInPlace();
      // The new bytes are in the old file now; their own file goes, named or not.
      if (!tempName_.empty()) ::unlink(tempName_.c_str());
      break;
  }
  committed_ = true;
  if (kind_ != TKind::Overwrite) SyncFolder(folder_);
}

void TSaveTarget::PlaceNew() {
  if (!tempName_.empty()) {
    PlaceOver();
    return;
  }
  const int error = LinkUnnamed(fd_, target_);
  if (error == EEXIST) {
    // Made by someone else since the save began: replaced like any file found there.
    PlaceOver();
    return;
  }
  if (error != 0) throw kestrin::EFCreateError(path_);
}

void TSaveTarget::PlaceOver() {
  if (tempName_.empty()) {
    for (int attempt = 0; attempt < 100 && tempName_.empty(); ++attempt) {
      const std::string name = ShortName(folder_);
      const int error = LinkUnnamed(fd_, name);
      if (error == 0)
        tempName_ = name;
      else if (error != EEXIST)
        break;
    }
    if (tempName_.empty()) throw kestrin::EFCreateError(path_);
  }
  // Until the rename succeeds the destructor removes the name again.
  if (::rename(tempName_.c_str(), target_.c_str()) != 0) throw kestrin::EFCreateError(path_);
}

// A file with other hard links is one file under several names: a rename would give this name a
// new file and leave the old bytes under the others. So the new bytes are first written whole to
// a file of their own (which is where a full disk or any other write error strikes, leaving the
// old file as it was), room for them is then reserved in the old file, and only then are they
// copied over it and the rest cut off. This keeps the links at the price of one window, a failure
// of the disk itself during the copy, in which the file is half old and half new; replacing the
// file would instead have cut the links for good.
void TSaveTarget::OverwriteInPlace() {
  const int out = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
  if (out < 0) throw kestrin::EFCreateError(path_);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{out};
  struct stat info {};
  if (::fstat(out, &info) != 0) ThrowWriteError(errno);
  if (written_ > static_cast<std::uint64_t>(info.st_size)) {
    const int error = ::posix_fallocate(out, 0, static_cast<off_t>(written_));
    if (error != 0 && error != EOPNOTSUPP && error != EINVAL) ThrowWriteError(error);
  }
  constexpr std::size_t kChunk = 256 * 1024;
  const std::unique_ptr<std::uint8_t[]> chunk(new std::uint8_t[kChunk]);
  for (std::uint64_t done = 0; done < written_;) {
    const ssize_t got =
        ::pread(fd_, chunk.get(),
                static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, written_ - done)),
                static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) ThrowWriteError(got < 0 ? errno : EIO);
    if (const int error = WriteAll(out, chunk.get(), static_cast<std::size_t>(got)); error != 0)
      ThrowWriteError(error);
    done += static_cast<std::uint64_t>(got);
  }
  if (::ftruncate(out, static_cast<off_t>(written_)) != 0 || ::fsync(out) != 0)
    ThrowWriteError(errno);
}

void TSaveTarget::ThrowWriteError(int error) const {
  throw kestrin::EWriteError(kestrin::Format("Stream write error on %s: %s", path_,
                                             std::generic_category().message(error)));
}

}  // namespace zvk_internal
