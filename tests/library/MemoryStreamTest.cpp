// The memory stream: reads that never fail, writes that grow, and whole-file load and save where
// a failed save never costs the file it would have replaced.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "Errors.h"
#include "MemoryStream.h"
#include "ZvkTestSupport.h"

namespace {

// Copies every byte from Memory() up to Size(), whatever the stream's position, so tests compare
// whole contents.
TBytes Contents(const TMemoryStream& stream) {
  return TBytes(stream.Memory(), stream.Memory() + stream.Size());
}

// Write leaves the position at the end of the text, so tests that read or overwrite call Seek
// first.
TMemoryStream StreamOf(const std::string& text) {
  TMemoryStream stream;
  stream.Write(text.data(), text.size());
  return stream;
}

// Fourteen bytes unlike anything a test saves, so ReadBytes can tell whether the old file survived
// a save.
const TBytes kOld = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e', ' ', 'b', 'y', 't', 'e', 's'};

}  // namespace

// Each case seeks in "abcdef" and asks for request bytes. At 4, a request for 10 copies only "ef".
// At 6 (the end) and at 50 (beyond it) nothing is copied and the position stays where Seek put it.
// The buffer starts zeroed so that EXPECT_STREQ sees exactly the copied bytes.
TEST(TMemoryStream, ReadCopiesAtMostWhatRemains) {
  const struct {
    std::size_t position, request, copied;
    const char* bytes;
  } cases[] = {
      {0, 4, 4, "abcd"}, {4, 10, 2, "ef"}, {6, 3, 0, ""}, {50, 3, 0, ""}, {2, 0, 0, ""},
  };
  for (const auto& c : cases) {
    TMemoryStream stream = StreamOf("abcdef");
    stream.Seek(c.position);
    char buffer[16] = {};
    EXPECT_EQ(stream.Read(buffer, c.request), c.copied) << "at " << c.position;
    EXPECT_STREQ(buffer, c.bytes) << "at " << c.position;
    EXPECT_EQ(stream.Position(), c.position + c.copied) << "at " << c.position;
  }
}

// From position 2, "XYZ" overwrites "cd" and runs one byte past the old end, so the size grows
// from 4 to 5.
TEST(TMemoryStream, WriteOverwritesAndGrows) {
  TMemoryStream stream = StreamOf("abcd");
  stream.Seek(2);
  stream.Write("XYZ", 3);
  EXPECT_EQ(Contents(stream), (TBytes{'a', 'b', 'X', 'Y', 'Z'}));
  EXPECT_EQ(stream.Position(), 5u);
  // Seeking to 7 when the size is 5 and writing there fills bytes 5 and 6 with zeros before the
  // 'Q'.
  stream.Seek(7);
  stream.Write("Q", 1);
  EXPECT_EQ(Contents(stream), (TBytes{'a', 'b', 'X', 'Y', 'Z', 0, 0, 'Q'}));

  // A position so far out that position + count wraps around must not write anywhere.
  stream.Seek(SIZE_MAX - 1);
  // The size staying 8 shows the stream neither grew nor wrote before throwing.
  EXPECT_THROW(stream.Write("QQQQ", 4), std::length_error);
  EXPECT_EQ(stream.Size(), 8u);
}

// The 100000 bytes repeat the pattern i * 7 taken mod 256. The load replaces "previous" entirely,
// rewinds to 0 and records the path in FileName.
TEST(TMemoryStream, LoadFromFileReadsTheWholeFile) {
  const TScratchDir dir;
  const std::string path = dir.Path("data.bin");
  TBytes bytes(100000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  WriteBytes(path, bytes);
  TMemoryStream stream = StreamOf("previous");
  stream.LoadFromFile(path);
  EXPECT_EQ(Contents(stream), bytes);
  EXPECT_EQ(stream.Position(), 0u);
  EXPECT_EQ(stream.FileName, path);
}

// Neither a missing file nor an empty name opens. The error text must be exact, and the stream
// must keep "previous".
TEST(TMemoryStream, LoadFromFileThatCannotBeReadChangesNothing) {
  const TScratchDir dir;
  for (const std::string& path : {dir.Path("missing.bin"), dir.Path("")}) {
    TMemoryStream stream = StreamOf("previous");
    try {
      stream.LoadFromFile(path);
      ADD_FAILURE() << "no error for " << path;
    } catch (const kestrin::EFOpenError& error) {
      EXPECT_EQ(std::string(error.what()), "Cannot open file " + path);
    }
    EXPECT_EQ(Contents(stream), (TBytes{'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'}));
  }
}

// The directory listing shows that the save left no extra file beside the target.
TEST(TMemoryStream, SaveToFileReplacesTheWholeFile) {
  const TScratchDir dir;
  const std::string path = dir.Path("target.bin");
  WriteBytes(path, kOld);
  StreamOf("new").SaveToFile(path);
  EXPECT_EQ(ReadBytes(path), (TBytes{'n', 'e', 'w'}));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"target.bin"});
}

// With umask 022, a new file gets 0666 less 022, which is 0644. An existing file keeps its own
// 0604 instead of taking the umask-derived mode.
TEST(TMemoryStream, SaveToFileGivesUsualOrKeptPermissions) {
  const TScratchDir dir;
  const mode_t previousMask = ::umask(022);
  StreamOf("new").SaveToFile(dir.Path("new.bin"));
  ::umask(previousMask);
  struct stat info {};
  ASSERT_EQ(::stat(dir.Path("new.bin").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);

  WriteBytes(dir.Path("kept.bin"), kOld);
  ASSERT_EQ(::chmod(dir.Path("kept.bin").c_str(), 0604), 0);
  StreamOf("new").SaveToFile(dir.Path("kept.bin"));
  ASSERT_EQ(::stat(dir.Path("kept.bin").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
}

// The save writes through the link: the link stays a link and the file it points to receives the
// new bytes.
TEST(TMemoryStream, SaveThroughALinkReplacesTheLinkedFile) {
  const TScratchDir dir;
  WriteBytes(dir.Path("real.bin"), kOld);
  std::filesystem::create_symlink(dir.Path("real.bin"), dir.Path("link.bin"));
  StreamOf("new").SaveToFile(dir.Path("link.bin"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("link.bin")));
  EXPECT_EQ(ReadBytes(dir.Path("real.bin")), (TBytes{'n', 'e', 'w'}));
}

TEST(TMemoryStream, SaveWhereNoFileCanBeCreatedRaisesCreateError) {
  const TScratchDir dir;
  WriteBytes(dir.Path("plain"), kOld);
  std::filesystem::create_directory(dir.Path("folder"));
  const std::string paths[] = {
      dir.Path("missing/target.bin"),  // a folder that does not exist
      dir.Path("plain/target.bin"),    // a "folder" that is a regular file
      dir.Path("folder"),              // a folder in the place of the file
  };
  // After each failed save, the folder holds only what was there before, and neither "plain" nor
  // "folder" has been touched.
  for (const auto& path : paths) {
    try {
      StreamOf("new").SaveToFile(path);
      ADD_FAILURE() << "no error for " << path;
    } catch (const kestrin::EFCreateError& error) {
      EXPECT_EQ(std::string(error.what()), "Cannot create file " + path);
    }
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"folder", "plain"})) << path;
    EXPECT_EQ(ReadBytes(dir.Path("plain")), kOld);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path("folder")));
  }
}

// A file system that runs out of room: the process may write at most a few bytes per file.
class TFileSizeLimit {
 public:
  // Saves the current RLIMIT_FSIZE and ignores SIGXFSZ, so a write past the limit fails with an
  // error rather than ending the process. Only the soft limit changes; the hard limit is kept.
  explicit TFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, previous_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Restores the old limit and signal handler. The tests rely on this running before their later
  // file reads.
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    ::signal(SIGXFSZ, previousHandler_);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  // The handler that was in place before SIGXFSZ was ignored, put back by the destructor.
  sighandler_t previousHandler_;
};

// Writing 1000 bytes under a 100-byte limit cuts the write short. The limit lives inside the try
// block, so it is lifted during unwinding, before the catch and before the checks that read the
// file.
TEST(TMemoryStream, WriteCutShortKeepsThePreviousFile) {
  const TScratchDir dir;
  const std::string path = dir.Path("target.bin");
  WriteBytes(path, kOld);
  const TMemoryStream stream = StreamOf(std::string(1000, 'n'));
  try {
    const TFileSizeLimit limit(100);
    stream.SaveToFile(path);
    ADD_FAILURE() << "no error";
  } catch (const kestrin::EWriteError& error) {
    EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
  }
  EXPECT_EQ(ReadBytes(path), kOld);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"target.bin"});
}
