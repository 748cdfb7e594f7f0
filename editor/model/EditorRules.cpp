#include "EditorRules.h"

#include "UnitExchange.h"

namespace {

struct TRaceName {
  std::string_view race;
  TRaceNode node;
};
constexpr TRaceName kRaceNames[] = {
    {"human", TRaceNode::Human},
    {"orc", TRaceNode::Orc},
    {"undead", TRaceNode::Undead},
    {"nightelf", TRaceNode::NightElf},
};

}  // namespace

const char* RaceNodeCaption(TRaceNode node) {
  switch (node) {
    case TRaceNode::Human:
      return "Human";
    case TRaceNode::Orc:
      return "Orc";
    case TRaceNode::Undead:
      return "Undead";
    case TRaceNode::NightElf:
      return "Night Elf";
    case TRaceNode::Neutral:
      break;
  }
  return "Neutral";
}

TRaceNode RaceNodeOf(std::string_view race) {
  for (const auto& name : kRaceNames) {
    if (race == name.race) return name.node;
  }
  return TRaceNode::Neutral;
}

std::string UnitLabel(const TUnit& unit) {
  return kestrin::Format("%s (%s)", unit.GetValue("unam"), unit.OwnId());
}

TCellColour ChooseCellColour(int col, int row, const TLVUnit* descriptor, std::string_view text,
                             const TUnit* selectedUnit) {
  if (col == 0 || row == 0) return TCellColour::ButtonFace;
  if (descriptor == nullptr) return TCellColour::Window;
  if (!IsValidValue(descriptor->TypeName, text)) return TCellColour::Red;
  if (selectedUnit != nullptr && selectedUnit->IsPropertyModified(descriptor->Id)) {
    return TCellColour::Yellow;
  }
  return TCellColour::Window;
}

bool AllValuesValid(const TUnit& unit, const TMetaData& catalogue) {
  for (const TMeta& field : catalogue.Items) {
    if (!IsValidValue(field.TypeName, unit.GetValue(field.Id))) return false;
  }
  return true;
}

bool IsValidUnitIdLength(std::string_view id) {
  return id.size() == 4;
}

std::unique_ptr<TUnit> CreateCustomUnit(const TUnit& source, const std::string& customId,
                                        const std::string& name) {
  auto unit = std::make_unique<TUnit>();
  unit->BaseId = source.BaseId;
  unit->CustomId = customId;
  unit->IsCustom = true;
  unit->Properties.reserve(source.Properties.size());
  for (const TUnitProperty property : source.Properties) {
    unit->AddProperty(property.Id, property.StandardValue);
  }
  unit->Race = source.Race;
  unit->SetValue("unam", name);
  return unit;
}

void RemoveCustomUnitsAndReset(TUnitList& units) {
  int i = 0;
  while (i < units.Count()) {
    TUnit* unit = units.Items(i);
    if (unit->IsCustom) {
      units.Delete(i);
    } else {
      unit->Reset();
      ++i;
    }
  }
}

void ReplaceWithUnitFile(TUnitList& units, const TZvkFile& file) {
  RemoveCustomUnitsAndReset(units);
  ApplyUnitFile(units, file);
}

void ReplaceWithUnitDataFile(TUnitList& units, const std::string& path) {
  const TMemoryStream data = ReadUnitData(path);
  RemoveCustomUnitsAndReset(units);
  ApplyUnitData(units, data);
}
