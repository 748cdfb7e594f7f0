// Helpers of the Zvk tests: byte vectors in the file's layout, a scratch folder, file access and
// a readable dump of a whole file object.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ZvkFile.h"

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
