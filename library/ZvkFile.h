// Zvk: reading and writing Warcraft III unit data files (extension "zvk").
//
// One file is held in memory as a tree: TZvkFile (header values and unit entries) owns its
// TUnitEntry objects, each of which owns its TUnitParams (one modification each).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "MemoryStream.h"
#include "TypedList.h"

#ifndef ZVK_API
#define ZVK_API __attribute__((visibility("default")))
#endif

namespace zvk_internal {
class TParamsBlock;
}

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

  // Memory. Loading places the modifications of one entry side by side in one block rather than
  // asking the heap for each, since a file holds hundreds of thousands of them. delete frees a
  // modification whichever way it was made: every allocation carries, right after the object, a
  // link to its block, or null when it was allocated alone. A block counts the objects still in
  // it and goes back to the heap with the last one, so one modification kept keeps its entry's
  // block. Make modifications with new, not ::new, which leaves the link out; the forms with
  // nothrow, a place or an alignment keep their usual meaning.
  static void* operator new(std::size_t size) {
    void* memory = ::operator new(LinkOffset(size) + sizeof(TBlock*));
    LinkOf(memory, size) = nullptr;
    return memory;
  }
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    void* memory = ::operator new(LinkOffset(size) + sizeof(TBlock*), std::nothrow);
    if (memory) LinkOf(memory, size) = nullptr;
    return memory;
  }
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  // A derived type of extended alignment is never placed in a block, so it needs no link.
  static void* operator new(std::size_t size, std::align_val_t alignment) {
    return ::operator new(size, alignment);
  }
  static void* operator new(std::size_t size, std::align_val_t alignment,
                            const std::nothrow_t&) noexcept {
    return ::operator new(size, alignment, std::nothrow);
  }

  static void operator delete(void* memory, std::size_t size) noexcept {
    if (!memory) return;
    if (TBlock* block = LinkOf(memory, size))
      ReleaseFromBlock(block);
    else
      ::operator delete(memory);
  }
  static void operator delete(void* memory, std::size_t, std::align_val_t alignment) noexcept {
    ::operator delete(memory, alignment);
  }
  // Those that match the placing forms, called when a constructor throws.
  static void operator delete(void* memory, const std::nothrow_t&) noexcept {
    ::operator delete(memory);
  }
  static void operator delete(void* memory, std::align_val_t alignment,
                              const std::nothrow_t&) noexcept {
    ::operator delete(memory, alignment);
  }
  static void operator delete(void*, void*) noexcept {}

 private:
  friend class zvk_internal::TParamsBlock;

  // The head of a block: the number of objects still in it. Objects of one block may be deleted
  // on different threads, as separately allocated ones could.
  struct TBlock {
    std::atomic<std::size_t> Live;
  };
  // A place in a block, with the block; only loading makes objects there.
  struct TBlockSlot {
    void* Memory;
    TBlock* Block;
  };
  static void* operator new(std::size_t size, TBlockSlot slot) noexcept {
    LinkOf(slot.Memory, size) = slot.Block;
    return slot.Memory;
  }
  static void operator delete(void*, TBlockSlot) noexcept {}

  static constexpr std::size_t LinkOffset(std::size_t size) {
    return (size + alignof(TBlock*) - 1) / alignof(TBlock*) * alignof(TBlock*);
  }
  static TBlock*& LinkOf(void* memory, std::size_t size) {
    return *static_cast<TBlock**>(
        static_cast<void*>(static_cast<char*>(memory) + LinkOffset(size)));
  }
  static void ReleaseFromBlock(TBlock* block) noexcept {
    if (block->Live.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    block->~TBlock();
    ::operator delete(block);
  }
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

// One unit data file.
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
  // Writes this object to path. The previous file at path is replaced only by a complete new one.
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
