// How every save of the library puts its bytes at a path, so that TMemoryStream::SaveToFile,
// TZvkFile::SaveFile and TZvkWriter treat paths alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zvk_internal {

// The place a save writes to, chosen by what the path leads to:
// - a regular file, also through symbolic links: replaced whole by a new file made beside it,
//   which takes its place only once it is complete and flushed; the replaced file's owner and
//   permissions carry over. A file with other hard links is overwritten in place instead (see
//   Commit), and a file that may not be written is refused as a plain write would refuse it;
// - nothing, also at the end of a dangling symbolic link: the file is created where the path and
//   its links lead, again only once it is complete;
// - a pipe or a character device (/dev/stdout): written in place, as a plain write would;
// - anything else (a folder, a socket, a block device): refused.
// Until Commit nothing at the path changes (but for bytes sent into a pipe or a device), and a
// save that is not committed leaves nothing behind. Errors: EFCreateError ("Cannot create file
// %s") when the path cannot take the file, EWriteError naming the path when writing fails.
class TSaveTarget {
 public:
  explicit TSaveTarget(const std::string& path);
  ~TSaveTarget();
  TSaveTarget(const TSaveTarget&) = delete;
  TSaveTarget& operator=(const TSaveTarget&) = delete;

  void Write(const void* bytes, std::size_t size);
  void Commit();

 private:
  enum class TKind { Create, Replace, Overwrite, InPlace };

  void OpenPending();
  void OpenNamedPending();
  void PlaceNew();
  void PlaceOver();
  void OverwriteInPlace();
  [[noreturn]] void ThrowWriteError(int error) const;

  std::string path_;    // as the caller gave it, for messages
  std::string target_;  // the file that is replaced or created, its links followed
  std::string folder_;  // where target_ lies
  TKind kind_ = TKind::Create;
  int fd_ = -1;           // the new file (kept unnamed where possible), or the pipe or device
  std::string tempName_;  // the new file's name while it has one before taking its place
  std::uint64_t written_ = 0;
  bool committed_ = false;
};

}  // namespace zvk_internal
