// Small builders for catalogues, units and file trees, shaped as loading would leave them.
#pragma once

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "Conversions.h"
#include "MetaData.h"
#include "Tunit.h"
#include "UnitExchange.h"
#include "ZvkFile.h"

struct FieldRow {
  const char* id;
  const char* typeName;
  const char* caption;
};

inline TMetaData MakeCatalogue(std::initializer_list<FieldRow> rows) {
  TMetaData catalogue;
  for (const FieldRow& row : rows)
    catalogue.Items.push_back({row.id, std::string(row.id) + "Field", row.typeName, row.caption});
  return catalogue;
}

// The catalogue most tests use: one field of every type code, in an order that differs from the
// order in which the test units receive their properties.
inline TMetaData TestCatalogue() {
  return MakeCatalogue({{"unam", "string", "Name"},
                        {"uhpm", "int", "Hit Points"},
                        {"ua1b", "attackBits", "Attack Bits"},
                        {"ucol", "float", "Collision Size"},
                        {"usca", "ufloat", "Scaling Value"},
                        {"utip", "string", "Tooltip"}});
}

struct PropertyRow {
  const char* id;
  const char* value;
};

inline std::unique_ptr<TUnit> MakeUnit(const std::string& baseId,
                                       std::initializer_list<PropertyRow> properties,
                                       const std::string& race = "human") {
  auto unit = std::make_unique<TUnit>();
  unit->BaseId = baseId;
  unit->Race = race;
  for (const PropertyRow& property : properties) unit->AddProperty(property.id, property.value);
  return unit;
}

// A footman with the values the game data gives, plus a field the catalogue does not know.
inline std::unique_ptr<TUnit> Footman() {
  return MakeUnit("hfoo", {{"utip", "Footman tip"},
                           {"usca", "1.0"},
                           {"ucol", "0.5"},
                           {"ua1b", "0"},
                           {"uhpm", "100"},
                           {"unam", "Footman"},
                           {"ulev", "007"},
                           {"uxxx", "outside"}});
}

inline std::unique_ptr<TUnit> Peasant() {
  return MakeUnit("hpea", {{"unam", "Peasant"}, {"uhpm", "220"}, {"ucol", "16"}});
}

inline std::unique_ptr<TUnit> CustomOf(const TUnit& base, const std::string& customId) {
  auto unit = std::make_unique<TUnit>();
  unit->BaseId = base.BaseId;
  unit->CustomId = customId;
  unit->IsCustom = true;
  unit->Race = base.Race;
  for (const TUnitProperty& property : base.Properties)
    unit->AddProperty(property.Id, property.StandardValue);
  return unit;
}

// Copies an id's text form as loading sets it: at most four characters and a terminator.
inline void SetIdText(char (&target)[5], const std::string& text) {
  std::memset(target, 0, sizeof target);
  std::memcpy(target, text.data(), std::min<std::size_t>(text.size(), 4));
}

inline std::unique_ptr<TUnitParams> Modification(const std::string& id, int32_t varType) {
  auto params = std::make_unique<TUnitParams>();
  params->ModId = PackId(id);
  SetIdText(params->ModIdText, id);
  params->VarType = varType;
  return params;
}

inline std::unique_ptr<TUnitParams> IntMod(const std::string& id, int32_t value) {
  auto params = Modification(id, 0);
  params->IntValue = value;
  return params;
}

inline std::unique_ptr<TUnitParams> RealMod(const std::string& id, float value, int32_t code = 1) {
  auto params = Modification(id, code);
  params->RealValue = value;
  return params;
}

inline std::unique_ptr<TUnitParams> TextMod(const std::string& id, const std::string& value) {
  auto params = Modification(id, 3);
  params->StringValue = value;
  return params;
}

// Appends an entry to file and returns it, so the caller can add its modifications.
inline TUnitEntry& AddEntry(TZvkFile& file, const std::string& standardId,
                            const std::string& newId = "") {
  auto entry = std::make_unique<TUnitEntry>(!newId.empty());
  entry->StandardId = PackId(standardId);
  SetIdText(entry->StandardIdText, standardId);
  entry->NewId = PackId(newId);
  SetIdText(entry->NewIdText, newId);
  TUnitEntry& added = *entry;
  file.Entries.Add(entry.release());
  return added;
}

inline void AddMod(TUnitEntry& entry, std::unique_ptr<TUnitParams> params) {
  entry.Params.Add(params.release());
  entry.ModCount = entry.Params.Count();
}

// Sets the decimal separator for one test and restores the previous one afterwards.
class DecimalSeparatorScope {
 public:
  explicit DecimalSeparatorScope(char separator) : previous_(kestrin::DecimalSeparator()) {
    kestrin::SetDecimalSeparator(separator);
  }
  ~DecimalSeparatorScope() { kestrin::SetDecimalSeparator(previous_); }
  DecimalSeparatorScope(const DecimalSeparatorScope&) = delete;
  DecimalSeparatorScope& operator=(const DecimalSeparatorScope&) = delete;

 private:
  char previous_;
};
