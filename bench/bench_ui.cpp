// The editor's real widgets, offscreen: the main window built on the bundled sample data (the
// start-up without the process around it), and the unit tree rebuilt and filtered and the grid
// filled on games of 1,000 to 50,000 units written by gendata. Each rebuild or fill is timed
// together with the event processing that lays it out and paints it, as the user waits for both.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QTreeView>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchFolder.h"
#include "Conversions.h"
#include "GameDataFolder.h"
#include "LoadForm.h"
#include "MainForm.h"
#include "UnitTreeModel.h"

namespace {

const std::filesystem::path& Folder() {
  return BenchFolder("bench_ui");
}

// The main window shown on a gendata folder of U units; one at a time, since a large game holds
// gigabytes. It must go before the application object does.
std::unique_ptr<TFRM_Main> window;
int shownUnits = 0;

TFRM_Main& WindowOf(int units) {
  if (!window || shownUnits != units) {
    window.reset();
    const std::filesystem::path dir = GameDataFolder(Folder(), units);
    window = std::make_unique<TFRM_Main>(nullptr, dir.string() + "/");
    window->show();
    QApplication::processEvents();
    shownUnits = units;
  }
  return *window;
}

void BM_StartUp(benchmark::State& state) {
  for (auto _ : state) {
    auto started = std::make_unique<TFRM_Main>();
    started->show();
    QApplication::processEvents();
    state.PauseTiming();
    started.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}

void BM_FillUnitTree(benchmark::State& state) {
  TFRM_Main& window = WindowOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    window.FillUnitTree();
    QApplication::processEvents();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same with every race open, as a rebuild keeps them, and a unit on display, whose node the
// rebuild highlights again: every unit's row is laid out again.
void BM_FillUnitTreeOpen(benchmark::State& state) {
  TFRM_Main& window = WindowOf(static_cast<int>(state.range(0)));
  window.tvUnits->expandToDepth(0);
  window.tvUnits->setCurrentIndex(
      window.NodeOf(window.UnitList->Items(window.UnitList->Count() - 1)));
  QApplication::processEvents();
  for (auto _ : state) {
    window.FillUnitTree();
    QApplication::processEvents();
  }
  window.tvUnits->collapseAll();
  QApplication::processEvents();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Keystrokes in the tree's filter box as the user types "storm w" (gendata's names are two of
// its words) and clears it with Escape.
struct TKeystroke {
  const char* before;
  const char* after;
};
constexpr TKeystroke kKeystrokes[] = {
    {"", "s"},              // most units match: the widest filtered tree
    {"st", "sto"},          // a few thousand of 50,000
    {"storm ", "storm w"},  // a few hundred
    {"storm w", ""},        // cleared: every unit again, the races as they were
};

// One keystroke: the filter, the races with matches opened, the count, the view laid out and
// painted.
void BM_FilterUnits(benchmark::State& state) {
  TFRM_Main& window = WindowOf(static_cast<int>(state.range(0)));
  const TKeystroke& keystroke = kKeystrokes[state.range(1)];
  for (auto _ : state) {
    state.PauseTiming();
    window.edUnitFilter->setText(keystroke.before);
    QApplication::processEvents();
    state.ResumeTiming();
    window.edUnitFilter->setText(keystroke.after);
    QApplication::processEvents();
  }
  state.counters["matches"] = window.UnitFilter->MatchCount();
  window.edUnitFilter->clear();
  QApplication::processEvents();
}

// The grid shows one row per catalogue field, so its fill should not depend on the game's size.
void BM_FillGrid(benchmark::State& state) {
  TFRM_Main& window = WindowOf(static_cast<int>(state.range(0)));
  TUnit* unit = window.UnitList->Items(window.UnitList->Count() / 2);
  for (auto _ : state) {
    window.FillGrid(unit);
    QApplication::processEvents();
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<int64_t>(window.Catalogue->Items.size()));
}

// Selecting a unit in the tree, as a click does: the grid filled through the tree's handler.
void BM_SelectUnit(benchmark::State& state) {
  TFRM_Main& window = WindowOf(static_cast<int>(state.range(0)));
  const QPersistentModelIndex nodes[] = {
      window.NodeOf(window.UnitList->Items(0)),
      window.NodeOf(window.UnitList->Items(window.UnitList->Count() - 1))};
  int next = 0;
  for (auto _ : state) {
    window.tvUnits->setCurrentIndex(nodes[next]);
    QApplication::processEvents();
    next = 1 - next;
  }
}

// One report of the loading window with the text it already shows, as a Data.ini "Count" far
// beyond its numbered keys makes, once per missing key.
void BM_LoadingWindowReport(benchmark::State& state) {
  TFRM_Load& load = CreateLoadForm();
  load.show();
  const std::string text = "Loading /opt/kestrin/Data/";
  for (auto _ : state) load.SetProgress(text, 0, 0);
  load.hide();
  state.SetItemsProcessed(state.iterations());
}

void RegisterAll() {
  benchmark::RegisterBenchmark("BM_StartUp", BM_StartUp)
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime();
  benchmark::RegisterBenchmark("BM_LoadingWindowReport", BM_LoadingWindowReport)
      ->MeasureProcessCPUTime();
  // Grouped by size, so that each game is loaded once.
  for (const int units : {1000, 10000, 50000}) {
    benchmark::RegisterBenchmark("BM_FillUnitTree", BM_FillUnitTree)
        ->Arg(units)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("BM_FillUnitTreeOpen", BM_FillUnitTreeOpen)
        ->Arg(units)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
    for (int keystroke = 0; keystroke < static_cast<int>(std::size(kKeystrokes)); ++keystroke) {
      benchmark::RegisterBenchmark("BM_FilterUnits", BM_FilterUnits)
          ->Args({units, keystroke})
          ->Unit(benchmark::kMillisecond)
          ->MeasureProcessCPUTime();
    }
    benchmark::RegisterBenchmark("BM_FillGrid", BM_FillGrid)
        ->Arg(units)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("BM_SelectUnit", BM_SelectUnit)
        ->Arg(units)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  kestrin::InitDecimalSeparatorFromLocale();
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  window.reset();
  ReleaseLoadForm();
  return 0;
}
