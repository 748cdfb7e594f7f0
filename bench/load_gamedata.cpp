// load_gamedata DIR: loads the game data folder DIR once, the way the editor does at start-up,
// and prints the time it took and the process's peak memory. A whole program rather than a
// benchmark, so that its peak resident size is that of one load and nothing else; scripts/bench
// runs it under /usr/bin/time as well.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <string>

#include "GameData.h"

namespace {

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

long PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: load_gamedata DATA_DIR\n");
    return 2;
  }
  std::string dataDir = argv[1];
  if (!dataDir.ends_with('/')) dataDir += '/';

  const auto wallStart = std::chrono::steady_clock::now();
  const double cpuStart = CpuSeconds();
  kestrin::TStringList strings;
  TMetaData catalogue;
  TUnitList units;
  NullProgressSink sink;
  try {
    LoadGameData(strings, catalogue, units, sink, dataDir);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "load_gamedata: %s\n", error.what());
    return 1;
  }
  const double cpu = CpuSeconds() - cpuStart;
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

  std::size_t properties = 0;
  for (const auto& unit : units) properties += unit->Properties.size();
  std::printf("units %d properties %zu cpu_ms %.1f wall_ms %.1f peak_kib %ld\n", units.Count(),
              properties, cpu * 1e3, wall * 1e3, PeakResidentKiB());
  return 0;
}
