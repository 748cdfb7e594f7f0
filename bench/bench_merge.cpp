// The three-way merge of unit data files of about 7, 21 and 70 MB: MergeFiles on files already
// loaded, and the whole `zvk merge` (three loads, the merge, the save) as git runs it, in a process
// of its own with its peak memory.
//
// Both sides are the base with a typical set of edits to many units: ours changes a number in
// every tenth unit, adds a field to every fiftieth, adds a unit after every sixtieth and removes
// about every hundredth; theirs changes a real in every tenth unit (in every twentieth the same
// unit as ours), adds a unit after every fortieth and removes about every ninetieth. The merge is
// clean, so every unit goes the way of a real merge and none stops at a conflict.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>

#include "BenchFolder.h"
#include "FileMerge.h"
#include "MapLikeUnit.h"
#include "ZvkFile.h"

namespace {

const std::filesystem::path& Folder() {
  return BenchFolder("bench_merge");
}

enum class TSide { Base, Ours, Theirs };

// Four letters from the alphabet that starts at first, unique below 26^4.
uint32_t LetterId(int n, char first) {
  uint32_t id = 0;
  for (int i = 0; i < 4; ++i, n /= 26) id |= static_cast<uint32_t>(first + n % 26) << (8 * i);
  return id;
}

std::size_t AddUnit(TZvkFile& file, bool custom, uint32_t id, int seed) {
  return AddMapLikeUnit(file, custom, custom ? kFootmanId : id, custom ? id : 0, seed);
}

// Whether a side keeps unit n; no side removes a unit that the other edits.
bool Keeps(TSide side, int n) {
  if (side == TSide::Ours) return !(n % 97 == 3 && n % 5 != 0);
  if (side == TSide::Theirs) return !(n % 89 == 7 && n % 5 != 0);
  return true;
}

void Edit(TSide side, int n, TUnitEntry& unit) {
  if (side == TSide::Ours && n % 10 == 0) unit.Params.Items(0)->IntValue += 1;
  if (side == TSide::Ours && n % 50 == 0) {
    auto* added = new TUnitParams;
    unit.Params.Add(added);
    added->ModId = 0x72756F7Au;  // "zour"
    added->IntValue = n;
  }
  if (side == TSide::Theirs && (n % 10 == 5 || n % 20 == 0)) unit.Params.Items(1)->RealValue += 1;
}

// The base of about size bytes (two thirds standard units, then custom ones), or a side's edit of
// it; the units that a side adds have ids of their own.
void Fill(TZvkFile& file, std::size_t size, TSide side) {
  std::size_t bytes = 12;
  for (int n = 0; bytes < size; ++n) {
    const bool custom = bytes >= size / 3 * 2;
    const std::size_t unit = AddUnit(file, custom, LetterId(n, 'a'), n);
    bytes += unit;
    if (!Keeps(side, n)) {
      file.Entries.Delete(file.Entries.Count() - 1);
      continue;
    }
    Edit(side, n, *file.Entries.Items(file.Entries.Count() - 1));
    if (side == TSide::Ours && n % 60 == 13) AddUnit(file, custom, LetterId(n, 'A'), n);
    if (side == TSide::Theirs && n % 40 == 39) AddUnit(file, custom, LetterId(n, 'N'), n);
  }
}

// Ends a forked child with the outcome of work: an exception must not unwind into the copy of
// the benchmark that the child is.
template <class Work>
[[noreturn]] void ChildExit(Work work) {
  bool done = false;
  try {
    done = work();
  } catch (...) {
  }
  ::_exit(done ? 0 : 1);
}

struct TSample {
  std::string base, ours, theirs;
  std::size_t bytes = 0;  // of the three together
};

// The three files of about size bytes each, written once per size by a child process, so that this
// process never holds their trees: a program that it starts begins with the peak memory of this
// one as its own.
const TSample& Sample(std::size_t size) {
  static std::map<std::size_t, TSample> samples;
  TSample& sample = samples[size];
  if (sample.bytes != 0) return sample;
  const std::tuple<TSide, std::string*, const char*> files[] = {
      {TSide::Base, &sample.base, "base"},
      {TSide::Ours, &sample.ours, "ours"},
      {TSide::Theirs, &sample.theirs, "theirs"}};
  for (const auto& [side, path, name] : files)
    *path = (Folder() / (std::string(name) + '-' + std::to_string(size) + ".zvk")).string();
  const pid_t child = ::fork();
  if (child == 0)
    ChildExit([&] {
      for (const auto& [side, path, name] : files) {
        TZvkFile file;
        Fill(file, size, side);
        file.SaveFile(*path);
      }
      return true;
    });
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    throw std::runtime_error("cannot write the sample files");
  for (const auto& [side, path, name] : files) sample.bytes += std::filesystem::file_size(*path);
  return sample;
}

int64_t FreshPages() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

std::size_t SizeOf(const benchmark::State& state) {
  return static_cast<std::size_t>(state.range(0)) << 20;
}

// Runs work in a child forked from this process, which stays small (see Sample), so that the
// child is measured as a program of its own: the time is the CPU time, user and system, that the
// kernel counted for it (manual time); the peak memory and the fresh pages are its own.
template <class Work>
void RunInChildren(benchmark::State& state, Work work) {
  long peakKiB = 0;
  double wall = 0, user = 0, pages = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) ChildExit(work);
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      state.SkipWithError("the child failed");
      break;
    }
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(Seconds(usage.ru_utime) + Seconds(usage.ru_stime));
    user += Seconds(usage.ru_utime);
    pages += static_cast<double>(usage.ru_minflt);
    peakKiB = std::max(peakKiB, usage.ru_maxrss);
  }
  state.counters["peak_MB"] = static_cast<double>(peakKiB) * 1024 / 1e6;
  state.counters["fresh_pages"] = benchmark::Counter(pages, benchmark::Counter::kAvgIterations);
  state.counters["user_ms"] = benchmark::Counter(user * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["wall_ms"] = benchmark::Counter(wall * 1e3, benchmark::Counter::kAvgIterations);
}

// `zvk merge BASE OURS THEIRS -o OUT` as git starts it; the merge must be clean (exit status 0).
void BM_MergeCommand(benchmark::State& state) {
  const TSample& sample = Sample(SizeOf(state));
  const std::string output = (Folder() / "merged.zvk").string();
  RunInChildren(state, [&] {
    const char* argv[] = {ZVK_PROGRAM,           "merge", sample.base.c_str(), sample.ours.c_str(),
                          sample.theirs.c_str(), "-o",    output.c_str(),      nullptr};
    ::execv(ZVK_PROGRAM, const_cast<char**>(argv));
    return false;
  });
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sample.bytes));
}

// What the command needs besides the merge, in the same kind of process: the three files loaded
// and one of them saved.
void BM_LoadThreeSaveOne(benchmark::State& state) {
  const TSample& sample = Sample(SizeOf(state));
  const std::string output = (Folder() / "saved.zvk").string();
  RunInChildren(state, [&] {
    const auto base = LoadZvkFile(sample.base);
    const auto ours = LoadZvkFile(sample.ours);
    const auto theirs = LoadZvkFile(sample.theirs);
    ours->SaveFile(output);
    return true;
  });
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sample.bytes));
}

// The merge alone, on files loaded before the timing starts.
void BM_MergeFiles(benchmark::State& state) {
  const TSample& sample = Sample(SizeOf(state));
  const auto base = LoadZvkFile(sample.base);
  const auto ours = LoadZvkFile(sample.ours);
  const auto theirs = LoadZvkFile(sample.theirs);
  int64_t entries = 0;
  double pages = 0;
  for (auto _ : state) {
    const int64_t before = FreshPages();
    zvktool::MergedFile merged = zvktool::MergeFiles(*base, *ours, *theirs);
    state.PauseTiming();
    pages += static_cast<double>(FreshPages() - before);
    if (!merged.conflicts.empty()) state.SkipWithError("the sample merge has conflicts");
    entries = merged.file->Entries.Count();
    merged.file.reset();
    state.ResumeTiming();
  }
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["fresh_pages"] = benchmark::Counter(pages, benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sample.bytes));
}

// Units that all share one key, each with two modifications of one field: the pairing by
// occurrence at its worst, which must stay linear. Ours edits the even units, theirs the odd ones.
void DuplicateKeys(TZvkFile& file, int units, TSide side) {
  for (int n = 0; n < units; ++n) {
    auto* entry = new TUnitEntry(false);
    file.Entries.Add(entry);
    entry->StandardId = kFootmanId;
    const bool edited =
        (side == TSide::Ours && n % 2 == 0) || (side == TSide::Theirs && n % 2 == 1);
    for (const int value : {n, edited ? -n : n}) {
      auto* params = new TUnitParams;
      entry->Params.Add(params);
      params->ModId = 0x6D706875u;  // "uhpm"
      params->IntValue = value;
    }
  }
}

void BM_MergeDuplicateKeys(benchmark::State& state) {
  const int units = static_cast<int>(state.range(0));
  TZvkFile base, ours, theirs;
  DuplicateKeys(base, units, TSide::Base);
  DuplicateKeys(ours, units, TSide::Ours);
  DuplicateKeys(theirs, units, TSide::Theirs);
  for (auto _ : state) {
    zvktool::MergedFile merged = zvktool::MergeFiles(base, ours, theirs);
    state.PauseTiming();
    if (!merged.conflicts.empty()) state.SkipWithError("the sample merge has conflicts");
    merged.file.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * units);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(7)->Arg(21)->Arg(70)->Unit(benchmark::kMillisecond);
}

}  // namespace

// The children first, while this process is still small (see Sample).
BENCHMARK(BM_MergeCommand)->Apply(Sizes)->UseManualTime();
BENCHMARK(BM_LoadThreeSaveOne)->Apply(Sizes)->UseManualTime();
BENCHMARK(BM_MergeFiles)->Apply(Sizes);
BENCHMARK(BM_MergeDuplicateKeys)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
