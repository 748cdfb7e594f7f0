// Each row of the failure table of game data loading, run through the real program: a copy of
// Kestrin starts offscreen beside a broken data folder. A row that fails must end the program
// with its message in a message box (and on stderr) and the exit status 1, before the main window
// is ever shown; a row that loads without error must open the main window. No row may crash.
//
// The program runs as it is. A Qt plugin of these tests (StartUpObserver.cpp) stands in for the
// user: it reports each message box and presses its button, and it closes the main window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A sanitized build starts slowly; the observer answers within a fraction of a second.
constexpr auto kTimeLimit = std::chrono::seconds(120);

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Replaces the first occurrence of from, which must be there.
void Replace(const fs::path& path, const std::string& from, const std::string& to) {
  std::string text = ReadFile(path);
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " not in " << path;
  WriteFile(path, text.replace(at, from.size(), to));
}

// A copy of the program with the sample game data beside it, under a folder of its own.
class TInstallation {
 public:
  explicit TInstallation(const std::string& name) : root_(fs::path(KESTRIN_STARTUP_WORK) / name) {
    fs::remove_all(root_);
    fs::create_directories(root_);
    // The program finds its data beside its own file, so it must be a file of its own here: a
    // hard link where the file system allows one, else a copy.
    std::error_code linkError;
    fs::create_hard_link(KESTRIN_PROGRAM, Program(), linkError);
    if (linkError) fs::copy_file(KESTRIN_PROGRAM, Program());
    fs::copy(KESTRIN_SAMPLE_DATA, DataDir(), fs::copy_options::recursive);
  }
  ~TInstallation() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  TInstallation(const TInstallation&) = delete;
  TInstallation& operator=(const TInstallation&) = delete;

  fs::path Root() const { return root_; }
  fs::path Program() const { return root_ / "Kestrin"; }
  // As the program names it: ending with a separator.
  std::string DataDir() const { return (root_ / "Data").string() + "/"; }
  fs::path Data(const std::string& file) const { return root_ / "Data" / file; }

 private:
  fs::path root_;
};

struct TRun {
  bool finished = false;  // false: killed when the time ran out
  int status = 0;         // as waitpid gives it
  std::string output;     // stdout and stderr together
};

[[noreturn]] void RunInChild(const fs::path& program, const std::vector<std::string>& arguments,
                             int output) {
  ::dup2(output, STDOUT_FILENO);
  ::dup2(output, STDERR_FILENO);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("QT_PLUGIN_PATH", KESTRIN_OBSERVER_PLUGINS, 1);
  ::setenv("QT_QPA_GENERIC_PLUGINS", "kestrinstartupobserver", 1);
  // What the program remembers between runs goes beside it, never into the user's settings.
  ::setenv("XDG_CONFIG_HOME", (program.parent_path() / "config").c_str(), 1);
  const std::string path = program.string();
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ::execv(path.c_str(), argv.data());
  ::_exit(127);
}

TRun RunProgram(const fs::path& program, const std::vector<std::string>& arguments = {}) {
  int channel[2];
  if (::pipe2(channel, O_CLOEXEC) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) RunInChild(program, arguments, channel[1]);
  ::close(channel[1]);

  TRun run;
  const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{channel[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) == 0) {
      ::kill(child, SIGKILL);
      break;
    }
    char buffer[4096];
    const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
    if (got <= 0) {
      run.finished = true;
      break;
    }
    run.output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(channel[0]);
  ::waitpid(child, &run.status, 0);
  return run;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// One row: how the data folder is broken, and the message that must end the start ("" for a
// start that loads). "<Data>" in a message stands for the data folder.
struct TStartCase {
  const char* name;
  std::function<void(const TInstallation&)> breakData;
  std::string message;
};

std::string Expand(std::string message, const TInstallation& installation) {
  const std::string marker = "<Data>";
  for (std::size_t at; (at = message.find(marker)) != std::string::npos;)
    message.replace(at, marker.size(), installation.DataDir());
  return message;
}

void Remove(const TInstallation& in, const char* file) {
  fs::remove(in.Data(file));
}

// Sets a key of a section of Data.ini as it stands in the sample ("" removes the line).
void EditDataIni(const TInstallation& in, const std::string& line, const std::string& by) {
  Replace(in.Data("Data.ini"), line + "\n", by.empty() ? "" : by + "\n");
}

// The number of cells of the header line of an slk table.
std::size_t HeaderCells(const fs::path& table) {
  const std::string text = ReadFile(table);
  const std::string header = text.substr(0, text.find_first_of("\r\n"));
  return static_cast<std::size_t>(std::count(header.begin(), header.end(), '\t')) + 1;
}

// A row for the unit of the table's first row, one cell wider than the header line. The line
// break in front ends the last row, should the file lack one; an empty line names no unit.
std::string RowTooWide(const fs::path& table) {
  const std::string text = ReadFile(table);
  const std::size_t firstRow = text.find('\n') + 1;
  const std::string unit = text.substr(firstRow, text.find('\t', firstRow) - firstRow);
  return "\n" + unit + std::string(HeaderCells(table), '\t') + "\n";
}

const std::string kSlk = "Units/UnitStats.slk";

const TStartCase kStartCases[] = {
    {"DataIniMissing", [](auto& in) { Remove(in, "Data.ini"); }, "Cannot open file <Data>"},
    {"StringsKeyMissing", [](auto& in) { EditDataIni(in, "Strings=UI/EditorStrings.txt", ""); },
     "Cannot open file <Data>"},
    {"FileKeyEmpty", [](auto& in) { EditDataIni(in, "File=Units/UnitMetaData.txt", "File="); },
     "Cannot open file <Data>"},
    {"StringsTableMissing", [](auto& in) { Remove(in, "UI/EditorStrings.txt"); },
     "Cannot open file <Data>UI/EditorStrings.txt"},
    {"MetadataTableMissing", [](auto& in) { Remove(in, "Units/UnitMetaData.txt"); },
     "Cannot open file <Data>Units/UnitMetaData.txt"},
    {"MetadataTableIsAFolder",
     [](auto& in) {
       Remove(in, "Units/UnitMetaData.txt");
       fs::create_directory(in.Data("Units/UnitMetaData.txt"));
     },
     "Cannot open file <Data>Units/UnitMetaData.txt"},
    {"SlkTableMissing", [](auto& in) { Remove(in, "Units/UnitCombat.slk"); },
     "Cannot open file <Data>Units/UnitCombat.slk"},
    {"UnitsCountMissing", [](auto& in) { EditDataIni(in, "[Units]\nCount=2", "[Units]"); },
     "'' is not a valid integer value"},
    {"TxtCountNotANumber", [](auto& in) { EditDataIni(in, "[txt]\nCount=2", "[txt]\nCount=two"); },
     "'two' is not a valid integer value"},
    {"SlkCountEmpty", [](auto& in) { EditDataIni(in, "[slk]\nCount=2", "[slk]\nCount="); },
     "'' is not a valid integer value"},
    {"CountsZeroOrNegative",
     [](auto& in) {
       EditDataIni(in, "[Units]\nCount=2", "[Units]\nCount=0");
       EditDataIni(in, "[txt]\nCount=2", "[txt]\nCount=-1");
       EditDataIni(in, "[slk]\nCount=2", "[slk]\nCount=0");
     },
     ""},
    {"UnitsKeyMissing", [](auto& in) { EditDataIni(in, "1=Units/NeutralUnits.ini", ""); }, ""},
    {"TxtKeyEmpty", [](auto& in) { EditDataIni(in, "0=Units/UnitStrings.txt", "0="); }, ""},
    {"SlkKeyMissing", [](auto& in) { EditDataIni(in, "1=Units/UnitCombat.slk", ""); },
     "Cannot open file <Data>"},
    {"UnitIniFileMissing", [](auto& in) { Remove(in, "Units/NeutralUnits.ini"); }, ""},
    {"TxtFileMissing", [](auto& in) { Remove(in, "Units/UnitArt.txt"); }, ""},
    {"MetadataTableEmpty", [](auto& in) { WriteFile(in.Data("Units/UnitMetaData.txt"), ""); },
     "List index out of bounds (0)"},
    {"MetadataLineOfSixCells",
     [](auto& in) {
       std::ofstream(in.Data("Units/UnitMetaData.txt"), std::ios::app) << "uxxx\tX\tY\t0\tN\tC\n";
     },
     "List index out of bounds (6)"},
    {"MetadataEmptyLine",
     [](auto& in) { std::ofstream(in.Data("Units/UnitMetaData.txt"), std::ios::app) << "\n"; },
     "List index out of bounds (1)"},
    {"SlkTableEmpty", [](auto& in) { WriteFile(in.Data(kSlk), ""); },
     "List index out of bounds (0)"},
    {"SlkRowWiderThanHeader",
     [](auto& in) { std::ofstream(in.Data(kSlk), std::ios::app) << RowTooWide(in.Data(kSlk)); },
     "List index out of bounds (" + std::to_string(HeaderCells(KESTRIN_SAMPLE_DATA "/" + kSlk)) +
         ")"},
    {"SlkRowOfNoUnit",
     [](auto& in) { std::ofstream(in.Data(kSlk), std::ios::app) << "\nzzzz\thuman\t1\n"; }, ""},
    {"TxtSectionOfNoUnit",
     [](auto& in) {
       std::ofstream(in.Data("Units/UnitStrings.txt"), std::ios::app) << "\n[zzzz]\nTip=x\n";
     },
     ""},
};

// Names the row in test names and messages.
void PrintTo(const TStartCase& row, std::ostream* out) {
  *out << row.name;
}

class StartUpFault : public testing::TestWithParam<TStartCase> {};

void ExpectNoCrash(const TRun& run) {
  ASSERT_TRUE(run.finished) << "the program did not end within the time limit:\n" << run.output;
  ASSERT_TRUE(WIFEXITED(run.status)) << "killed by signal " << WTERMSIG(run.status) << ":\n"
                                     << run.output;
  EXPECT_FALSE(Contains(run.output, "Sanitizer") || Contains(run.output, "runtime error"))
      << run.output;
}

TEST_P(StartUpFault, EndsWithItsMessageOrOpensTheEditor) {
  const TStartCase& row = GetParam();
  const TInstallation installation(row.name);
  row.breakData(installation);
  const TRun run = RunProgram(installation.Program());
  ExpectNoCrash(run);
  if (row.message.empty()) {
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "startup-observer: main window \"Warcraft III Unit Editor"))
        << run.output;
    EXPECT_FALSE(Contains(run.output, "startup-observer: message box")) << run.output;
    return;
  }
  const std::string message = Expand(row.message, installation);
  EXPECT_EQ(WEXITSTATUS(run.status), 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "\": " + message + "\n"))
      << "no message box with: " << message << "\n"
      << run.output;
  EXPECT_TRUE(Contains(run.output, "windows behind it: \"Loading\"\n")) << run.output;
  EXPECT_FALSE(Contains(run.output, "startup-observer: main window")) << run.output;
}

INSTANTIATE_TEST_SUITE_P(DataFolder, StartUpFault, testing::ValuesIn(kStartCases),
                         [](const testing::TestParamInfo<TStartCase>& info) {
                           return std::string(info.param.name);
                         });

// A unit data file of no entries: version 1, no standard and no custom units.
const std::string kEmptyUnitFile("\x01\0\0\0\0\0\0\0\0\0\0\0", 12);

// One start with a command line: the arguments (prepared beside the installation), the exit
// status, texts the output must hold, and whether the main window opens.
struct TCommandLineCase {
  const char* name;
  std::function<std::vector<std::string>(const TInstallation&)> arguments;
  int status;
  std::vector<std::string> output;
  bool opensWindow;
};

const TCommandLineCase kCommandLines[] = {
    {"Version",
     [](auto&) { return std::vector<std::string>{"--version"}; },
     0,
     {"Kestrin 2.00 (Aug 26 2002), project version "},
     false},
    {"Help",
     [](auto&) { return std::vector<std::string>{"--help"}; },
     0,
     {"[options] [file]", "--data <folder>", "A unit data file (.zvk) to open after start-up."},
     false},
    {"UnknownOption",
     [](auto&) {
       return std::vector<std::string>{"--dta", "x"};
     },
     1,
     {"Unknown option 'dta'.", "Try 'Kestrin --help'."},
     false},
    {"TwoFiles",
     [](auto&) {
       return std::vector<std::string>{"a.zvk", "b.zvk"};
     },
     1,
     {"Only one unit data file can be opened at a time."},
     false},
    {"GoodFile",
     [](auto& in) {
       WriteFile(in.Root() / "good.zvk", kEmptyUnitFile);
       return std::vector<std::string>{(in.Root() / "good.zvk").string()};
     },
     0,
     {"main window \"Warcraft III Unit Editor 2.00 (Aug 26 2002) - good.zvk\""},
     true},
    {"BrokenFile",
     [](auto& in) {
       WriteFile(in.Root() / "broken.zvk", kEmptyUnitFile.substr(0, 6));
       return std::vector<std::string>{(in.Root() / "broken.zvk").string()};
     },
     0,
     {"broken.zvk", "main window \"Warcraft III Unit Editor 2.00 (Aug 26 2002)\""},
     true},
    {"DataElsewhere",
     [](auto& in) {
       fs::rename(in.Root() / "Data", in.Root() / "My Data");
       return std::vector<std::string>{"--data", (in.Root() / "My Data").string()};
     },
     0,
     {"main window \"Warcraft III Unit Editor 2.00 (Aug 26 2002)\""},
     true},
    {"DataMissing",
     [](auto& in) {
       return std::vector<std::string>{"--data", (in.Root() / "No Data").string()};
     },
     1,
     {"Cannot open file "},
     false},
};

void PrintTo(const TCommandLineCase& row, std::ostream* out) {
  *out << row.name;
}

class StartUpCommandLine : public testing::TestWithParam<TCommandLineCase> {};

TEST_P(StartUpCommandLine, DoesWhatTheArgumentsAsk) {
  const TCommandLineCase& row = GetParam();
  const TInstallation installation(std::string("CommandLine") + row.name);
  const TRun run = RunProgram(installation.Program(), row.arguments(installation));
  ExpectNoCrash(run);
  EXPECT_EQ(WEXITSTATUS(run.status), row.status) << run.output;
  for (const std::string& part : row.output) {
    EXPECT_TRUE(Contains(run.output, part)) << "no " << part << " in:\n" << run.output;
  }
  EXPECT_EQ(Contains(run.output, "startup-observer: main window"), row.opensWindow) << run.output;
  // A file that cannot be opened is said before the editor goes on with the game data.
  if (std::string(row.name) == "BrokenFile") {
    EXPECT_LT(run.output.find("startup-observer: message box"),
              run.output.find("startup-observer: main window"))
        << run.output;
  }
  // The window's layout is remembered as it closes, and only then.
  EXPECT_EQ(fs::exists(installation.Root() / "config" / "Kestrin" / "Kestrin.conf"),
            row.opensWindow);
}

INSTANTIATE_TEST_SUITE_P(Arguments, StartUpCommandLine, testing::ValuesIn(kCommandLines),
                         [](const testing::TestParamInfo<TCommandLineCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
