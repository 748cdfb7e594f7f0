// Saving a unit data file when writing fails in each way a user meets: the folder is missing, a
// file stands where the folder should be, a folder stands where the file should be, the folder is
// read-only, the disk fills up part way. In every case the previous file is byte-identical
// afterwards, nothing else is left in the folder, and the error names the file.
//
// Each save runs in a child process, which may drop its privileges or lower its file size limit
// without touching the test process.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <string>

#include "Errors.h"
#include "TempDir.h"
#include "ZvkFile.h"

namespace {

namespace fs = std::filesystem;

// Every file and folder below root, with the bytes of each file: the whole state a failed save
// must leave as it found it.
struct TFolderState {
  std::map<std::string, std::string> items;
  bool operator==(const TFolderState&) const = default;
};

// Names and sizes: enough to see what changed, without pages of bytes.
void PrintTo(const TFolderState& state, std::ostream* out) {
  for (const auto& [name, content] : state.items)
    *out << "\n  " << name << " (" << content.size() << " bytes)";
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TFolderState StateOf(const std::string& root) {
  TFolderState state;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(item.path(), root).string();
    state.items[name] = item.is_directory() ? "<folder>" : ReadFile(item.path());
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
std::string SaveInChild(const std::string& path, const std::function<std::string()>& prepare) {
  int channel[2];
  if (::pipe(channel) != 0) return "skip: no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    std::string outcome = prepare();
    if (outcome.empty()) {
      try {
        TZvkFile file;
        FillFile(file, kEntries);
        file.SaveFile(path);
        outcome = "saved";
      } catch (const kestrin::Exception& error) {
        outcome = std::string("error: ") + error.what();
      }
    }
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

}  // namespace
