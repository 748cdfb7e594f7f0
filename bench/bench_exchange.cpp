// Applying and building a unit data file of N entries on a unit list of N units: both should grow
// linearly in N. Open and Save run the editor's two commands whole, with the library's file
// reading and writing, on game data folders and unit data files written by gendata.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "RawFile.h"
#include "EditorRules.h"
#include "GameData.h"
#include "GenData.h"
#include "MetaData.h"
#include "Tunit.h"
#include "UnitExchange.h"
#include "ZvkFile.h"

namespace {

constexpr int kFieldCount = 150;
constexpr int kModsPerEntry = 20;
constexpr int kCustomEvery = 100;  // one entry in a hundred describes a custom unit

const char* const kTypeNames[] = {"int", "float", "ufloat", "string", "attackBits"};

// Four-character ids built from a number, distinct for every number below 36^3.
std::string IdOf(char first, int number) {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string id(1, first);
  for (int i = 0; i < 3; ++i, number /= 36) id += kDigits[number % 36];
  return id;
}

TMetaData SyntheticCatalogue() {
  TMetaData catalogue;
  for (int i = 0; i < kFieldCount; ++i)
    catalogue.Items.push_back({IdOf('f', i), "Field" + std::to_string(i), kTypeNames[i % 5],
                               "Caption " + std::to_string(i)});
  return catalogue;
}

std::string StandardText(int field) {
  switch (field % 5) {
    case 1:
    case 2:
      return "1.5";
    case 3:
      return "Text " + std::to_string(field);
    default:
      return std::to_string(field);
  }
}

void AddStandardUnits(TUnitList& units, int count) {
  for (int u = 0; u < count; ++u) {
    auto unit = std::make_unique<TUnit>();
    unit->BaseId = IdOf('u', u);
    unit->Race = "human";
    for (int f = 0; f < kFieldCount; ++f) unit->AddProperty(IdOf('f', f), StandardText(f));
    units.Add(std::move(unit));
  }
}

std::unique_ptr<TUnitParams> SyntheticModification(int entry, int field) {
  auto params = std::make_unique<TUnitParams>();
  const std::string id = IdOf('f', field);
  params->ModId = PackId(id);
  id.copy(params->ModIdText, 4);
  params->VarType = field % 5 == 4 ? 0 : field % 5;
  params->IntValue = entry * 7 + field;
  params->RealValue = static_cast<float>(entry) * 0.375f + 0.125f;
  params->StringValue = "Value " + std::to_string(entry);
  return params;
}

// Entries shaped as loading leaves them: every standard entry first, then the custom ones.
std::unique_ptr<TZvkFile> SyntheticFile(int entryCount) {
  auto file = std::make_unique<TZvkFile>();
  for (int e = 0; e < entryCount; ++e) {
    const bool custom = e % kCustomEvery == kCustomEvery - 1;
    auto entry = std::make_unique<TUnitEntry>(custom);
    const std::string standardId = IdOf('u', custom ? e / kCustomEvery : e);
    standardId.copy(entry->StandardIdText, 4);
    if (custom) IdOf('c', e).copy(entry->NewIdText, 4);
    for (int m = 0; m < kModsPerEntry; ++m)
      entry->Params.Add(SyntheticModification(e, (e + m * 7) % kFieldCount).release());
    entry->ModCount = entry->Params.Count();
    file->Entries.Add(entry.release());
  }
  return file;
}

void ResetUnits(TUnitList& units) {
  while (units.Count() > 0 && units.Items(units.Count() - 1)->IsCustom)
    units.Delete(units.Count() - 1);
  units.ReleaseRemoved();
  for (const auto& unit : units) unit->Reset();
}

void BM_ApplyUnitFile(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TUnitList units;
  AddStandardUnits(units, n);
  const std::unique_ptr<TZvkFile> file = SyntheticFile(n);
  for (auto _ : state) {
    state.PauseTiming();
    ResetUnits(units);
    state.ResumeTiming();
    ApplyUnitFile(units, *file);
    benchmark::DoNotOptimize(units.Count());
  }
  state.SetComplexityN(n);
}

void BM_BuildUnitFile(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const TMetaData catalogue = SyntheticCatalogue();
  TUnitList units;
  AddStandardUnits(units, n);
  ApplyUnitFile(units, *SyntheticFile(n));
  for (auto _ : state) {
    std::unique_ptr<TZvkFile> built = BuildUnitFile(units, catalogue);
    benchmark::DoNotOptimize(built->Entries.Count());
  }
  state.SetComplexityN(n);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (const int n : {1000, 2000, 10000, 20000, 50000}) b->Arg(n);
  b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)->MeasureProcessCPUTime();
}

BENCHMARK(BM_ApplyUnitFile)->Apply(Sizes);
BENCHMARK(BM_BuildUnitFile)->Apply(Sizes);

// A game of N units loaded from a gendata folder, and a unit data file that changes every one of
// them in up to 200 fields and adds a few custom units: 72 MB at 50,000 units.
class TGame {
 public:
  explicit TGame(int units) {
    TGenOptions options;
    options.Units = units;
    options.Fields = 250;
    std::string name = "u";
    name += std::to_string(units);  // not "u" + ...: GCC 12 warns wrongly about that form
    options.OutDir = (Folder() / name).string();
    options.ZvkPath = options.OutDir + ".zvk";
    options.Percent = 100;
    options.Custom = 20;
    options.Mods = 200;
    WriteDataFolder(options);
    WriteUnitDataFile(options);
    ZvkPath = options.ZvkPath;
    NullProgressSink sink;
    LoadGameData(Strings, Catalogue, Units, sink, options.OutDir + "/");
  }

  kestrin::TStringList Strings;
  TMetaData Catalogue;
  TUnitList Units;
  std::string ZvkPath;

 private:
  static const std::filesystem::path& Folder() { return BenchFolder("bench_exchange"); }
};

TGame& GameOf(int units) {
  static std::map<int, std::unique_ptr<TGame>> games;
  auto& game = games[units];
  if (!game) game = std::make_unique<TGame>(units);
  return *game;
}

// Open: the file read and checked, the custom units removed, every unit reset, the file applied.
void BM_Open(benchmark::State& state) {
  TGame& game = GameOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ReplaceWithUnitDataFile(game.Units, game.ZvkPath);
    state.PauseTiming();
    game.Units.ReleaseRemoved();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}

// The reading and checking of Open alone, and its yardstick: the same bytes read into memory.
void BM_OpenReadAndCheck(benchmark::State& state) {
  const TGame& game = GameOf(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReadUnitData(game.ZvkPath));
}

void BM_OpenRawRead(benchmark::State& state) {
  const TGame& game = GameOf(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReadRaw(game.ZvkPath));
}

// Save: every changed unit written straight to the file through the library's safe save, and its
// yardstick: the same bytes written and synced.
TGame& OpenedGameOf(benchmark::State& state) {
  TGame& game = GameOf(static_cast<int>(state.range(0)));
  ReplaceWithUnitDataFile(game.Units, game.ZvkPath);
  return game;
}

void BM_Save(benchmark::State& state) {
  const TGame& game = OpenedGameOf(state);
  const std::string path = game.ZvkPath + ".saved";
  for (auto _ : state) SaveUnitData(game.Units, game.Catalogue, path);
  state.SetComplexityN(state.range(0));
}

void BM_SaveRawWrite(benchmark::State& state) {
  const TGame& game = OpenedGameOf(state);
  const std::string saved = game.ZvkPath + ".saved";
  SaveUnitData(game.Units, game.Catalogue, saved);
  const std::vector<uint8_t> bytes = ReadRaw(saved);
  const std::string path = game.ZvkPath + ".raw";
  for (auto _ : state) WriteRaw(path, bytes);
}

void FileSizes(benchmark::internal::Benchmark* b) {
  b->Arg(2000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
}

BENCHMARK(BM_Open)->Apply(FileSizes);
BENCHMARK(BM_OpenReadAndCheck)->Apply(FileSizes);
BENCHMARK(BM_OpenRawRead)->Apply(FileSizes);
BENCHMARK(BM_Save)->Apply(FileSizes);
BENCHMARK(BM_SaveRawWrite)->Apply(FileSizes);

}  // namespace

BENCHMARK_MAIN();
