// Decisions of the editor's windows, kept free of any window so that tests can call them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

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

// Whether the grid row of a field takes edits for unit: only when the unit has that field. A
// value typed for a field it lacks would go nowhere and the typing would be lost.
bool IsFieldEditable(const TUnit& unit, std::string_view fieldId);
// The tooltip of a value cell whose field the unit lacks.
inline constexpr const char* kNoSuchFieldTip = "This unit has no such field.";

enum class TCellColour { ButtonFace, Red, Yellow, Window, Dimmed };
// The colour of grid cell (col, row) holding text: the caption column and the header row are
// button face, a field that the selected unit lacks dimmed, an invalid value red (even when also
// modified), a modified value of the selected unit yellow, anything else the window colour.
TCellColour ChooseCellColour(int col, int row, const TLVUnit* descriptor, std::string_view text,
                             const TUnit* selectedUnit);

// The position in the catalogue of the first field of unit whose value is not valid for its
// type, or -1 when every value is valid; a selection change is allowed only then.
int FirstInvalidField(const TUnit& unit, const TMetaData& catalogue);
bool AllValuesValid(const TUnit& unit, const TMetaData& catalogue);

// The width of the grid's caption column when the grid has room pixels for both columns: the
// natural width (the widest caption and its margin) while the value column keeps at least
// minValueWidth; in less room the captions give way, but never below half of the room, so that
// both stay usable and the value column scrolls sideways instead.
int CaptionColumnWidth(int natural, int room, int minValueWidth);

// What the window's title and the question before closing know of the user's work: the file
// last opened or saved (none before the first) and whether the units changed since then (or
// since the game data were loaded). Every edit, Create and Delete marks a change; Open and Save
// make the units clean again, whatever the edits were, and so does taking back every change
// made since (MarkUnchanged).
class TDocumentState {
 public:
  void MarkChanged() { modified_ = true; }
  void MarkUnchanged() { modified_ = false; }
  void MarkClean(std::string path) {
    path_ = std::move(path);
    modified_ = false;
  }
  bool Modified() const { return modified_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  bool modified_ = false;
};

// The window's title: caption, then " - " and the name of the file (without its folder) when
// there is one, then " *" while there are unsaved changes.
std::string EditorTitle(std::string_view caption, const TDocumentState& document);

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
