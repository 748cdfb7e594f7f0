// The memory of modifications and entries: whoever made one, the library while loading or a
// program with any form of new, the lists own it and delete frees it, one at a time and in any
// order, and nothing of the file's memory goes with it. Memory freed too early shows as a use after
// free (under the sanitizers) or as changed values; memory never freed shows in the count of live
// allocations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "AllocationProbe.h"
#include "Errors.h"
#include "ZvkFile.h"
#include "ZvkTestSupport.h"

namespace {

// Longer than any text kept inside std::string itself, so every text has heap memory of its own.
std::string LongText(int i) {
  std::string text = "text of modification ";
  text += std::to_string(i);
  text.append(40, '.');
  return text;
}

// Entries of 1, 2, ... count modifications of every type code, ids "m000", "m001", ...
TBytes FileOfEntries(int count) {
  TZvkFile file;
  int id = 0;
  for (int e = 0; e < count; ++e) {
    auto* entry = new TUnitEntry(e % 2 == 1);
    file.Entries.Add(entry);
    entry->StandardId = PackedId("hfoo");
    entry->NewId = e % 2 ? PackedId("h00" + std::to_string(e % 10)) : 0;
    for (int m = 0; m <= e; ++m, ++id) {
      const int32_t codes[] = {0, 1, 3, 9};
      std::string name = std::to_string(1000 + id);
      name[0] = 'm';
      auto& params = AddParams(*entry, name, codes[id % 4]);
      params.IntValue = id;
      params.RealValue = static_cast<float>(id) / 4;
      params.StringValue = LongText(id);
      params.Trailer = static_cast<uint32_t>(id);
    }
  }
  return SavedBytes(file);
}

// One line per modification that the file holds, in order.
std::vector<std::string> ModificationLines(const TZvkFile& file) {
  std::vector<std::string> lines;
  for (const TUnitEntry* entry : file.Entries)
    for (const TUnitParams* p : entry->Params)
      lines.push_back(std::string(p->ModIdText) + ' ' + std::to_string(p->VarType) + ' ' +
                      std::to_string(p->IntValue) + ' ' + std::to_string(p->RealValue) + ' ' +
                      p->StringValue + ' ' + std::to_string(p->Trailer));
  return lines;
}

// Types that programs may derive: larger than the base class, some of extended alignment, so that
// deleting one through the base must free the size and alignment of the derived type.
struct TTaggedParams : TUnitParams {
  char Tag[1];
};
struct TAnnotatedParams : TUnitParams {
  char Note[57];
};
struct alignas(64) TAlignedParams : TUnitParams {
  char Cache[64];
};

template <class T, std::size_t N>
TUnitParams* Filled(T* params, char (&bytes)[N]) {
  std::memset(bytes, 0xA5, N);
  return params;
}

}  // namespace

TEST(TUnitParamsMemory, EveryWayOfMakingOneIsUndoneByDelete) {
  const struct {
    const char* name;
    TUnitParams* (*make)();
    std::size_t alignment;
  } cases[] = {
      {"new", [] { return new TUnitParams; }, alignof(TUnitParams)},
      {"new()", [] { return new TUnitParams(); }, alignof(TUnitParams)},
      {"nothrow", [] { return new (std::nothrow) TUnitParams; }, alignof(TUnitParams)},
      {"make_unique", [] { return std::make_unique<TUnitParams>().release(); },
       alignof(TUnitParams)},
      {"derived, one byte more",
       [] {
         auto* p = new TTaggedParams;
         return Filled(p, p->Tag);
       },
       alignof(TTaggedParams)},
      {"derived, 57 bytes more",
       [] {
         auto* p = new TAnnotatedParams;
         return Filled(p, p->Note);
       },
       alignof(TAnnotatedParams)},
      {"derived, aligned to 64",
       [] {
         auto* p = new TAlignedParams;
         return Filled(p, p->Cache);
       },
       64},
      {"derived, aligned to 64, nothrow",
       [] {
         auto* p = new (std::nothrow) TAlignedParams;
         return Filled(p, p->Cache);
       },
       64},
  };
  for (const auto& c : cases) {
    const long long before = LiveAllocations();
    TUnitParams* params = c.make();
    ASSERT_NE(params, nullptr) << c.name;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(params) % c.alignment, 0u) << c.name;
    params->VarType = 3;
    params->StringValue = LongText(1);
    params->Trailer = 7;
    EXPECT_EQ(params->StringValue, LongText(1)) << c.name;
    delete params;
    EXPECT_EQ(LiveAllocations(), before) << c.name;
  }

  // In storage of the program's own, with nothing allocated for it.
  const long long before = LiveAllocations();
  alignas(TUnitParams) unsigned char storage[sizeof(TUnitParams)];
  auto* placed = new (storage) TUnitParams;
  placed->ModId = PackedId("unam");
  EXPECT_EQ(static_cast<void*>(placed), static_cast<void*>(storage));
  placed->~TUnitParams();
  EXPECT_EQ(LiveAllocations(), before);
}

TEST(TUnitParamsMemory, LoadedOnesAreDeletedInAnyOrder) {
  const TBytes bytes = FileOfEntries(6);
  TZvkFile reference;
  LoadBytes(reference, bytes);
  const std::vector<std::string> all = ModificationLines(reference);

  // Which modification of each entry goes first: positions counted from the front (>= 0) or the
  // back (< 0) of the entry's list as it is then.
  const struct {
    const char* name;
    std::vector<int> positions;
  } orders[] = {
      {"front first", {0, 0, 0}},
      {"back first", {-1, -1, -1}},
      {"middle first", {1, 1, -2}},
  };
  for (const auto& order : orders) {
    const long long before = LiveAllocations();
    {
      TZvkFile file;
      LoadBytes(file, bytes);
      std::vector<std::string> kept = all;
      std::size_t first = 0;  // of the entry's lines in kept
      for (TUnitEntry* entry : file.Entries) {
        for (const int position : order.positions) {
          const int count = entry->Params.Count();
          if (count == 0) break;
          const int index =
              position >= 0 ? std::min(position, count - 1) : std::max(count + position, 0);
          entry->Params.Delete(index);
          kept.erase(kept.begin() + static_cast<long>(first) + index);
        }
        first += static_cast<std::size_t>(entry->Params.Count());
      }
      // The entry in the middle goes whole; what is left must read as it was loaded.
      const std::size_t middle = static_cast<std::size_t>(file.Entries.Count() / 2);
      std::size_t skipped = 0;
      for (std::size_t e = 0; e < middle; ++e)
        skipped +=
            static_cast<std::size_t>(file.Entries.Items(static_cast<int>(e))->Params.Count());
      kept.erase(kept.begin() + static_cast<long>(skipped),
                 kept.begin() + static_cast<long>(skipped) +
                     file.Entries.Items(static_cast<int>(middle))->Params.Count());
      file.Entries.Delete(static_cast<int>(middle));
      EXPECT_EQ(ModificationLines(file), kept) << order.name;
    }
    EXPECT_EQ(LiveAllocations(), before) << order.name;
  }
}

TEST(TUnitParamsMemory, LoadedAndMadeOnesShareAList) {
  const long long before = LiveAllocations();
  {
    TZvkFile file;
    LoadBytes(file, FileOfEntries(3));
    TUnitEntry& entry = *file.Entries.Items(2);

    // A second record read into the same entry: its modifications join the loaded ones.
    TMemoryStream stream;
    const TBytes record = TFileBytes()
                              .Id("hkni")
                              .Id("")
                              .I32(2)
                              .Id("unam")
                              .I32(3)
                              .Str(LongText(90))
                              .I32(0)
                              .Id("uhpm")
                              .I32(0)
                              .I32(450)
                              .I32(0)
                              .Bytes();
    stream.Write(record.data(), record.size());
    stream.Seek(0);
    entry.LoadProperties(stream);
    AddParams(entry, "made", 3).StringValue = LongText(91);
    // A loaded modification read over again, its text replaced.
    stream.Seek(12);
    entry.Params.Items(0)->LoadProperty(stream);
    ASSERT_EQ(entry.Params.Count(), 3 + 2 + 1);
    EXPECT_EQ(entry.Params.Items(0)->StringValue, LongText(90));
    EXPECT_STREQ(entry.Params.Items(3)->ModIdText, "unam");
    EXPECT_EQ(entry.Params.Items(4)->IntValue, 450);

    // One of each kind goes, then the rest with the file.
    entry.Params.Delete(5);
    entry.Params.Delete(3);
    entry.Params.Delete(1);
    EXPECT_EQ(entry.Params.Items(0)->StringValue, LongText(90));
    EXPECT_EQ(entry.Params.Items(2)->IntValue, 450);
  }
  EXPECT_EQ(LiveAllocations(), before);
}

TEST(TUnitParamsMemory, FailedLoadsKeepNothingAndLeaveTheStream) {
  const TBytes whole = FileOfEntries(4);
  TZvkFile file;
  LoadBytes(file, FileOfEntries(1));
  const std::string described = Describe(file);
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    TMemoryStream stream;
    stream.Write("head", 4);  // loading starts at the position, not at the buffer's start
    stream.Write(whole.data(), cut);
    stream.Seek(4);
    const long long before = LiveAllocations();
    EXPECT_THROW(file.LoadFromStream(stream), kestrin::EFormatError) << "cut at " << cut;
    EXPECT_EQ(LiveAllocations(), before) << "cut at " << cut;
    EXPECT_EQ(stream.Position(), 4u) << "cut at " << cut;
  }
  EXPECT_EQ(Describe(file), described);

  // The whole file loads and leaves the stream after its last record, before what follows.
  TMemoryStream stream;
  stream.Write(whole.data(), whole.size());
  stream.Write("tail", 4);
  stream.Seek(0);
  file.LoadFromStream(stream);
  EXPECT_EQ(stream.Position(), whole.size());
  EXPECT_EQ(file.Entries.Count(), 1 + 4);
}
