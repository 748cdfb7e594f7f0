// Builds unit data file objects in a few lines, as a caller of the library builds them.
#pragma once

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "ZvkFile.h"

// Up to four bytes, the first one lowest, zero-padded: Id("hfoo"), Id({"a\0b", 3}).
inline uint32_t Id(std::string_view bytes) {
  uint32_t id = 0;
  for (std::size_t i = 0; i < bytes.size() && i < 4; ++i)
    id |= uint32_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  return id;
}

inline TUnitParams* Mod(std::string_view id, int32_t type, uint32_t trailer = 0) {
  auto* mod = new TUnitParams;
  mod->ModId = Id(id);
  mod->VarType = type;
  mod->Trailer = trailer;
  return mod;
}

inline TUnitParams* IntMod(std::string_view id, int32_t value) {
  TUnitParams* mod = Mod(id, 0);
  mod->IntValue = value;
  return mod;
}

inline TUnitParams* RealMod(std::string_view id, float value, int32_t type = 1) {
  TUnitParams* mod = Mod(id, type);
  mod->RealValue = value;
  return mod;
}

inline TUnitParams* RealBitsMod(std::string_view id, uint32_t bits) {
  return RealMod(id, std::bit_cast<float>(bits));
}

inline TUnitParams* TextMod(std::string_view id, std::string text) {
  TUnitParams* mod = Mod(id, 3);
  mod->StringValue = std::move(text);
  return mod;
}

inline TUnitParams* WithTrailer(TUnitParams* mod, uint32_t trailer) {
  mod->Trailer = trailer;
  return mod;
}

// The entry takes the modifications, and the file takes the entry.
inline TUnitEntry* AddEntry(TZvkFile& file, bool custom, std::string_view standardId,
                            std::string_view newId, std::initializer_list<TUnitParams*> mods) {
  auto* entry = new TUnitEntry(custom);
  entry->StandardId = Id(standardId);
  entry->NewId = Id(newId);
  for (TUnitParams* mod : mods) entry->Params.Add(mod);
  file.Entries.Add(entry);
  return entry;
}
