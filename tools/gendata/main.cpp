// gendata: writes a synthetic game data folder of U units and F fields, and optionally a unit
// data file that changes P percent of those units and adds C custom units.
#include <charconv>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "GenData.h"

namespace {

// A printf format: PrintUsage fills its three %d with kMaxUnits, kMinFields and kMaxFields in that
// order, so the placeholders and those arguments must stay in step.
constexpr const char* kUsage =
    "usage: gendata --out DIR [--units U] [--fields F] [--seed S]\n"
    "               [--zvk FILE [--percent P] [--custom C] [--mods M]]\n"
    "\n"
    "  --out DIR      data folder to write (Data.ini and the files it names)\n"
    "  --units U      standard units, 1 to %d (default 1000)\n"
    "  --fields F     fields, %d to %d (default 250)\n"
    "  --seed S       the same seed writes the same files (default 1)\n"
    "  --zvk FILE     also write a unit data file for the same units and fields\n"
    "  --percent P    share of the standard units the file changes, 0 to 100 (default 10)\n"
    "  --custom C     custom units the file adds (default 0); a file with 100 or more\n"
    "                 custom units loads without its custom table\n"
    "  --mods M       most changes per unit (default 4)\n"
    "\n"
    "--out may be left out when --zvk is given.\n";

void PrintUsage(std::FILE* to) {
  std::fprintf(to, kUsage, kMaxUnits, kMinFields, kMaxFields);
}

// Accepts the text only if all of it is one decimal number within low..high inclusive: from_chars
// stops at the first non-digit, so "12x" leaves ptr short of end and fails, and an empty text or a
// leading "+" or space fails too.
bool ParseInt(std::string_view text, long long low, long long high, long long& value) {
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && ptr == end && value >= low && value <= high;
}

// Main turns these into the process result: Help exits 0, Wrong exits 2, Run goes on to write.
enum class Parsed { Run, Help, Wrong };

// Fills options from the arguments; Wrong after printing what is wrong.
Parsed ParseArguments(int argc, char** argv, TGenOptions& options) {
  // Every recognised option takes exactly one value, so each pass consumes two arguments; a
  // repeated option keeps its last value.
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (name == "--help" || name == "-h") {
      PrintUsage(stdout);
      return Parsed::Help;
    }
    // The last argument is an option name with no value after it.
    if (i + 1 == argc) {
      std::fprintf(stderr, "gendata: %s needs a value\n", argv[i]);
      return Parsed::Wrong;
    }
    // After this increment argv[i] is the value and argv[i - 1] the option name, which the
    // messages below rely on.
    const std::string_view value = argv[++i];
    long long number = 0;
    auto numberIn = [&](long long low, long long high) {
      if (ParseInt(value, low, high, number)) return true;
      std::fprintf(stderr, "gendata: %s takes a number from %lld to %lld, not '%s'\n", argv[i - 1],
                   low, high, argv[i]);
      return false;
    };
    if (name == "--out") {
      options.OutDir = value;
    } else if (name == "--zvk") {
      options.ZvkPath = value;
    } else if (name == "--units") {
      if (!numberIn(1, kMaxUnits)) return Parsed::Wrong;
      options.Units = static_cast<int>(number);
    } else if (name == "--fields") {
      if (!numberIn(kMinFields, kMaxFields)) return Parsed::Wrong;
      options.Fields = static_cast<int>(number);
    } else if (name == "--seed") {
      // The range spans every uint32_t value, so the cast keeps the number exactly.
      if (!numberIn(0, 0xffffffffLL)) return Parsed::Wrong;
      options.Seed = static_cast<uint32_t>(number);
    } else if (name == "--percent") {
      if (!numberIn(0, 100)) return Parsed::Wrong;
      options.Percent = static_cast<int>(number);
    } else if (name == "--custom") {
      if (!numberIn(0, kMaxCustom)) return Parsed::Wrong;
      options.Custom = static_cast<int>(number);
    } else if (name == "--mods") {
      if (!numberIn(1, kMaxFields)) return Parsed::Wrong;
      options.Mods = static_cast<int>(number);
    } else {
      std::fprintf(stderr, "gendata: unknown option %s\n", argv[i - 1]);
      return Parsed::Wrong;
    }
  }
  // Either output alone is enough; with neither there is nothing to do, which counts as a usage
  // error.
  if (options.OutDir.empty() && options.ZvkPath.empty()) {
    PrintUsage(stderr);
    return Parsed::Wrong;
  }
  return Parsed::Run;
}

}  // namespace

// Exit codes: 0 for help or success, 2 for wrong arguments, 1 when writing throws.
int main(int argc, char** argv) {
  TGenOptions options;
  switch (ParseArguments(argc, argv, options)) {
    case Parsed::Help:
      return 0;
    case Parsed::Wrong:
      return 2;
    case Parsed::Run:
      break;
  }
  try {
    // The folder is written first; if it throws, the unit data file is not attempted.
    if (!options.OutDir.empty()) WriteDataFolder(options);
    if (!options.ZvkPath.empty()) WriteUnitDataFile(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "gendata: %s\n", error.what());
    return 1;
  }
  return 0;
}
