// Start-up loading of game data with U units of F fields: half of each unit's fields come from
// unit INI files, a quarter from txt INI files and a quarter from slk tables. A thousand units of
// three hundred fields must load in well under a tenth of a second; fifty thousand of 250 in
// seconds.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "GameData.h"

namespace {

constexpr int kFilesPerKind = 4;

std::string IdOf(char first, int number) {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string id(1, first);
  for (int i = 0; i < 3; ++i, number /= 36) id += kDigits[number % 36];
  return id;
}

std::string FieldName(int field) {
  return "Field" + std::to_string(field);
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
}

// An INI file per slice of units, each section holding the fields [first, last).
void WriteIniFiles(const std::filesystem::path& dir, const char* prefix, int units, int first,
                   int last) {
  for (int file = 0; file < kFilesPerKind; ++file) {
    std::string text;
    for (int u = file; u < units; u += kFilesPerKind) {
      text += '[' + IdOf('u', u) + "]\n";
      for (int f = first; f < last; ++f)
        text += FieldName(f) + '=' + std::to_string(u * 7 + f) + '\n';
    }
    WriteFile(dir / (prefix + std::to_string(file) + ".ini"), text);
  }
}

void WriteSlkFiles(const std::filesystem::path& dir, int units, int first, int last) {
  for (int file = 0; file < kFilesPerKind; ++file) {
    std::string text = "unitID\trace";
    for (int f = first; f < last; ++f) text += '\t' + FieldName(f);
    text += '\n';
    for (int u = file; u < units; u += kFilesPerKind) {
      text += IdOf('u', u) + "\thuman";
      for (int f = first; f < last; ++f)
        text += f % 3 ? '\t' + std::to_string(f) : "\t\"" + std::to_string(f) + '"';
      text += '\n';
    }
    WriteFile(dir / ("Table" + std::to_string(file) + ".slk"), text);
  }
}

std::string FileList(const char* prefix, const char* extension) {
  std::string text = "Count=" + std::to_string(kFilesPerKind) + '\n';
  for (int file = 0; file < kFilesPerKind; ++file)
    text += std::to_string(file) + '=' + prefix + std::to_string(file) + extension + '\n';
  return text;
}

// A data folder that lives as long as the benchmark.
class SyntheticGame {
 public:
  SyntheticGame(int units, int fields) {
    dir_ = std::filesystem::temp_directory_path() /
           ("kestrin-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir_);
    std::string meta = "ID\tfield\tslk\tindex\tdisplayName\tsort\ttype\n";
    std::string strings;
    for (int f = 0; f < fields; ++f) {
      meta += IdOf('f', f) + '\t' + FieldName(f) + "\tUnitData\t0\tCAPTION" + std::to_string(f) +
              "\ta\tint\n";
      strings += "CAPTION" + std::to_string(f) + "=Caption " + std::to_string(f) + '\n';
    }
    WriteFile(dir_ / "Meta.txt", meta);
    WriteFile(dir_ / "Strings.txt", strings);
    WriteIniFiles(dir_, "Units", units, 0, fields / 2);
    WriteIniFiles(dir_, "Txt", units, fields / 2, fields * 3 / 4);
    WriteSlkFiles(dir_, units, fields * 3 / 4, fields);
    WriteFile(dir_ / "Data.ini", "[MetaData]\nStrings=Strings.txt\nFile=Meta.txt\n[Units]\n" +
                                     FileList("Units", ".ini") + "[txt]\n" +
                                     FileList("Txt", ".ini") + "[slk]\n" +
                                     FileList("Table", ".slk"));
  }
  ~SyntheticGame() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string DataDir() const { return dir_.string() + "/"; }

 private:
  std::filesystem::path dir_;
};

void BM_LoadGameData(benchmark::State& state) {
  const SyntheticGame game(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    kestrin::TStringList strings;
    TMetaData catalogue;
    TUnitList units;
    NullProgressSink sink;
    LoadGameData(strings, catalogue, units, sink, game.DataDir());
    benchmark::DoNotOptimize(units.Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_LoadGameData)
    ->Args({1000, 300})
    ->Args({50000, 250})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Reading values back through the index: one lookup per field of every unit.
void BM_GetValue(benchmark::State& state) {
  const int fields = static_cast<int>(state.range(0));
  TUnit unit;
  for (int f = 0; f < fields; ++f) unit.AddProperty(IdOf('f', f), std::to_string(f));
  for (int f = 0; f < fields; ++f) unit.AddProperty(IdOf('f', f), "later");
  std::vector<std::string> ids;
  for (int f = 0; f < fields; ++f) ids.push_back(IdOf('f', f));
  for (auto _ : state)
    for (const std::string& id : ids) benchmark::DoNotOptimize(unit.GetValue(id).size());
  state.SetItemsProcessed(state.iterations() * fields);
}
BENCHMARK(BM_GetValue)->Arg(10)->Arg(300)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
