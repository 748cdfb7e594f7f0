// Saves and loads a file through the installed library; errors cross the library's boundary.
#include <ZvkFile.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string path = std::string(argv[1]) + "/consumer.zvk";
  TZvkFile file;
  auto* entry = new TUnitEntry(true);
  file.Entries.Add(entry);
  entry->StandardId = 0x6F6F6668;  // "hfoo"
  auto* params = new TUnitParams;
  entry->Params.Add(params);
  params->VarType = 3;
  params->StringValue = "Footman";
  SaveZvkFile(&file, path);

  const auto loaded = LoadZvkFile(path);
  if (loaded->GetCustomCount() != 1 ||
      loaded->Entries.Items(0)->Params.Items(0)->StringValue != "Footman" ||
      std::string(loaded->Entries.Items(0)->StandardIdText) != "hfoo") {
    std::puts("loaded file differs from the saved one");
    return 1;
  }
  try {
    LoadZvkFile(path + ".missing");
  } catch (const kestrin::EFOpenError& error) {
    std::puts(error.what());
    return 0;
  }
  std::puts("no error for a missing file");
  return 1;
}
