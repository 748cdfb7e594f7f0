// Helpers of the Zvk tests: byte vectors in the file's layout, a scratch folder, file access and
// a readable dump of a whole file object.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "ZvkFile.h"
#include "ZvkReader.h"

using TBytes = std::vector<std::uint8_t>;

// Builds the bytes of a unit data file field by field.
class TFileBytes {
 public:
  TFileBytes& I32(std::int32_t value);
  TFileBytes& F32(float value);
  // Four raw bytes: the characters of text, zero-padded.
  TFileBytes& Id(const std::string& text);
  // The text's bytes and a zero byte.
  TFileBytes& Str(const std::string& text);
  TFileBytes& Raw(const TBytes& bytes);
  TBytes Bytes() const { return bytes_; }

 private:
  TBytes bytes_;
};

// The id whose four bytes are the characters of text, zero-padded.
std::uint32_t PackedId(const std::string& text);

// A folder of its own under the system's temporary folder, removed with everything in it.
class TScratchDir {
 public:
  TScratchDir();
  ~TScratchDir();
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;

  std::string Path(const std::string& name) const { return (path_ / name).string(); }
  // Every name in the folder, sorted.
  std::vector<std::string> Names() const;

 private:
  std::filesystem::path path_;
};

void WriteBytes(const std::string& path, const TBytes& bytes);
TBytes ReadBytes(const std::string& path);

// Every field of file and of its whole tree, one line per object.
std::string Describe(const TZvkFile& file);

// The bytes SaveToStream gives for file.
TBytes SavedBytes(TZvkFile& file);
// Loads bytes as if they were the file named name.
void LoadBytes(TZvkFile& file, const TBytes& bytes, const std::string& name = "bytes.zvk");

// Appends a modification to entry and returns it.
TUnitParams& AddParams(TUnitEntry& entry, const std::string& id, std::int32_t varType);

// Records what the streaming reader hands out, copying the texts, and builds from it the tree that
// loading builds; so every test of loading can run on the reader too.
class TTreeRecorder : public TZvkVisitor {
 public:
  void Header(std::int32_t version, std::int32_t standardCount) override;
  void CustomTable(std::int32_t customCount) override;
  bool Entry(const TUnitEntryView& entry) override;
  void Modification(const TUnitParamsView& mod) override;
  void EntryEnd() override;

  // Appends the recorded entries to file and sets its header values, as LoadFile does.
  void AddTo(TZvkFile& file) const;
  // The calls in order, one a line: what a visitor sees.
  const std::string& Calls() const { return calls_; }

 private:
  struct TMod {
    TUnitParamsView view;
    std::string text;
  };
  struct TEntry {
    TUnitEntryView view;
    std::vector<TMod> mods;
  };
  std::int32_t version_ = 0, standardCount_ = 0, customCount_ = 0;
  std::vector<TEntry> entries_;
  std::string calls_;
};

// One way of reading a unit data file, with what it needs: bytes in memory or a file.
struct TLoader {
  const char* name;  // also the test's name suffix
  bool fromFile;
  // Reads source (a path for a loader from a file, else the name that errors use) into file;
  // bytes are what the source holds.
  void (*load)(TZvkFile& file, const TBytes& bytes, const std::string& source);
};

inline void PrintTo(const TLoader& loader, std::ostream* out) {
  *out << loader.name;
}

// LoadFromStream, LoadFile, and the streaming reader on bytes and on files in blocks of a few
// bytes, so that records straddle blocks at every place.
extern const TLoader kLoaders[5];

// Where loader reads bytes from: for a loader from a file, a file named like name in a scratch
// folder of the test program, written now; else name itself.
std::string PlaceFor(const TLoader& loader, const TBytes& bytes, const std::string& name);
