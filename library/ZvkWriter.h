// Writes a unit data file straight from records, entry by entry, without building a TZvkFile.
// TZvkFile::SaveFile writes through it too, so both give the same bytes and treat paths alike.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "ZvkRecords.h"

#ifndef ZVK_API
#define ZVK_API __attribute__((visibility("default")))
#endif

// The file it writes replaces whatever regular file path leads to (following symbolic links), or
// is created there, and only once Commit has written and flushed all of it: until then, and for
// ever if Commit is never reached, the previous file stays as it was and nothing is left beside
// it. A file with other hard links keeps them: it is overwritten in place, after the new bytes
// have been written whole elsewhere first. A pipe or a character device (/dev/stdout) is written
// in place as the entries come; a folder, a socket or a block device is refused, and so is a file
// that may not be written, as a plain write would refuse it.
//
//   TZvkWriter writer(path, standardCount, customCount);
//   for (each entry, the standard ones first) writer.AddEntry(standardId, newId, mods);
//   writer.Commit();
class ZVK_API TZvkWriter {
 public:
  // Starts a file of version 1 whose standard table will hold standardCount entries and whose
  // custom table customCount. Raises EFCreateError ("Cannot create file %s") when path cannot
  // take the file, std::invalid_argument for a count below 0.
  TZvkWriter(const std::string& path, std::int32_t standardCount, std::int32_t customCount);
  ~TZvkWriter();
  TZvkWriter(const TZvkWriter&) = delete;
  TZvkWriter& operator=(const TZvkWriter&) = delete;

  // Writes the next entry with its modifications, in order: the first standardCount entries form
  // the standard table, the next customCount the custom table. A text holding a zero byte cannot
  // be stored and raises EFormatError before any byte of the entry is written. Raises
  // std::logic_error for an entry beyond the announced ones, EWriteError naming path when writing
  // fails. After a failed write the file is lost: every later call raises std::logic_error, and
  // the previous file stays.
  void AddEntry(std::uint32_t standardId, std::uint32_t newId,
                std::span<const TUnitParamsView> mods);

  // Puts the file in place. Raises std::logic_error when fewer entries were added than announced
  // (the file is then not written), EWriteError or EFCreateError when it cannot be completed.
  void Commit();

 private:
  class TImpl;
  std::unique_ptr<TImpl> impl_;
};
