// Decisions of the editor's windows, kept free of any window so that tests can call them.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "MetaData.h"
#include "Tunit.h"
#include "ZvkFile.h"

// The five race nodes of the unit tree, in tree order.
enum class TRaceNode { Human, Orc, Undead, NightElf, Neutral };
inline constexpr int kRaceNodeCount = 5;
// "Human", "Orc", "Undead", "Night Elf", "Neutral".
const char* RaceNodeCaption(TRaceNode node);
// Exact, case-sensitive comparison with "human", "orc", "undead" and "nightelf"; every other
// race, the empty one included, goes to Neutral.
TRaceNode RaceNodeOf(std::string_view race);

// The tree label: the current name (the text "0" for a unit without one), then the unit's own id
// in parentheses.
std::string UnitLabel(const TUnit& unit);

// Names the field that a value cell of the property grid shows.
struct TLVUnit {
  std::string Id;
  std::string TypeName;
};

enum class TCellColour { ButtonFace, Red, Yellow, Window };
// The colour of grid cell (col, row) holding text: the caption column and the header row are
// button face, an invalid value red (even when also modified), a modified value of the selected
// unit yellow, anything else the window colour.
TCellColour ChooseCellColour(int col, int row, const TLVUnit* descriptor, std::string_view text,
                             const TUnit* selectedUnit);

// Whether every catalogue field of unit holds a value valid for its type; a selection change is
// allowed only then.
bool AllValuesValid(const TUnit& unit, const TMetaData& catalogue);

// Create New Unit accepts an id of exactly four bytes: a unit data file stores four.
bool IsValidUnitIdLength(std::string_view id);
// A custom unit derived from source: source's BaseId, the game data values of source (not its
// current ones), source's race, and the name set through SetValue ("unam"), which changes nothing
// when source has no name.
std::unique_ptr<TUnit> CreateCustomUnit(const TUnit& source, const std::string& customId,
                                        const std::string& name);

// Deletes every custom unit from units (they stay valid until ReleaseRemoved) and resets every
// standard unit to its game data values.
void RemoveCustomUnitsAndReset(TUnitList& units);
// What Open does with a file that has loaded: back to the game data, then the file on top.
void ReplaceWithUnitFile(TUnitList& units, const TZvkFile& file);
// Open of the unit data file at path: it is read and checked whole first, so a file that does not
// load raises its error and changes nothing; then back to the game data, and the file on top.
void ReplaceWithUnitDataFile(TUnitList& units, const std::string& path);
