// Applying and building a unit data file of N entries on a unit list of N units: both should grow
// linearly in N.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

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

BENCHMARK(BM_ApplyUnitFile)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_BuildUnitFile)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
