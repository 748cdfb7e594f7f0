// What the commands share to read a unit data file through the streaming reader, and to walk a
// file object the same way, so that each output is written by one visitor for both.
#pragma once

#include <cstdint>
#include <string>

#include "ZvkFile.h"
#include "ZvkReader.h"

namespace zvktool {

// A file's header values and how much it holds, as a check of the whole file finds them.
struct TFileCounts {
  int32_t Version = 0;
  int32_t StandardCount = 0;
  int32_t CustomCount = 0;
  long long Entries = 0;
  long long CustomEntries = 0;  // the entries of the custom table
  long long Modifications = 0;
};

// Reads the whole file at path, checking it as loading does, and counts what it holds. Raises
// what loading raises.
TFileCounts CountFile(const std::string& path);
TFileCounts CountTree(const TZvkFile& file);

// Hands the entries of file to visitor in list order, as the reader hands out those of a file:
// Entry, its Modifications, EntryEnd.
void VisitEntries(const TZvkFile& file, TZvkVisitor& visitor);

}  // namespace zvktool
