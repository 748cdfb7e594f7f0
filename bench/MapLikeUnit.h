// A unit shaped like a map's, shared by the benchmarks of the file and of merging.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ZvkFile.h"

constexpr uint32_t kFootmanId = 0x6F6F6668;  // "hfoo"

// Appends a unit of 20 modifications, mostly numbers, one in four a text of a unit's name or
// tooltip length; seed varies its values and text lengths. Returns its size in the file.
inline std::size_t AddMapLikeUnit(TZvkFile& file, bool custom, uint32_t standardId, uint32_t newId,
                                  int seed) {
  auto* entry = new TUnitEntry(custom);
  file.Entries.Add(entry);
  entry->StandardId = standardId;
  entry->NewId = newId;
  std::size_t bytes = 12;
  for (int i = 0; i < 20; ++i) {
    auto* params = new TUnitParams;
    entry->Params.Add(params);
    params->ModId = 0x6D616E75u + static_cast<uint32_t>(i);  // "unam" and neighbours
    params->VarType = i % 4;
    params->IntValue = seed * 20 + i;
    params->RealValue = static_cast<float>(i) * 0.5f;
    if (params->VarType == 3)
      params->StringValue.assign(16 + static_cast<std::size_t>(seed + i) % 48,
                                 static_cast<char>('a' + i));
    bytes += 12 + (params->VarType == 3 ? params->StringValue.size() + 1 : 4);
  }
  return bytes;
}
