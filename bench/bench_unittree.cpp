// The unit tree on Qt's model/view classes, offscreen: the tree model behind its filter and a
// QTreeView as the main window has them, on games of 1,000 to 50,000 units written by gendata.
// Each step is timed together with the event processing that lays the view out and paints it, as
// the user waits for both.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeView>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchFolder.h"
#include "Conversions.h"
#include "GameData.h"
#include "GameDataFolder.h"
#include "ImageList.h"
#include "UnitTreeModel.h"

namespace {

class TNoProgress : public ProgressSink {
 public:
  void SetProgress(const std::string&, int32_t, int32_t) override {}
};

// One game at a time, since a large one holds hundreds of megabytes, with the tree showing it.
struct TShownTree {
  kestrin::TStringList Strings;
  TMetaData Catalogue;
  TUnitList Units;
  TImageList Images;
  TUnitTreeModel Model{Images};
  TUnitFilterModel Filtered;
  QTreeView View;

  explicit TShownTree(int units) {
    const std::filesystem::path dir = GameDataFolder(BenchFolder("bench_unittree"), units);
    TNoProgress progress;
    LoadGameData(Strings, Catalogue, Units, progress, dir.string() + "/");
    Filtered.setSourceModel(&Model);
    View.setModel(&Filtered);
    View.setHeaderHidden(true);
    View.setUniformRowHeights(true);
    View.resize(300, 600);
    Model.Reset(&Units);
    View.show();
    QApplication::processEvents();
  }
};

std::unique_ptr<TShownTree> shown;
int shownUnits = 0;

TShownTree& TreeOf(int units) {
  if (!shown || shownUnits != units) {
    shown.reset();
    shown = std::make_unique<TShownTree>(units);
    shownUnits = units;
  }
  return *shown;
}

// A rebuild after Open, Create New Unit or Delete Selected Unit, with every race collapsed (as
// at start-up) or every race open again (as the window keeps them).
void BM_TreeModelReset(benchmark::State& state) {
  TShownTree& tree = TreeOf(static_cast<int>(state.range(0)));
  const bool expanded = state.range(1) != 0;
  tree.Filtered.SetFilterText("");
  for (auto _ : state) {
    tree.Model.Reset(&tree.Units);
    if (expanded) tree.View.expandToDepth(0);
    QApplication::processEvents();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The texts a user types to find "storm wyrm", one keystroke after the other, and Escape.
struct TKeystroke {
  const char* before;
  const char* after;
};
constexpr TKeystroke kKeystrokes[] = {
    {"", "s"},              // most units match: the widest tree
    {"st", "sto"},          // a few thousand
    {"storm ", "storm w"},  // a few hundred
    {"storm w", ""},        // cleared: every unit again, the races open
};

// One keystroke in the filter box: the filter set, the races with matches opened, the view laid
// out and painted.
void BM_FilterKeystroke(benchmark::State& state) {
  TShownTree& tree = TreeOf(static_cast<int>(state.range(0)));
  const TKeystroke& keystroke = kKeystrokes[state.range(1)];
  for (auto _ : state) {
    state.PauseTiming();
    tree.Filtered.SetFilterText(keystroke.before);
    tree.View.expandToDepth(0);
    QApplication::processEvents();
    state.ResumeTiming();
    tree.Filtered.SetFilterText(keystroke.after);
    tree.View.expandToDepth(0);
    QApplication::processEvents();
  }
  state.counters["matches"] = tree.Filtered.MatchCount();
}

// The first keystroke after the tree was rebuilt (at start-up, after Open, Create or Delete), when
// the filter box has not had the focus since, which takes every unit's label for the later
// keystrokes.
void BM_FirstFilterKeystroke(benchmark::State& state) {
  TShownTree& tree = TreeOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    tree.Filtered.SetFilterText("");
    tree.Model.Reset(&tree.Units);
    tree.View.expandToDepth(0);
    QApplication::processEvents();
    state.ResumeTiming();
    tree.Filtered.SetFilterText("s");
    tree.View.expandToDepth(0);
    QApplication::processEvents();
  }
  state.counters["matches"] = tree.Filtered.MatchCount();
}

// What the filter box getting the focus costs after a rebuild: the labels taken ahead of the
// first keystroke.
void BM_TakeFilterTexts(benchmark::State& state) {
  TShownTree& tree = TreeOf(static_cast<int>(state.range(0)));
  // With a filter on, the rebuild itself would take the texts again.
  tree.Filtered.SetFilterText("");
  for (auto _ : state) {
    state.PauseTiming();
    tree.Model.Reset(&tree.Units);
    QApplication::processEvents();
    state.ResumeTiming();
    tree.Filtered.TakeTexts();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The model's part of a keystroke: every unit's label and ids searched, without the proxy and
// the view around it.
void BM_UnitFilterMatch(benchmark::State& state) {
  TShownTree& tree = TreeOf(static_cast<int>(state.range(0)));
  const TUnitFilter filter(kKeystrokes[state.range(1)].after);
  int matches = 0;
  for (auto _ : state) benchmark::DoNotOptimize(matches = CountMatches(tree.Units, filter));
  state.counters["matches"] = matches;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void RegisterAll() {
  // Grouped by size, so that each game is loaded once.
  for (const int units : {1000, 10000, 50000}) {
    for (const int expanded : {0, 1}) {
      benchmark::RegisterBenchmark("BM_TreeModelReset", BM_TreeModelReset)
          ->Args({units, expanded})
          ->ArgNames({"units", "open"})
          ->Unit(benchmark::kMillisecond)
          ->MeasureProcessCPUTime();
    }
    benchmark::RegisterBenchmark("BM_FirstFilterKeystroke", BM_FirstFilterKeystroke)
        ->Arg(units)
        ->ArgName("units")
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
    // A fixed count: the timed part is short against the rebuild before it, and Google
    // Benchmark would otherwise repeat both until the short part alone added up to its time.
    benchmark::RegisterBenchmark("BM_TakeFilterTexts", BM_TakeFilterTexts)
        ->Arg(units)
        ->ArgName("units")
        ->Iterations(50)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
    for (int keystroke = 0; keystroke < static_cast<int>(std::size(kKeystrokes)); ++keystroke) {
      benchmark::RegisterBenchmark("BM_UnitFilterMatch", BM_UnitFilterMatch)
          ->Args({units, keystroke})
          ->ArgNames({"units", "key"})
          ->Unit(benchmark::kMillisecond)
          ->MeasureProcessCPUTime();
      benchmark::RegisterBenchmark("BM_FilterKeystroke", BM_FilterKeystroke)
          ->Args({units, keystroke})
          ->ArgNames({"units", "key"})
          ->Unit(benchmark::kMillisecond)
          ->MeasureProcessCPUTime();
    }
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
  shown.reset();
  return 0;
}
