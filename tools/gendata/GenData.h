// gendata: writes a synthetic game data folder, and optionally a unit data file, of any size.
#pragma once

#include <cstdint>
#include <string>

struct TGenOptions {
  int Units = 1000;
  int Fields = 250;
  uint32_t Seed = 1;
  std::string OutDir;   // the data folder to write; created when missing
  std::string ZvkPath;  // the unit data file to write; empty for none
  int Percent = 10;     // share of the standard units that the unit data file changes
  int Custom = 0;       // custom units that the unit data file adds
  int Mods = 4;         // most modifications per changed or custom unit
};

// The smallest number of fields the generator writes: the name, hit points, the editor suffix,
// and one field of every kind of data file.
constexpr int kMinFields = 10;
// Unit ids are a race letter, lower or upper case, and three base-36 digits.
constexpr int kMaxUnits = 5 * 2 * 36 * 36 * 36;
constexpr int kMaxFields = 36 * 36 * 36;
// Custom ids are "x" and three base-36 digits.
constexpr int kMaxCustom = 36 * 36 * 36;

// Writes Data.ini and every file it names into OutDir. Throws std::runtime_error when a file
// cannot be written.
void WriteDataFolder(const TGenOptions& options);

// Writes the unit data file at ZvkPath, changing units and fields that WriteDataFolder writes
// for the same options. Every changed value lies outside the range of the standard values, so
// each modification really changes its unit.
void WriteUnitDataFile(const TGenOptions& options);
