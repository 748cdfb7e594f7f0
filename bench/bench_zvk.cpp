// Loading and saving unit data files of 1, 10 and 100 MB, next to reading and writing the same
// bytes raw, in bytes per second of wall time. The Stream variants leave the disk out and measure
// the conversion between bytes and the tree alone; the ReadZvk variants read without building a
// tree, as zvk check does (modifications declined) and as a visitor of every record does.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "MapLikeUnit.h"
#include "RawFile.h"
#include "ZvkFile.h"
#include "ZvkReader.h"

namespace {

const std::filesystem::path& Folder() {
  return BenchFolder("bench_zvk");
}

std::size_t AddUnit(TZvkFile& file, bool custom, int unit) {
  return AddMapLikeUnit(file, custom, kFootmanId,
                        custom ? 0x30303068u + static_cast<uint32_t>(unit % 10) : 0, unit);
}

// A file of about size bytes: two thirds standard units, then custom ones.
void Fill(TZvkFile& file, std::size_t size) {
  std::size_t bytes = 12;
  int unit = 0;
  while (bytes < size / 3 * 2) bytes += AddUnit(file, false, unit++);
  while (bytes < size) bytes += AddUnit(file, true, unit++);
}

// The file of about size bytes, written once per size.
const std::string& SampleFile(std::size_t size) {
  static std::map<std::size_t, std::string> paths;
  auto& path = paths[size];
  if (path.empty()) {
    path = (Folder() / ("sample-" + std::to_string(size) + ".zvk")).string();
    TZvkFile file;
    Fill(file, size);
    file.SaveFile(path);
  }
  return path;
}

std::size_t FileSize(benchmark::State& state) {
  return std::filesystem::file_size(SampleFile(static_cast<std::size_t>(state.range(0))));
}

void Report(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_LoadFile(benchmark::State& state) {
  const std::string& path = SampleFile(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto file = LoadZvkFile(path);
    state.PauseTiming();
    file.reset();
    state.ResumeTiming();
  }
  Report(state, FileSize(state));
}

void BM_LoadFromStream(benchmark::State& state) {
  TMemoryStream stream;
  stream.LoadFromFile(SampleFile(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    stream.Seek(0);
    auto file = std::make_unique<TZvkFile>();
    file->LoadFromStream(stream);
    state.PauseTiming();
    file.reset();
    state.ResumeTiming();
  }
  Report(state, stream.Size());
}

// Counts the entries and declines their modifications, as zvk check does.
struct TEntryCounter final : TZvkVisitor {
  bool Entry(const TUnitEntryView&) override {
    ++entries;
    return false;
  }
  long long entries = 0;
};

// Takes every modification and looks at its value, as a visitor that uses them does.
struct TEveryRecord final : TZvkVisitor {
  void Modification(const TUnitParamsView& mod) override {
    sum += static_cast<std::uint64_t>(mod.IntValue) + mod.StringValue.size() + mod.Trailer;
  }
  std::uint64_t sum = 0;
};

template <class Visitor>
void BM_ReadZvk(benchmark::State& state) {
  const std::string& path = SampleFile(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    Visitor visitor;
    ReadZvk(path, visitor);
    benchmark::DoNotOptimize(visitor);
  }
  Report(state, FileSize(state));
}

void BM_ReadZvkBytes(benchmark::State& state) {
  TMemoryStream stream;
  stream.LoadFromFile(SampleFile(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    TEveryRecord visitor;
    ReadZvk({stream.Memory(), stream.Size()}, "bytes", visitor);
    benchmark::DoNotOptimize(visitor.sum);
  }
  Report(state, stream.Size());
}

// What the tree of a loaded file costs to take down again, the other half of every load.
void BM_FreeLoaded(benchmark::State& state) {
  TMemoryStream stream;
  stream.LoadFromFile(SampleFile(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    state.PauseTiming();
    stream.Seek(0);
    auto file = std::make_unique<TZvkFile>();
    file->LoadFromStream(stream);
    state.ResumeTiming();
    file.reset();
  }
  Report(state, stream.Size());
}

void BM_ReadRaw(benchmark::State& state) {
  const std::string& path = SampleFile(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReadRaw(path));
  Report(state, FileSize(state));
}

void BM_SaveFile(benchmark::State& state) {
  const auto file = LoadZvkFile(SampleFile(static_cast<std::size_t>(state.range(0))));
  const std::string path = (Folder() / "saved.zvk").string();
  for (auto _ : state) file->SaveFile(path);
  Report(state, FileSize(state));
}

void BM_SaveToStream(benchmark::State& state) {
  const auto file = LoadZvkFile(SampleFile(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    TMemoryStream stream;
    file->SaveToStream(stream);
    benchmark::DoNotOptimize(stream.Memory());
  }
  Report(state, FileSize(state));
}

void BM_WriteRaw(benchmark::State& state) {
  const auto bytes = ReadRaw(SampleFile(static_cast<std::size_t>(state.range(0))));
  const std::string path = (Folder() / "raw.zvk").string();
  for (auto _ : state) WriteRaw(path, bytes);
  Report(state, bytes.size());
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1 << 20)->Arg(10 << 20)->Arg(100 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_LoadFile)->Apply(Sizes);
BENCHMARK(BM_LoadFromStream)->Apply(Sizes);
BENCHMARK(BM_FreeLoaded)->Apply(Sizes);
BENCHMARK(BM_ReadZvk<TEntryCounter>)->Name("BM_ReadZvkCheck")->Apply(Sizes);
BENCHMARK(BM_ReadZvk<TEveryRecord>)->Name("BM_ReadZvkEveryRecord")->Apply(Sizes);
BENCHMARK(BM_ReadZvkBytes)->Apply(Sizes);
BENCHMARK(BM_ReadRaw)->Apply(Sizes);
BENCHMARK(BM_SaveFile)->Apply(Sizes);
BENCHMARK(BM_SaveToStream)->Apply(Sizes);
BENCHMARK(BM_WriteRaw)->Apply(Sizes);
BENCHMARK_MAIN();
