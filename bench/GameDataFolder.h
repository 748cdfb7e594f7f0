// Game data folders written by gendata for the benchmarks.
#pragma once

#include <filesystem>
#include <string>

#include "GenData.h"

// The folder <root>/u<units> of a game of `units` units with 250 fields, written on first use
// unless it holds a Data.ini already (scripts/bench hands the same folders to every suite).
inline std::filesystem::path GameDataFolder(const std::filesystem::path& root, int units) {
  std::string name = "u";
  name += std::to_string(units);  // not "u" + ...: GCC 12 warns wrongly about that form
  const std::filesystem::path folder = root / name;
  if (!std::filesystem::exists(folder / "Data.ini")) {
    TGenOptions options;
    options.Units = units;
    options.Fields = 250;
    options.Seed = 1;
    options.OutDir = folder.string();
    WriteDataFolder(options);
  }
  return folder;
}
