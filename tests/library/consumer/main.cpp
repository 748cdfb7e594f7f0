// Saves and loads a file through the installed library, writes one with the direct writer and
// reads it with a visitor of its own; errors cross the library's boundary.
#include <ZvkFile.h>
#include <ZvkReader.h>
#include <ZvkWriter.h>

#include <cstdio>
#include <string>

namespace {

// Records only modification calls, as id=text pairs each ending in a semicolon; every other
// visitor call is left to TZvkVisitor.
struct TNames : TZvkVisitor {
  std::string names;
  void Modification(const TUnitParamsView& mod) override {
    names += std::string(mod.ModIdText()) + "=" + std::string(mod.StringValue) + ";";
  }
};

}  // namespace

// Exits with 2 on a wrong argument count and 1 on any mismatch. It returns 0 only when every step
// passes and the missing file raises EFOpenError.
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string path = std::string(argv[1]) + "/consumer.zvk";
  TZvkFile file;
  auto* entry = new TUnitEntry(true);
  file.Entries.Add(entry);
  entry->StandardId = 0x6F6F6668;  // "hfoo"
  auto* params = new TUnitParams;
  entry->Params.Add(params);
  params->ModId = 0x6D616E75;  // "unam"
  params->VarType = 3;
  params->StringValue = "Footman";
  SaveZvkFile(&file, path);

  // The saved ids were set only as numbers, so comparing StandardIdText shows that loading fills
  // in the text form.
  const auto loaded = LoadZvkFile(path);
  if (loaded->GetCustomCount() != 1 ||
      loaded->Entries.Items(0)->Params.Items(0)->StringValue != "Footman" ||
      std::string(loaded->Entries.Items(0)->StandardIdText) != "hfoo") {
    std::puts("loaded file differs from the saved one");
    return 1;
  }

  const std::string written = std::string(argv[1]) + "/written.zvk";
  // Announces no standard entries and one custom entry, so exactly one AddEntry must come before
  // Commit.
  TZvkWriter writer(written, 0, 1);
  const TUnitParamsView mods[] = {ViewOf(*params)};
  writer.AddEntry(entry->StandardId, 0, mods);
  writer.Commit();
  TNames names;
  ReadZvk(written, names);
  if (names.names != "unam=Footman;") {
    std::puts("the written file reads back differently");
    return 1;
  }

  // Success depends on the library's exception reaching this catch as its own type; an exception
  // of any other type leaves main uncaught.
  try {
    LoadZvkFile(path + ".missing");
  } catch (const kestrin::EFOpenError& error) {
    std::puts(error.what());
    return 0;
  }
  std::puts("no error for a missing file");
  return 1;
}
