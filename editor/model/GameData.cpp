#include "GameData.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "Conversions.h"
#include "Errors.h"
#include "IniFile.h"
#include "TextFile.h"

namespace {

// The key whose value counts the files of a section.
constexpr std::string_view kCountKey = "Count";

// The full file name of the running program, as the system reports it.
std::string ExecutablePath() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < buffer.size())
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    buffer.resize(buffer.size() * 2);  // the name may have been cut short: try a larger buffer
  }
}

// Keys are then found regardless of letter case, and a missing key reads as empty.
kestrin::TStringList ReadSection(const kestrin::TIniFile& ini, std::string_view name) {
  kestrin::TStringList section;
  ini.ReadSectionValues(name, section);
  return section;
}

// Loads the files that one section of Data.ini lists. Its "Count" is converted first, so a bad
// count fails only once the sections before it are loaded.
template <class LoadOne>
void LoadListedFiles(const kestrin::TIniFile& ini, std::string_view sectionName,
                     const std::string& dataDir, LoadOne loadOne) {
  const kestrin::TStringList section = ReadSection(ini, sectionName);
  const int32_t count = kestrin::StrToInt(section.Values(kCountKey));
  for (int32_t i = 0; i < count; ++i) loadOne(DataPath(dataDir, section.Values(std::to_string(i))));
}

// A cell that begins with a double quote loses its first and its last character, whatever the
// last one is.
std::string_view Unquoted(std::string_view cell) {
  if (cell.empty() || cell.front() != '"') return cell;
  return cell.size() <= 2 ? std::string_view() : cell.substr(1, cell.size() - 2);
}

// What an slk column gives: the race, a catalogue field, or nothing.
struct SlkColumn {
  bool isRace = false;
  const std::string* fieldId = nullptr;  // null when the column names no catalogue field
};

std::vector<SlkColumn> ResolveColumns(const std::vector<std::string_view>& names,
                                      const TMetaData& catalogue) {
  std::vector<SlkColumn> columns(names.size());
  for (std::size_t j = 0; j < names.size(); ++j) {
    if (names[j] == "race") {
      columns[j].isRace = true;
      continue;
    }
    const std::string& id = catalogue.FieldToId(names[j]);
    if (id != "0") columns[j].fieldId = &id;
  }
  return columns;
}

void ApplySlkRow(const std::vector<std::string_view>& cells, const std::vector<SlkColumn>& columns,
                 TUnit& unit) {
  for (std::size_t j = 0; j < cells.size(); ++j) {
    // The cells before a missing column have been applied already, as the error finds them.
    if (j >= columns.size()) throw kestrin::EListError(static_cast<long long>(j));
    const SlkColumn& column = columns[j];
    if (column.isRace)
      unit.Race = cells[j];
    else if (column.fieldId)
      unit.AddProperty(*column.fieldId, std::string(Unquoted(cells[j])));
  }
}

}  // namespace

std::string AppDir() {
  const std::string program = ExecutablePath();
  const std::size_t lastSeparator = program.rfind('/');
  if (lastSeparator == std::string::npos) return "./";
  return program.substr(0, lastSeparator + 1);
}

std::string DataDir() {
  return AppDir() + "Data/";
}

std::string DataPath(const std::string& dataDir, std::string_view value) {
  std::string path = dataDir;
  path.append(value);
  std::replace(path.begin() + static_cast<std::ptrdiff_t>(dataDir.size()), path.end(), '\\', '/');
  return path;
}

void LoadGameData(kestrin::TStringList& strings, TMetaData& catalogue, TUnitList& units,
                  ProgressSink& sink, const std::string& dataDir) {
  sink.SetProgress("Loading UnitMetaData.txt", 0, 0);
  const kestrin::TIniFile ini(dataDir + "Data.ini");

  const kestrin::TStringList metaData = ReadSection(ini, "MetaData");
  strings.LoadFromFile(DataPath(dataDir, metaData.Values("Strings")));
  catalogue.LoadMetaData(DataPath(dataDir, metaData.Values("File")), strings, sink);

  LoadListedFiles(ini, "Units", dataDir,
                  [&](const std::string& path) { LoadUnitsFile(path, catalogue, units, sink); });
  LoadListedFiles(ini, "txt", dataDir,
                  [&](const std::string& path) { LoadTxtFile(path, catalogue, units, sink); });
  LoadListedFiles(ini, "slk", dataDir,
                  [&](const std::string& path) { LoadSlkFile(path, catalogue, units); });
}

void LoadUnitsFile(const std::string& path, const TMetaData& catalogue, TUnitList& units,
                   ProgressSink& sink) {
  const std::string progressText = "Loading " + path;
  sink.SetProgress(progressText, 0, 0);
  const kestrin::TIniFile ini(path);
  const std::vector<std::string>& sections = ini.ReadSections();
  const auto maximum = static_cast<int32_t>(sections.size());
  for (std::size_t i = 0; i < sections.size(); ++i) {
    auto unit = std::make_unique<TUnit>();
    unit->BaseId = sections[i];
    const std::vector<kestrin::TIniEntry>& entries = ini.ReadSectionEntries(sections[i]);
    // Room for every catalogue field at once: txt files and slk tables add the unit's other
    // fields later, and growing then would copy every record. Capacity never written costs no
    // memory pages.
    unit->Properties.reserve(std::max(entries.size(), catalogue.Items.size()));
    // A name that is no catalogue field still makes a property, with the id "0".
    for (const kestrin::TIniEntry& entry : entries)
      unit->AddProperty(catalogue.FieldToId(entry.Name), entry.Value);
    units.Add(std::move(unit));
    sink.SetProgress(progressText, static_cast<int32_t>(i), maximum);
  }
}

void LoadTxtFile(const std::string& path, const TMetaData& catalogue, TUnitList& units,
                 ProgressSink& sink) {
  const std::string progressText = "Loading " + path;
  sink.SetProgress(progressText, 0, 0);
  const kestrin::TIniFile ini(path);
  const std::vector<std::string>& sections = ini.ReadSections();
  const auto maximum = static_cast<int32_t>(sections.size());
  for (std::size_t i = 0; i < sections.size(); ++i) {
    TUnit* unit = units.FindUnit(sections[i]);
    if (!unit) continue;
    for (const kestrin::TIniEntry& entry : ini.ReadSectionEntries(sections[i])) {
      const std::string& id = catalogue.FieldToId(entry.Name);
      if (id != "0") unit->AddProperty(id, entry.Value);
    }
    sink.SetProgress(progressText, static_cast<int32_t>(i), maximum);
  }
}

void LoadSlkFile(const std::string& path, const TMetaData& catalogue, TUnitList& units) {
  // Rows are cut into views of the file's text; only the values kept are copied.
  const std::string text = kestrin::ReadWholeFile(path);
  const std::vector<std::string_view> lines = kestrin::SplitLines(text);
  if (lines.empty()) throw kestrin::EListError(0);
  std::vector<std::string_view> cells;
  SplitText(lines[0], '\t', cells);
  const std::vector<SlkColumn> columns = ResolveColumns(cells, catalogue);
  for (std::size_t r = 1; r < lines.size(); ++r) {
    SplitText(lines[r], '\t', cells);
    if (TUnit* unit = units.FindUnit(cells[0])) ApplySlkRow(cells, columns, *unit);
  }
}
