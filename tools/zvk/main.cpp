// zvk: inspects, converts, checks and compares unit data files from the command line.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <new>
#include <sstream>
#include <string>

#include "Errors.h"
#include "FileDiff.h"
#include "FileWalk.h"
#include "JsonConversion.h"
#include "Listing.h"
#include "ZvkFile.h"

namespace {

constexpr int kFailure = 1;
constexpr int kUsage = 2;

std::string InputName(const std::string& path) {
  return path == "-" ? "standard input" : path;
}

std::string ReadInput(const std::string& path) {
  std::ifstream file;
  if (path != "-") {
    // A folder opens as a stream on this platform and then reads as empty text.
    std::error_code unknown;
    if (std::filesystem::is_directory(path, unknown)) throw kestrin::EFOpenError(path);
    file.open(path, std::ios::binary);
    if (!file) throw kestrin::EFOpenError(path);
  }
  std::istream& in = path == "-" ? std::cin : file;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw kestrin::Exception(kestrin::Format("Cannot read %s", InputName(path)));
  return std::move(text).str();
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
  const zvktool::TFileCounts counts = zvktool::CountFile(path);
  std::cout << path << ": " << zvktool::Summary(counts) << '\n';
  return 0;
}

int Diff(const std::string& from, const std::string& to) {
  return zvktool::WriteFileDifferences(from, to, std::cout) == 0 ? 0 : 1;
}

int Build(const std::string& jsonPath, const std::string& output) {
  std::unique_ptr<TZvkFile> file;
  try {
    file = zvktool::FileFromJson(ReadInput(jsonPath));
  } catch (const zvktool::EJsonError& error) {
    throw zvktool::EJsonError(InputName(jsonPath) + ": " + error.what());
  }
  file->SaveFile(output);
  return 0;
}

// Runs one command; a failure becomes its message on standard error and the given status.
int Run(const std::function<int()>& command, int failureStatus) {
  int status = failureStatus;
  try {
    status = command();
  } catch (const kestrin::Exception& error) {
    std::cerr << error.what() << '\n';
  } catch (const std::bad_alloc&) {
    std::cerr << "zvk: out of memory\n";
  } catch (const std::exception& error) {
    std::cerr << "zvk: " << error.what() << '\n';
  }
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "zvk: cannot write to standard output\n";
    return failureStatus;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  CLI::App app{"Inspects, converts, checks and compares Warcraft III unit data files (.zvk).",
               "zvk"};
  app.set_version_flag("--version", "zvk " KESTRIN_VERSION);
  app.require_subcommand(1);
  app.footer(
      "Examples:\n"
      "  zvk json war3map.zvk > units.json    edit units.json, then\n"
      "  zvk build units.json -o war3map.zvk\n"
      "  zvk diff old.zvk new.zvk");

  std::string file, other, output;
  auto* dump = app.add_subcommand("dump", "List the header and every unit and modification");
  dump->add_option("FILE", file, "Unit data file")->required();
  auto* json = app.add_subcommand("json", "Write the whole file as JSON to standard output");
  json->add_option("FILE", file, "Unit data file")->required();
  auto* build =
      app.add_subcommand("build", "Write a unit data file from JSON as `zvk json` writes it");
  build->add_option("JSON", file, "JSON file, or - for standard input")->required();
  build->add_option("-o,--output", output, "Unit data file to write")->required();
  auto* check =
      app.add_subcommand("check", "Load the file and summarise it; exit status 1 if it fails");
  check->add_option("FILE", file, "Unit data file")->required();
  auto* diff = app.add_subcommand(
      "diff", "List the changes from A to B; exit status 0 for none, 1 for some, 2 on an error");
  diff->add_option("A", file, "Unit data file before")->required();
  diff->add_option("B", other, "Unit data file after")->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? 0 : kUsage;
  }

  if (dump->parsed()) return Run([&] { return Dump(file); }, kFailure);
  if (json->parsed()) return Run([&] { return Json(file); }, kFailure);
  if (build->parsed()) return Run([&] { return Build(file, output); }, kFailure);
  if (check->parsed()) return Run([&] { return Check(file); }, kFailure);
  return Run([&] { return Diff(file, other); }, kUsage);
}
