// Saving a unit data file when writing fails in each way a user meets: the folder is missing, a
// file stands where the folder should be, a folder stands where the file should be, the folder is
// read-only, the disk fills up part way. In every case the previous file is byte-identical
// afterwards, nothing else is left in the folder, and the error names the file. Each of these
// saves runs in a child process, which may drop its privileges or lower its file size limit
// without touching the test process.
//
// Then saving to paths that lead somewhere odd: through symbolic links (also dangling or looping
// ones), to a file with other hard links, to a read-only file, to a name as long as a name may be,
// to a pipe that a reader waits on, to a device, to a socket.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "Errors.h"
#include "TempDir.h"
#include "ZvkFile.h"
#include "ZvkWriter.h"

namespace {

namespace fs = std::filesystem;

// Every item below root: the whole state a failed save must leave as it found it.
struct TFolderState {
  std::map<std::string, std::string> items;
  bool operator==(const TFolderState&) const = default;
};

// Names, with the sizes of files: enough to see what changed, without pages of bytes.
void PrintTo(const TFolderState& state, std::ostream* out) {
  for (const auto& [name, content] : state.items) {
    *out << "\n  " << name << ' ';
    if (content.starts_with("<") || content.starts_with("-> "))
      *out << content;
    else
      *out << '(' << content.size() << " bytes)";
  }
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What lies below root, without opening anything that could block (a pipe) or never end (a
// device): the bytes of each regular file, where each symbolic link points, the kind of the rest.
TFolderState StateOf(const std::string& root) {
  TFolderState state;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    const std::string name = item.path().lexically_relative(root).string();
    const fs::file_status status = item.symlink_status();
    switch (status.type()) {
      case fs::file_type::symlink:
        state.items[name] = "-> " + fs::read_symlink(item.path()).string();
        break;
      case fs::file_type::regular:
        state.items[name] = ReadFile(item.path());
        break;
      case fs::file_type::directory:
        state.items[name] = "<folder>";
        break;
      case fs::file_type::fifo:
        state.items[name] = "<pipe>";
        break;
      case fs::file_type::socket:
        state.items[name] = "<socket>";
        break;
      case fs::file_type::character:
        state.items[name] = "<character device>";
        break;
      default:
        state.items[name] = "<other>";
        break;
    }
  }
  return state;
}

uint32_t IdOf(const char* text) {
  uint32_t id = 0;
  std::memcpy(&id, text, 4);
  return id;
}

TUnitParams& AddParams(TUnitEntry& entry, const char* id, int32_t varType) {
  auto* params = new TUnitParams;
  entry.Params.Add(params);
  params->ModId = IdOf(id);
  params->VarType = varType;
  return *params;
}

// A file of some size, so that a full disk can strike in the middle of any kind of record:
// standard entries first, then custom ones, as SaveFile splits the tables by position.
void FillFile(TZvkFile& file, int entries) {
  for (int i = 0; i < entries; ++i) {
    auto* entry = new TUnitEntry(i >= entries / 2);
    file.Entries.Add(entry);
    entry->StandardId = IdOf("hfoo");
    if (entry->IsCustom) entry->NewId = IdOf("h000");
    AddParams(*entry, "uhpm", 0).IntValue = 420 + i;
    AddParams(*entry, "umvs", 1).RealValue = 270.5f;
    AddParams(*entry, "unam", 3).StringValue = std::string(50 + i, 'n');
  }
}

std::string SavedBytesOf(int entries) {
  TZvkFile file;
  FillFile(file, entries);
  TMemoryStream stream;
  file.SaveToStream(stream);
  return {reinterpret_cast<const char*>(stream.Memory()), stream.Size()};
}

constexpr int kEntries = 40;

// What happened in the child: "saved", "error: <message>", or "skip: <why>".
std::string SaveFileOf(const std::string& path) {
  try {
    TZvkFile file;
    FillFile(file, kEntries);
    file.SaveFile(path);
    return "saved";
  } catch (const kestrin::Exception& error) {
    return std::string("error: ") + error.what();
  }
}

// save writes path and tells how it went; by default SaveFile of a file of kEntries entries.
std::string SaveInChild(const std::string& path, const std::function<std::string()>& prepare,
                        std::string (*save)(const std::string&) = SaveFileOf) {
  int channel[2];
  if (::pipe(channel) != 0) return "skip: no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    std::string outcome = prepare();
    if (outcome.empty()) outcome = save(path);
    if (::write(channel[1], outcome.data(), outcome.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string outcome;
  char buffer[512];
  for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
    outcome.append(buffer, got);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "child ended abnormally, status " + std::to_string(status);
  return outcome;
}

std::string NoPreparation() {
  return {};
}

// The child may write at most limit bytes into any file: the disk is full from there on.
std::function<std::string()> DiskFullAfter(std::size_t limit) {
  return [limit] {
    ::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit then fails with EFBIG
    const rlimit bytes{limit, limit};
    return ::setrlimit(RLIMIT_FSIZE, &bytes) == 0 ? std::string() : "skip: setrlimit failed";
  };
}

void ExpectFailedSaveLeftNoTrace(const std::string& root, const std::string& path,
                                 const std::string& outcome, const TFolderState& before) {
  ASSERT_EQ(outcome.rfind("error: ", 0), 0u) << outcome;
  EXPECT_NE(outcome.find(path), std::string::npos)
      << "the error does not name the file: " << outcome;
  EXPECT_EQ(StateOf(root), before) << outcome;
}

const std::string kPrevious = SavedBytesOf(2);

struct PlaceCase {
  const char* what;
  const char* target;  // relative to the scratch folder
};

const PlaceCase kUnwritablePlaces[] = {
    {"the folder does not exist", "missing/map.zvk"},
    {"a file stands where the folder should be", "blocker/map.zvk"},
    {"a folder stands where the file should be", "taken"},
};

TEST(SaveFault, UnwritablePlaceLeavesEverythingAsItWas) {
  const TempDir dir;
  dir.Write("map.zvk", kPrevious);
  dir.Write("blocker", kPrevious);
  fs::create_directory(dir.Path() + "/taken");
  const TFolderState before = StateOf(dir.Path());
  for (const PlaceCase& place : kUnwritablePlaces) {
    SCOPED_TRACE(place.what);
    const std::string path = dir.Path() + "/" + place.target;
    ExpectFailedSaveLeftNoTrace(dir.Path(), path, SaveInChild(path, NoPreparation), before);
  }
}

// Root may write into any folder, so the save runs as the unprivileged user "nobody".
TEST(SaveFault, ReadOnlyFolderLeavesThePreviousFile) {
  const TempDir dir;
  const std::string path = dir.Write("map.zvk", kPrevious);
  fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  const TFolderState before = StateOf(dir.Path());
  const passwd* nobody = ::getuid() == 0 ? ::getpwnam("nobody") : nullptr;
  if (::getuid() == 0 && nobody == nullptr)
    GTEST_SKIP() << "running as root and there is no user 'nobody' to run the save without rights";
  const std::string outcome = SaveInChild(path, [nobody] {
    if (nobody == nullptr) return std::string();
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
        ::setuid(nobody->pw_uid) != 0)
      return std::string("skip: cannot become the user 'nobody'");
    return std::string();
  });
  fs::permissions(dir.Path(), fs::perms::owner_all);  // so that the folder can be removed
  if (outcome.rfind("skip: ", 0) == 0) GTEST_SKIP() << outcome.substr(6);
  ExpectFailedSaveLeftNoTrace(dir.Path(), path, outcome, before);
}

// The disk fills up after k bytes of the new file: before the first byte, inside the header,
// inside a string, one byte short of the end. With room for the whole file the save succeeds.
TEST(SaveFault, DiskFullPartWayLeavesThePreviousFile) {
  const std::string saved = SavedBytesOf(kEntries);
  const std::size_t limits[] = {0, 1, 7, 12, 45, 4096, saved.size() / 2, saved.size() - 1};
  for (const std::size_t limit : limits) {
    SCOPED_TRACE("disk full after " + std::to_string(limit) + " of " +
                 std::to_string(saved.size()) + " bytes");
    const TempDir dir;
    const std::string path = dir.Write("map.zvk", kPrevious);
    const TFolderState before = StateOf(dir.Path());
    const std::string outcome = SaveInChild(path, DiskFullAfter(limit));
    if (outcome.rfind("skip: ", 0) == 0) GTEST_SKIP() << outcome.substr(6);
    ExpectFailedSaveLeftNoTrace(dir.Path(), path, outcome, before);
  }
}

TEST(SaveFault, DiskWithJustEnoughRoomSavesTheNewFile) {
  const std::string saved = SavedBytesOf(kEntries);
  const TempDir dir;
  const std::string path = dir.Write("map.zvk", kPrevious);
  const std::string outcome = SaveInChild(path, DiskFullAfter(saved.size()));
  if (outcome.rfind("skip: ", 0) == 0) GTEST_SKIP() << outcome.substr(6);
  EXPECT_EQ(outcome, "saved");
  EXPECT_EQ(StateOf(dir.Path()), (TFolderState{{{"map.zvk", saved}}}));
}

// A writer whose write fails part way, in the middle of an entry, must not write the file later,
// even if the cause goes away: the entry it was writing is cut. Here the disk is full for the
// first flush of the writer's buffer and has room again for the rest.
TEST(SaveFault, WriterThatFailedOnceNeverCommits) {
  const TempDir dir;
  const std::string path = dir.Write("map.zvk", kPrevious);
  const TFolderState before = StateOf(dir.Path());
  const std::string outcome = SaveInChild(path, NoPreparation, [](const std::string& target) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    const rlim_t roomy = limit.rlim_cur;
    limit.rlim_cur = 100000;  // less than the writer's buffer, which goes out when full
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("skip: setrlimit failed");
    const std::string text(1000, 'n');
    TUnitParamsView name;
    name.ModId = IdOf("unam");
    name.VarType = 3;
    name.StringValue = text;
    std::string outcome;
    try {
      TZvkWriter writer(target, 1000, 0);
      int added = 0;
      for (; added < 1000; ++added) {
        try {
          writer.AddEntry(IdOf("hfoo"), 0, {&name, 1});
        } catch (const kestrin::EWriteError&) {
          outcome = "write failed at entry " + std::to_string(added) + "; ";
          break;
        }
      }
      limit.rlim_cur = roomy;  // room again
      ::setrlimit(RLIMIT_FSIZE, &limit);
      // The entry that failed is tried again, as a caller that only saw an error would.
      for (; added < 1000; ++added) writer.AddEntry(IdOf("hfoo"), 0, {&name, 1});
      writer.Commit();
      outcome += "committed";
    } catch (const std::logic_error& error) {
      outcome += std::string("refused: ") + error.what();
    } catch (const kestrin::Exception& error) {
      outcome += std::string("error: ") + error.what();
    }
    return outcome;
  });
  if (outcome.rfind("skip: ", 0) == 0) GTEST_SKIP() << outcome.substr(6);
  EXPECT_EQ(outcome.substr(outcome.find("; ") + 2), "refused: TZvkWriter: an earlier write failed")
      << outcome;
  EXPECT_NE(outcome.find("write failed at entry"), std::string::npos) << outcome;
  EXPECT_EQ(StateOf(dir.Path()), before);
}

// ---- Odd places ---------------------------------------------------------------------------------

std::string SaveHere(const std::string& path) {
  try {
    TZvkFile file;
    FillFile(file, kEntries);
    file.SaveFile(path);
    return "saved";
  } catch (const kestrin::Exception& error) {
    return std::string("error: ") + error.what();
  }
}

unsigned Mode(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

const std::string kLongName = std::string(246, 'n') + ".zvk";  // 250 bytes; at most 255 fit

struct OddPlaceCase {
  const char* what;
  // Makes the place below root and returns the path to save to; empty where this process cannot
  // make it (the case is then skipped).
  std::string (*make)(const std::string& root);
  bool saves;  // else refused with "Cannot create file <path>", the folder left as it was
  // What the folder must hold after the save, given the saved bytes.
  TFolderState (*after)(const std::string& saved);
  // Whatever else the case must keep (permissions, links); empty when the state says it all.
  std::string (*kept)(const std::string& root);
};

const OddPlaceCase kOddPlaces[] = {
    {"a chain of relative symbolic links to a file in another folder",
     [](const std::string& root) {
       fs::create_directory(root + "/real");
       fs::create_directory(root + "/links");
       std::ofstream(root + "/real/map.zvk") << kPrevious;
       fs::permissions(root + "/real/map.zvk", fs::perms(0640));
       fs::create_symlink("chain.zvk", root + "/links/map.zvk");
       fs::create_symlink("../real/map.zvk", root + "/links/chain.zvk");
       return root + "/links/map.zvk";
     },
     true,
     [](const std::string& saved) {
       return TFolderState{{{"links", "<folder>"},
                            {"links/map.zvk", "-> chain.zvk"},
                            {"links/chain.zvk", "-> ../real/map.zvk"},
                            {"real", "<folder>"},
                            {"real/map.zvk", saved}}};
     },
     [](const std::string& root) {
       return Mode(root + "/real/map.zvk") == 0640 ? std::string() : "the mode changed";
     }},
    {"a dangling symbolic link: the file it names is created",
     [](const std::string& root) {
       fs::create_directory(root + "/real");
       fs::create_directory(root + "/links");
       fs::create_symlink("../real/new.zvk", root + "/links/map.zvk");
       return root + "/links/map.zvk";
     },
     true,
     [](const std::string& saved) {
       return TFolderState{{{"links", "<folder>"},
                            {"links/map.zvk", "-> ../real/new.zvk"},
                            {"real", "<folder>"},
                            {"real/new.zvk", saved}}};
     },
     nullptr},
    {"a loop of symbolic links",
     [](const std::string& root) {
       fs::create_symlink("b.zvk", root + "/a.zvk");
       fs::create_symlink("a.zvk", root + "/b.zvk");
       return root + "/a.zvk";
     },
     false, nullptr, nullptr},
    {"a file with another hard link: both names get the new bytes",
     [](const std::string& root) {
       std::ofstream(root + "/map.zvk") << kPrevious;
       fs::create_hard_link(root + "/map.zvk", root + "/other.zvk");
       return root + "/map.zvk";
     },
     true,
     [](const std::string& saved) {
       return TFolderState{{{"map.zvk", saved}, {"other.zvk", saved}}};
     },
     [](const std::string& root) {
       return fs::equivalent(root + "/map.zvk", root + "/other.zvk") &&
                      fs::hard_link_count(root + "/map.zvk") == 2
                  ? std::string()
                  : "the names are no longer one file";
     }},
    {"a read-only file (refused even where privileges would allow the write)",
     [](const std::string& root) {
       std::ofstream(root + "/map.zvk") << kPrevious;
       fs::permissions(root + "/map.zvk", fs::perms(0444));
       return root + "/map.zvk";
     },
     false, nullptr, nullptr},
    {"a new file with a name of 250 bytes",
     [](const std::string& root) { return root + "/" + kLongName; }, true,
     [](const std::string& saved) {
       return TFolderState{{{kLongName, saved}}};
     },
     nullptr},
    {"an old file with a name of 250 bytes",
     [](const std::string& root) {
       std::ofstream(root + "/" + kLongName) << kPrevious;
       return root + "/" + kLongName;
     },
     true,
     [](const std::string& saved) {
       return TFolderState{{{kLongName, saved}}};
     },
     nullptr},
    {"a character device (one like /dev/null) is written, not replaced",
     [](const std::string& root) {
       const std::string node = root + "/null";
       return ::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? node : std::string();
     },
     true,
     [](const std::string&) {
       return TFolderState{{{"null", "<character device>"}}};
     },
     nullptr},
    {"a socket",
     [](const std::string& root) {
       sockaddr_un address{};
       address.sun_family = AF_UNIX;
       const std::string path = root + "/socket";
       path.copy(address.sun_path, sizeof address.sun_path - 1);
       const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
       const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
       ::close(fd);
       return bound ? path : std::string();
     },
     false, nullptr, nullptr},
};

// Without /proc a new file cannot be made without a name and linked in later, so the save falls
// back to a short name of its own from the start. The child unmounts /proc in a mount namespace
// of its own, made private first so that nothing of it reaches the rest of the machine.
std::string WithoutProc() {
  if (::unshare(CLONE_NEWNS) != 0) return "skip: no mount namespace of its own (unshare)";
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return "skip: the mounts cannot be made private";
  if (::umount2("/proc", MNT_DETACH) != 0) return "skip: /proc cannot be unmounted";
  return ::access("/proc/self/fd", F_OK) == 0 ? "skip: /proc is still there" : "";
}

const struct {
  const char* name;
  std::string (*prepare)();
} kWaysToMakeTheNewFile[] = {
    {"unnamed until it takes its place", NoPreparation},
    {"with a short name (no /proc)", WithoutProc},
};

TEST(SaveFault, OddPlacesAreFollowedWrittenOrRefused) {
  const std::string saved = SavedBytesOf(kEntries);
  for (const auto& way : kWaysToMakeTheNewFile) {
    for (const OddPlaceCase& place : kOddPlaces) {
      SCOPED_TRACE(std::string(place.what) + ", the new file " + way.name);
      const TempDir dir;
      const std::string path = place.make(dir.Path());
      if (path.empty()) {
        std::cout << "skipped (cannot be made here): " << place.what << '\n';
        continue;
      }
      const TFolderState before = StateOf(dir.Path());
      const std::string outcome = SaveInChild(path, way.prepare);
      if (outcome.rfind("skip: ", 0) == 0) {
        std::cout << "skipped: " << way.name << ": " << outcome.substr(6) << '\n';
        break;
      }
      if (place.saves) {
        EXPECT_EQ(outcome, "saved");
        EXPECT_EQ(StateOf(dir.Path()), place.after(saved));
      } else {
        EXPECT_EQ(outcome, "error: Cannot create file " + path);
        EXPECT_EQ(StateOf(dir.Path()), before);
      }
      if (place.kept) {
        EXPECT_EQ(place.kept(dir.Path()), "");
      }
    }
  }
}

// A full disk with the new file under a short name: the name goes again with the failed save.
TEST(SaveFault, DiskFullWithoutProcLeavesThePreviousFile) {
  const std::size_t limit = SavedBytesOf(kEntries).size() / 2;
  const TempDir dir;
  const std::string path = dir.Write("map.zvk", kPrevious);
  const TFolderState before = StateOf(dir.Path());
  const std::string outcome = SaveInChild(path, [limit] {
    const std::string skip = WithoutProc();
    return skip.empty() ? DiskFullAfter(limit)() : skip;
  });
  if (outcome.rfind("skip: ", 0) == 0) GTEST_SKIP() << outcome.substr(6);
  ExpectFailedSaveLeftNoTrace(dir.Path(), path, outcome, before);
}

// The bytes a reader gets from a pipe; it gives up a second after done is set without a writer
// having come and gone, so that a save that never writes to the pipe cannot hang the test.
std::string ReadPipe(int fd, const std::atomic<bool>& done) {
  std::string bytes;
  auto deadline = std::chrono::steady_clock::time_point::max();
  while (std::chrono::steady_clock::now() < deadline) {
    if (done && deadline == std::chrono::steady_clock::time_point::max())
      deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    pollfd wait{fd, POLLIN, 0};
    if (::poll(&wait, 1, 50) <= 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) bytes.append(buffer, static_cast<std::size_t>(got));
    if (got == 0 && (wait.revents & POLLHUP)) break;  // the writer came and closed its end
  }
  return bytes;
}

// As `zvk build x.json -o fifo` for a program reading the pipe: the bytes go through the pipe,
// which stays a pipe.
TEST(SaveFault, PipeWithAReaderGetsTheBytes) {
  const TempDir dir;
  const std::string path = dir.Path() + "/pipe.zvk";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // Open before the save, so that the save's open finds a reader; a poll sees the writer's end.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::atomic<bool> done{false};
  std::string got;
  std::thread reader([&] { got = ReadPipe(fd, done); });
  const std::string outcome = SaveHere(path);
  done = true;
  reader.join();
  ::close(fd);
  EXPECT_EQ(outcome, "saved");
  const std::string saved = SavedBytesOf(kEntries);
  EXPECT_EQ(got.size(), saved.size());
  EXPECT_TRUE(got == saved);
  EXPECT_EQ(StateOf(dir.Path()), (TFolderState{{{"pipe.zvk", "<pipe>"}}}));
}

}  // namespace
