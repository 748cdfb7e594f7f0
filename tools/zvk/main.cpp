// zvk: inspects, converts, checks and compares unit data files from the command line.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <new>
#include <string>

#include "Errors.h"
#include "FileDiff.h"
#include "FileMerge.h"
#include "FileWalk.h"
#include "JsonConversion.h"
#include "JsonReader.h"
#include "Listing.h"
#include "ZvkFile.h"

namespace {

// Status 2 is used for command-line parse errors and for failures of diff and merge, whose status
// 1 already means "differences" or "conflicts".
constexpr int kFailure = 1;
constexpr int kUsage = 2;

// Names the input in error messages, so a JSON error from "-" reads "standard input: ..." rather
// than "-: ...".
std::string InputName(const std::string& path) {
  return path == "-" ? "standard input" : path;
}

// The JSON to build from, read as it comes: a file, or standard input for "-".
std::unique_ptr<TZvkFile> ReadJson(const std::string& path) {
  // Standard input is parsed as it arrives, without being buffered first.
  if (path == "-") return zvktool::FileFromJson(std::cin);
  // A folder opens as a stream on this platform and then reads as empty text.
  std::error_code unknown;
  if (std::filesystem::is_directory(path, unknown)) throw kestrin::EFOpenError(path);
  // Binary mode passes the bytes to the JSON reader without newline translation, so reported lines
  // and columns match the file.
  std::ifstream file(path, std::ios::binary);
  if (!file) throw kestrin::EFOpenError(path);
  return zvktool::FileFromJson(file);
}

// Every command but build reads its files through the streaming reader, without a file object.
int Dump(const std::string& path) {
  zvktool::WriteFileListing(path, std::cout);
  return 0;
}

int Json(const std::string& path) {
  zvktool::WriteFileJson(path, std::cout);
  return 0;
}

int Check(const std::string& path) {
  // CountFile throws when the file cannot be loaded, and Run turns that into status 1; only a
  // loaded file reaches the summary line.
  const zvktool::TFileCounts counts = zvktool::CountFile(path);
  std::cout << path << ": " << zvktool::Summary(counts) << '\n';
  return 0;
}

int Diff(const std::string& from, const std::string& to) {
  // Any nonzero result from WriteFileDifferences becomes 1, so 0 means the two files have no
  // differences.
  return zvktool::WriteFileDifferences(from, to, std::cout) == 0 ? 0 : 1;
}

// OUT is written only once all three inputs have loaded, and the conflicts are listed only once
// it is written, so that an error comes alone, with OUT as it was.
int Merge(const std::string& basePath, const std::string& oursPath, const std::string& theirsPath,
          const std::string& output) {
  // Declared outside the block so the merge result outlives the three loaded inputs, which are
  // released at the closing brace.
  zvktool::MergedFile merged;
  {
    const auto base = LoadZvkFile(basePath);
    const auto ours = LoadZvkFile(oursPath);
    const auto theirs = LoadZvkFile(theirsPath);
    merged = zvktool::MergeFiles(*base, *ours, *theirs);
  }  // the inputs go before the save asks for the bytes of the output
  merged.file->SaveFile(output);
  // The conflicts are printed only after SaveFile returns; if saving throws, Run prints that error
  // alone and the conflict lines never appear.
  for (const std::string& line : merged.conflicts) std::cerr << line << '\n';
  // A file that was written with conflicts still gives status 1, matching the merge help text.
  return merged.conflicts.empty() ? 0 : 1;
}

// The whole file is built before a byte is written, so a refused JSON writes nothing anywhere.
int Build(const std::string& jsonPath, const std::string& output) {
  std::unique_ptr<TZvkFile> file;
  try {
    file = ReadJson(jsonPath);
  } catch (const zvktool::EJsonError& error) {
    // Only JSON errors get the input name prefixed, for example "units.json: <message>"; other
    // exceptions pass through unchanged to Run.
    throw zvktool::EJsonError(InputName(jsonPath) + ": " + error.what());
  }
  // Any name but "-" is saved as a file; "-" sends the bytes to standard output instead.
  if (output != "-") {
    file->SaveFile(output);
    return 0;
  }
  // The whole file is serialized into memory first and then written in one call; a failed write
  // shows up in the stream state that Run checks.
  TMemoryStream bytes;
  file->SaveToStream(bytes);
  std::cout.write(reinterpret_cast<const char*>(bytes.Memory()),
                  static_cast<std::streamsize>(bytes.Size()));
  return 0;
}

// Runs one command; a failure becomes its message on standard error and the given status.
int Run(const std::function<int()>& command, int failureStatus) {
  // The status starts as the failure status, so any exception caught below makes Run return it.
  int status = failureStatus;
  try {
    status = command();
  } catch (const kestrin::Exception& error) {
    // This library's exceptions are printed as they are; the others get a "zvk: " prefix.
    std::cerr << error.what() << '\n';
  } catch (const std::bad_alloc&) {
    std::cerr << "zvk: out of memory\n";
  } catch (const std::exception& error) {
    std::cerr << "zvk: " << error.what() << '\n';
  }
  // Flushing here exposes a failed write to standard output, such as a closed pipe, even after a
  // command that reported success, and then replaces its status with the failure status.
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "zvk: cannot write to standard output\n";
    return failureStatus;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // With stdio sync turned off, std::cout keeps its own buffer, so the flush in Run is where a
  // pending write error finally appears.
  std::ios::sync_with_stdio(false);
  CLI::App app{"Inspects, converts, checks and compares Warcraft III unit data files (.zvk).",
               "zvk"};
  app.set_version_flag("--version", "zvk " KESTRIN_VERSION);
  // Exactly one subcommand must be given, which is why the dispatch below can fall through to
  // diff.
  app.require_subcommand(1);
  app.footer(
      "Examples:\n"
      "  zvk json war3map.zvk > units.json    edit units.json, then\n"
      "  zvk build units.json -o war3map.zvk\n"
      "  zvk diff old.zvk new.zvk");

  // The subcommands share these strings, because only one of them is parsed. file holds FILE,
  // JSON, A or OURS; other holds B or THEIRS.
  std::string file, other, output;
  auto* dump = app.add_subcommand("dump", "List the header and every unit and modification");
  dump->add_option("FILE", file, "Unit data file")->required();
  auto* json = app.add_subcommand("json", "Write the whole file as JSON to standard output");
  json->add_option("FILE", file, "Unit data file")->required();
  auto* build =
      app.add_subcommand("build", "Write a unit data file from JSON as `zvk json` writes it");
  build->add_option("JSON", file, "JSON file, or - for standard input")->required();
  build->add_option("-o,--output", output, "Unit data file to write, or - for standard output")
      ->required();
  build->footer(
      "Each entry goes to the table that its \"custom\" flag names, wherever it stands:\n"
      "the file gets the standard entries first, then the custom ones, each in JSON order.\n"
      "\"version\", \"standardCount\" and \"customCount\" are optional; given, they must be\n"
      "integers, and are otherwise ignored: writing the file computes its own.\n"
      "Unknown keys, a key given twice and anything but white space after the JSON are\n"
      "refused with their place, line and column; nothing is written then.");
  auto* check =
      app.add_subcommand("check", "Load the file and summarise it; exit status 1 if it fails");
  check->add_option("FILE", file, "Unit data file")->required();
  auto* diff = app.add_subcommand(
      "diff", "List the changes from A to B; exit status 0 for none, 1 for some, 2 on an error");
  diff->add_option("A", file, "Unit data file before")->required();
  diff->add_option("B", other, "Unit data file after")->required();
  std::string base;
  auto* merge = app.add_subcommand(
      "merge",
      "Merge the changes that OURS and THEIRS made to BASE into one file; exit status 0 when "
      "clean, 1 for conflicts, 2 on an error");
  merge->add_option("BASE", base, "Unit data file both sides started from")->required();
  merge->add_option("OURS", file, "Unit data file with our changes")->required();
  merge->add_option("THEIRS", other, "Unit data file with their changes")->required();
  merge->add_option("-o,--output", output, "Unit data file to write; may be OURS")->required();
  merge->footer(
      "Units pair by table, standard id, new id and occurrence; modifications by field id and\n"
      "occurrence within their unit. For each: unchanged on one side takes the other side's\n"
      "version, changed alike takes it once, added on one side is added, removed on one side\n"
      "and unchanged on the other is removed. Anything else is a conflict: the output keeps\n"
      "OURS' side and each conflict is listed on standard error. Type, value (reals by their\n"
      "bits) and trailer make a modification's version; a unit added on both sides merges field\n"
      "by field. The order is OURS', with THEIRS' additions after what precedes them in THEIRS.\n"
      "As git's merge driver: zvk merge %O %A %B -o %A");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // app.exit prints the help, the version or the parse error. It returns 0 for --help and
    // --version, and any other result becomes status 2.
    return app.exit(error) == 0 ? 0 : kUsage;
  }

  // Each command runs through Run, so every error becomes a message and an exit status rather than
  // an uncaught exception.
  if (dump->parsed()) return Run([&] { return Dump(file); }, kFailure);
  if (json->parsed()) return Run([&] { return Json(file); }, kFailure);
  if (build->parsed()) return Run([&] { return Build(file, output); }, kFailure);
  if (check->parsed()) return Run([&] { return Check(file); }, kFailure);
  // Merge and diff fail with status 2, because their status 1 means conflicts or differences.
  if (merge->parsed()) return Run([&] { return Merge(base, file, other, output); }, kUsage);
  return Run([&] { return Diff(file, other); }, kUsage);
}
