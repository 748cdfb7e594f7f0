/*
 * Counts a file's header values, entries and modifications, either from the streaming reader
 * through a visitor that declines each entry's modifications, or from a loaded file object. It
 * also replays a loaded object's entries to any visitor in the reader's call order.
 */
#include "FileWalk.h"

namespace zvktool {

namespace {

class TCounter final : public TZvkVisitor {
 public:
  void Header(int32_t version, int32_t standardCount) override {
    counts.Version = version;
    counts.StandardCount = standardCount;
  }
  void CustomTable(int32_t customCount) override { counts.CustomCount = customCount; }
  bool Entry(const TUnitEntryView& entry) override {
    ++counts.Entries;
    if (entry.IsCustom) ++counts.CustomEntries;
    // A negative modification count adds nothing to the total.
    if (entry.ModCount > 0) counts.Modifications += entry.ModCount;
    return false;  // only counted: the reader still checks them
  }

  TFileCounts counts;
};

}  // namespace

TFileCounts CountFile(const std::string& path) {
  TCounter counter;
  ReadZvk(path, counter);
  return counter.counts;
}

TFileCounts CountTree(const TZvkFile& file) {
  TFileCounts counts;
  counts.Version = file.Version;
  counts.StandardCount = file.StandardCount;
  counts.CustomCount = file.CustomCount;
  counts.Entries = file.Entries.Count();
  counts.CustomEntries = file.GetCustomCount();
  for (const TUnitEntry* entry : file.Entries) counts.Modifications += entry->Params.Count();
  return counts;
}

void VisitEntries(const TZvkFile& file, TZvkVisitor& visitor) {
  for (const TUnitEntry* entry : file.Entries) {
    // Modifications go to the visitor only when its Entry returns true; EntryEnd follows each
    // entry either way.
    if (visitor.Entry(ViewOf(*entry)))
      for (const TUnitParams* mod : entry->Params) visitor.Modification(ViewOf(*mod));
    visitor.EntryEnd();
  }
}

}  // namespace zvktool
