// Start-up loading of game data folders as gendata writes them: U units of 250 fields in unit
// INI files, txt INI files and slk tables, with the sample data's mix of types, duplicates and
// quoted cells. Times are CPU times: the machine is shared, and the wall clock counts the waits.
//
// --data_dir=DIR reads the folders DIR/u1000 ... DIR/u50000 that scripts/bench has written with
// gendata (so that python parses the very same files); without it each folder is
// written into a temporary folder on first use, with the same generator and seed.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BenchFolder.h"
#include "GameData.h"
#include "GameDataFolder.h"
#include "IniFile.h"

namespace {

std::string givenDataDir;

std::filesystem::path Root() {
  if (!givenDataDir.empty()) return givenDataDir;
  return BenchFolder("bench_gamedata");
}

// The data folder of U units, ending with "/".
const std::string& DataFolder(int units) {
  static std::map<int, std::string> folders;
  std::string& folder = folders[units];
  if (folder.empty()) folder = GameDataFolder(Root(), units).string() + "/";
  return folder;
}

int64_t FolderBytes(const std::string& folder) {
  int64_t bytes = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) bytes += static_cast<int64_t>(entry.file_size());
  return bytes;
}

// The unit INI and txt INI files that Data.ini lists, read as the loader reads Data.ini.
std::vector<std::string> IniFilesOf(const std::string& folder) {
  const kestrin::TIniFile dataIni(folder + "Data.ini");
  std::vector<std::string> paths;
  for (const char* section : {"Units", "txt"}) {
    kestrin::TStringList keys;
    dataIni.ReadSectionValues(section, keys);
    const int count = std::stoi(keys.Values("Count"));
    for (int i = 0; i < count; ++i)
      paths.push_back(DataPath(folder, keys.Values(std::to_string(i))));
  }
  return paths;
}

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

// What one load in a child process measured of itself.
struct TChildLoad {
  double cpuSeconds = 0;
  double userSeconds = 0;  // of which in the program itself, the rest in the kernel
  int64_t freshPages = 0;  // minor page faults during the load
  int64_t peakBytes = 0;   // the child's peak resident size
  int64_t properties = 0;
};

// Loads the game data in a child process and returns what it measured, or false when the load
// failed. The editor loads once, into a process that has held no game data before; in this
// process each load would instead run on the heap that the load before it left behind, which
// hides most of what a start-up pays for fresh memory.
bool LoadInChild(const std::string& folder, TChildLoad& result) {
  int channel[2];
  if (::pipe(channel) != 0) return false;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    TChildLoad load;
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const double start = CpuSeconds();
    kestrin::TStringList strings;
    TMetaData catalogue;
    TUnitList units;
    NullProgressSink sink;
    LoadGameData(strings, catalogue, units, sink, folder);
    load.cpuSeconds = CpuSeconds() - start;
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    load.freshPages = after.ru_minflt - before.ru_minflt;
    load.userSeconds = Seconds(after.ru_utime) - Seconds(before.ru_utime);
    load.peakBytes = static_cast<int64_t>(after.ru_maxrss) * 1024;
    for (const auto& unit : units) load.properties += static_cast<int64_t>(unit->Properties.size());
    const bool sent = ::write(channel[1], &load, sizeof load) == static_cast<ssize_t>(sizeof load);
    ::_exit(sent ? 0 : 1);  // the editor never frees its game data either
  }
  ::close(channel[1]);
  const bool received = child > 0 && ::read(channel[0], &result, sizeof result) ==
                                         static_cast<ssize_t>(sizeof result);
  ::close(channel[0]);
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  return received && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Times are the CPU time of the load inside its child process (manual time); fresh pages and
// peak memory are the child's.
void BM_LoadGameData(benchmark::State& state) {
  const std::string& folder = DataFolder(static_cast<int>(state.range(0)));
  TChildLoad load;
  double pages = 0;
  double user = 0;
  int64_t peak = 0;
  for (auto _ : state) {
    if (!LoadInChild(folder, load)) {
      state.SkipWithError("the load failed");
      break;
    }
    state.SetIterationTime(load.cpuSeconds);
    pages += static_cast<double>(load.freshPages);
    user += load.userSeconds;
    peak = std::max(peak, load.peakBytes);
  }
  state.counters["properties"] = static_cast<double>(load.properties);
  state.counters["fresh_pages"] = benchmark::Counter(pages, benchmark::Counter::kAvgIterations);
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["user_ms"] = benchmark::Counter(user * 1e3, benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(state.iterations() * FolderBytes(folder));
  state.SetItemsProcessed(state.iterations() * load.properties);
}
// 5,000 and 20,000 only add points to the plot of load time against U.
BENCHMARK(BM_LoadGameData)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// Only the INI reading of the load: every section of Data.ini, the unit INI files and the txt
// INI files cut into entries, as configparser_load.py --ini-only times python on the same files.
void BM_ParseIniFiles(benchmark::State& state) {
  const std::string& folder = DataFolder(static_cast<int>(state.range(0)));
  std::vector<std::string> paths = IniFilesOf(folder);
  paths.push_back(folder + "Data.ini");
  int64_t bytes = 0;
  for (const std::string& path : paths)
    bytes += static_cast<int64_t>(std::filesystem::file_size(path));
  std::vector<kestrin::TIniEntry> entries;
  for (auto _ : state) {
    std::size_t seen = 0;
    for (const std::string& path : paths) {
      const kestrin::TIniFile ini(path);
      for (std::size_t i = 0; i < ini.ReadSections().size(); ++i) {
        ini.ReadSectionEntries(i, entries);
        seen += entries.size();
      }
    }
    benchmark::DoNotOptimize(seen);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_ParseIniFiles)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// A Data.ini whose "Count" of unit INI files is far beyond its numbered keys: the run of missing
// keys after the last one is one progress report, so the load costs what it costs without it.
// Items are keys.
void BM_CountBeyondTheKeys(benchmark::State& state) {
  const std::filesystem::path folder = Root() / "count";
  std::filesystem::create_directories(folder);
  const std::string& sample = DataFolder(1000);
  for (const char* file : {"UI/EditorStrings.txt", "Units/UnitMetaData.txt"}) {
    std::filesystem::create_directories((folder / file).parent_path());
    std::filesystem::copy_file(sample + file, folder / file,
                               std::filesystem::copy_options::overwrite_existing);
  }
  const std::string dataIni =
      "[MetaData]\nStrings=UI/EditorStrings.txt\nFile=Units/UnitMetaData.txt\n"
      "[Units]\nCount=" +
      std::to_string(state.range(0)) + "\n[txt]\nCount=0\n[slk]\nCount=0\n";
  FILE* out = std::fopen((folder / "Data.ini").c_str(), "wb");
  std::fwrite(dataIni.data(), 1, dataIni.size(), out);
  std::fclose(out);
  for (auto _ : state) {
    kestrin::TStringList strings;
    TMetaData catalogue;
    TUnitList units;
    NullProgressSink sink;
    LoadGameData(strings, catalogue, units, sink, folder.string() + "/");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CountBeyondTheKeys)
    ->Arg(2'147'483'647)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// What the machine charges for memory the process has not touched before: fresh 4 KiB pages
// written once, as the property records of U = 1,000 (250,000 records of 96 bytes) need. Not
// the program's cost, but the floor beneath it.
void BM_FreshPages(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  for (auto _ : state) {
    void* memory =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
      state.SkipWithError("mmap failed");
      break;
    }
    auto* bytesOf = static_cast<volatile char*>(memory);
    for (std::size_t i = 0; i < bytes; i += page) bytesOf[i] = 1;
    state.PauseTiming();
    ::munmap(memory, bytes);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(bytes / page));
}
BENCHMARK(BM_FreshPages)->Arg(250'000 * 96)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Reading values back through the index: one lookup per field of every unit.
void BM_GetValue(benchmark::State& state) {
  const int fields = static_cast<int>(state.range(0));
  auto idOf = [](int number) {
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string id(1, 'f');
    for (int i = 0; i < 3; ++i, number /= 36) id += kDigits[number % 36];
    return id;
  };
  TUnit unit;
  for (int f = 0; f < fields; ++f) unit.AddProperty(idOf(f), std::to_string(f));
  for (int f = 0; f < fields; ++f) unit.AddProperty(idOf(f), "later");
  std::vector<std::string> ids;
  for (int f = 0; f < fields; ++f) ids.push_back(idOf(f));
  for (auto _ : state)
    for (const std::string& id : ids) benchmark::DoNotOptimize(unit.GetValue(id).size());
  state.SetItemsProcessed(state.iterations() * fields);
}
BENCHMARK(BM_GetValue)->Arg(10)->Arg(300)->Arg(10000);

// Takes --data_dir=DIR off the arguments before the library sees them.
void TakeDataDir(int& argc, char** argv) {
  constexpr std::string_view kFlag = "--data_dir=";
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.starts_with(kFlag))
      givenDataDir = argument.substr(kFlag.size());
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
}

}  // namespace

int main(int argc, char** argv) {
  TakeDataDir(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
