// Zvk: reading and writing Warcraft III unit data files (extension "zvk").
//
// One file is held in memory as a tree: TZvkFile (header values and unit entries) owns its
// TUnitEntry objects, each of which owns its TUnitParams (one modification each).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "MemoryStream.h"
#include "TypedList.h"
#include "ZvkRecords.h"

#ifndef ZVK_API
#define ZVK_API __attribute__((visibility("default")))
#endif

// One modification: field id, value type code and value.
class ZVK_API TUnitParams {
 public:
  // Inline on purpose: programs create and destroy modifications without calling the library.
  TUnitParams() = default;
  virtual ~TUnitParams() = default;

  uint32_t ModId = 0;      // the four id bytes; the first byte is the low byte
  char ModIdText[5] = {};  // ModId as text, set by loading only
  int32_t VarType = 0;     // 0 integer, 1 and 2 real, 3 string, other codes carry no value
  int32_t IntValue = 0;
  float RealValue = 0;
  std::string StringValue;
  uint32_t Trailer = 0;

  void LoadProperty(TMemoryStream& stream);
  void SaveProperty(TMemoryStream& stream) const;
  std::string LoadStringA(TMemoryStream& stream);
  void WriteString(TMemoryStream& stream, const std::string& text) const;
};

// One unit: its two ids and its modifications.
class ZVK_API TUnitEntry {
 public:
  explicit TUnitEntry(bool custom);
  virtual ~TUnitEntry();

  TUnitEntry(const TUnitEntry&) = delete;
  TUnitEntry& operator=(const TUnitEntry&) = delete;

  uint32_t StandardId = 0;
  char StandardIdText[5] = {};
  uint32_t NewId = 0;
  char NewIdText[5] = {};
  int32_t ModCount = 0;
  TTypedList<TUnitParams> Params{true};
  bool IsCustom = false;

  void LoadProperties(TMemoryStream& stream);
  void SaveUnit(TMemoryStream& stream);
};

// One unit data file. ZvkReader.h reads a file without building one, ZvkWriter.h writes one
// without it.
class ZVK_API TZvkFile {
 public:
  TZvkFile();
  virtual ~TZvkFile();

  TZvkFile(const TZvkFile&) = delete;
  TZvkFile& operator=(const TZvkFile&) = delete;

  int32_t Version = 0;
  int32_t StandardCount = 0;
  int32_t CustomCount = 0;
  TTypedList<TUnitEntry> Entries{true};

  // Appends the entries of the file at path. On any error this object is left as it was.
  void LoadFile(const std::string& path);
  // Writes this object to path through TZvkWriter (see there for what path may lead to): the
  // previous file at path is replaced only by a complete new one. A text holding a zero byte
  // raises EFormatError before anything is written.
  void SaveFile(const std::string& path);
  // LoadFile and SaveFile on bytes in memory, from and at the stream's position. Data that ends
  // too early raises EFormatError naming stream.FileName and the offset; this object and the
  // stream's position are then left as they were. A load leaves the stream after the last record.
  void LoadFromStream(TMemoryStream& stream);
  void SaveToStream(TMemoryStream& stream);
  int32_t GetCustomCount() const;
};

// Constructs a file object and loads path into it; the caller owns the result.
ZVK_API std::unique_ptr<TZvkFile> LoadZvkFile(const std::string& path);
// Saves file to path; does nothing when file is null.
ZVK_API void SaveZvkFile(TZvkFile* file, const std::string& path);

// A file object's records as the reader hands them out and the writer takes them; the text of a
// view points into the object, so it is valid while the object and its text are unchanged.
inline TUnitParamsView ViewOf(const TUnitParams& mod) {
  TUnitParamsView view;
  view.ModId = mod.ModId;
  view.VarType = mod.VarType;
  view.IntValue = mod.IntValue;
  view.RealValue = mod.RealValue;
  view.StringValue = mod.StringValue;
  view.Trailer = mod.Trailer;
  return view;
}
inline TUnitEntryView ViewOf(const TUnitEntry& entry) {
  TUnitEntryView view;
  view.StandardId = entry.StandardId;
  view.NewId = entry.NewId;
  view.ModCount = entry.ModCount;
  view.IsCustom = entry.IsCustom;
  return view;
}
