/*
 * Implements the editor's window-free decisions: race strings to tree nodes and captions, tree
 * labels, grid cell colours, value checks against the catalogue, the window title, and custom
 * units. Colour and validity choices rest on IsValidValue and the unit's own property lookups. The
 * replace functions empty the list of custom units and reset the standard ones before applying a
 * file, so a file always lands on game data values.
 */
#include "EditorRules.h"

#include <algorithm>
#include <filesystem>

#include "UnitExchange.h"

namespace {

struct TRaceName {
  std::string_view race;
  TRaceNode node;
};
// Compared exactly; a race not listed here, "neutral" included, falls to Neutral in RaceNodeOf.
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
  // Reached for Neutral and for any value outside the named enumerators.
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

bool IsFieldEditable(const TUnit& unit, std::string_view fieldId) {
  return unit.FindProperty(fieldId).has_value();
}

TCellColour ChooseCellColour(int col, int row, const TLVUnit* descriptor, std::string_view text,
                             const TUnit* selectedUnit) {
  // The order of tests sets priority: a lacking field is dimmed before its text is checked, and
  // red wins over yellow.
  if (col == 0 || row == 0) return TCellColour::ButtonFace;
  if (descriptor == nullptr) return TCellColour::Window;
  if (selectedUnit != nullptr && !IsFieldEditable(*selectedUnit, descriptor->Id)) {
    return TCellColour::Dimmed;
  }
  if (!IsValidValue(descriptor->TypeName, text)) return TCellColour::Red;
  if (selectedUnit != nullptr && selectedUnit->IsPropertyModified(descriptor->Id)) {
    return TCellColour::Yellow;
  }
  return TCellColour::Window;
}

int FirstInvalidField(const TUnit& unit, const TMetaData& catalogue) {
  const auto& fields = catalogue.Items;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!IsValidValue(fields[i].TypeName, unit.GetValue(fields[i].Id))) return static_cast<int>(i);
  }
  return -1;
}

bool AllValuesValid(const TUnit& unit, const TMetaData& catalogue) {
  return FirstInvalidField(unit, catalogue) < 0;
}

// Example: natural 150, room 200, minValueWidth 120 gives yielding max(80, 100) = 100, so width
// 100; a negative room ends at 0 through the outer max.
int CaptionColumnWidth(int natural, int room, int minValueWidth) {
  const int yielding = std::max(room - minValueWidth, room / 2);
  return std::max(0, std::min(natural, yielding));
}

std::string EditorTitle(std::string_view caption, const TDocumentState& document) {
  std::string title(caption);
  if (!document.Path().empty()) {
    title += " - ";
    title += std::filesystem::path(document.Path()).filename().string();
  }
  if (document.Modified()) title += " *";
  return title;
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
  // Only each property's StandardValue is carried over, so edits made to source are not copied.
  for (const TUnitProperty property : source.Properties) {
    unit->AddProperty(property.Id, property.StandardValue);
  }
  unit->Race = source.Race;
  unit->SetValue("unam", name);
  return unit;
}

void RemoveCustomUnitsAndReset(TUnitList& units) {
  int i = 0;
  // The index advances only when nothing was deleted, because Delete shifts the later items down
  // one place.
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
  // Read before the reset, so a file that fails raises while units are still unchanged.
  const TMemoryStream data = ReadUnitData(path);
  RemoveCustomUnitsAndReset(units);
  ApplyUnitData(units, data);
}
