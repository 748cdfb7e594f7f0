#include "GameData.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "Conversions.h"
#include "Errors.h"
#include "HeapReservation.h"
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

// The values of the numbered keys of a Data.ini section, by number. Only the plain decimal texts
// ("0", "1", ... without leading zeros) are ever asked for, so only they are kept.
class TNumberedKeys {
 public:
  explicit TNumberedKeys(const kestrin::TStringList& section) {
    for (const std::string& line : section.Lines()) {
      const std::size_t equals = line.find('=');
      int32_t number = 0;
      if (equals != std::string::npos &&
          ParsePlainDecimal(std::string_view(line).substr(0, equals), number))
        values_.emplace_back(number, std::string_view(line).substr(equals + 1));
    }
    std::sort(values_.begin(), values_.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
  }

  // The value of the key that is the decimal text of number; empty when there is none. Numbers
  // must be asked for in rising order, which makes each question cost nothing more than a step.
  std::string_view ValueOf(int32_t number) {
    while (next_ < values_.size() && values_[next_].first < number) ++next_;
    return next_ < values_.size() && values_[next_].first == number ? values_[next_].second
                                                                    : std::string_view();
  }

  // Every numbered key's value by number, Count or not.
  const auto& All() const { return values_; }

 private:
  static bool ParsePlainDecimal(std::string_view text, int32_t& number) {
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text.front() == '0')) return false;
    int64_t value = 0;
    for (const char c : text) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value > INT32_MAX) return false;
    number = static_cast<int32_t>(value);
    return true;
  }

  // Views into the lines of the section, which outlives this object.
  std::vector<std::pair<int32_t, std::string_view>> values_;
  std::size_t next_ = 0;
};

// Loads the files that one section of Data.ini lists, calling loadOne with the value of each
// numbered key (empty when the key is missing). Its "Count" is converted first, so a bad count
// fails only once the sections before it are loaded.
template <class LoadOne>
void LoadListedFiles(const kestrin::TIniFile& ini, std::string_view sectionName, LoadOne loadOne) {
  const kestrin::TStringList section = ReadSection(ini, sectionName);
  const int32_t count = kestrin::StrToInt(section.Values(kCountKey));
  TNumberedKeys keys(section);
  for (int32_t i = 0; i < count; ++i) loadOne(keys.ValueOf(i));
}

// As LoadListedFiles, for unit INI and txt INI files. A missing or empty key names the data
// folder itself, and a path ending in a separator can only be a folder, which reads as an INI
// file without sections: its loader would report its start and nothing more. That report is
// made here without asking the file system, so that a huge "Count" over missing keys costs one
// report per key and nothing else.
template <class LoadOne>
void LoadListedIniFiles(const kestrin::TIniFile& ini, std::string_view sectionName,
                        const std::string& dataDir, ProgressSink& sink, LoadOne loadOne) {
  const std::string folderReport = "Loading " + dataDir;
  const bool folderReadsEmpty = dataDir.ends_with('/');
  LoadListedFiles(ini, sectionName, [&](std::string_view value) {
    if (value.empty() && folderReadsEmpty)
      sink.SetProgress(folderReport, 0, 0);
    else
      loadOne(DataPath(dataDir, value));
  });
}

// What the units built from the files that Data.ini lists will take in memory, judged from the
// size of those files: the units take under three times the bytes of the lines and cells they
// come from, and the step is twice that, because a step that falls short leaves the rest of the
// build on small fresh pages while one too large costs only address space. Keys beyond "Count"
// and files that cannot be read are counted as they are found, since the figure is only a hint
// for the heap.
std::size_t ExpectedModelBytes(const kestrin::TIniFile& ini, const std::string& dataDir) {
  constexpr std::uintmax_t kModelBytesPerDataByte = 6;
  std::uintmax_t dataBytes = 0;
  for (const std::string_view name : {"Units", "txt", "slk"}) {
    const kestrin::TStringList section = ReadSection(ini, name);
    const TNumberedKeys keys(section);
    for (const auto& [number, value] : keys.All()) {
      std::error_code failed;
      const std::uintmax_t size = std::filesystem::file_size(DataPath(dataDir, value), failed);
      if (!failed) dataBytes += size;
    }
  }
  return static_cast<std::size_t>(
      std::min<std::uintmax_t>(dataBytes * kModelBytesPerDataByte, SIZE_MAX));
}

// Room for every catalogue field, and a few given twice (a value in a unit INI file that a table
// gives again), made when the unit is created: txt files and slk tables add the unit's other
// fields later, and growing then would copy every record and leave the old block as a hole in
// the heap that later units are too large to fill.
std::size_t RoomForUnit(const TMetaData& catalogue) {
  const std::size_t fields = catalogue.Items.size();
  return fields + fields / 64 + 1;
}

// A unit that gets more still grows by an eighth rather than doubling: units come by the ten
// thousand.
void AddLoadedProperty(TUnit& unit, std::string_view id, std::string_view value) {
  TPropertyList& properties = unit.Properties;
  if (properties.size() == properties.capacity())
    properties.reserve(properties.capacity() + properties.capacity() / 8 + 1);
  unit.AddProperty(id, value);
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
      AddLoadedProperty(unit, *column.fieldId, Unquoted(cells[j]));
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
  const kestrin::THeapReservation heap(ExpectedModelBytes(ini, dataDir));

  const kestrin::TStringList metaData = ReadSection(ini, "MetaData");
  strings.LoadFromFile(DataPath(dataDir, metaData.Values("Strings")));
  catalogue.LoadMetaData(DataPath(dataDir, metaData.Values("File")), strings, sink);

  LoadListedIniFiles(ini, "Units", dataDir, sink,
                     [&](const std::string& path) { LoadUnitsFile(path, catalogue, units, sink); });
  LoadListedIniFiles(ini, "txt", dataDir, sink,
                     [&](const std::string& path) { LoadTxtFile(path, catalogue, units, sink); });
  LoadListedFiles(ini, "slk", [&](std::string_view value) {
    LoadSlkFile(DataPath(dataDir, value), catalogue, units);
  });
}

void LoadUnitsFile(const std::string& path, const TMetaData& catalogue, TUnitList& units,
                   ProgressSink& sink) {
  const std::string progressText = "Loading " + path;
  sink.SetProgress(progressText, 0, 0);
  const kestrin::TIniFile ini(path);
  const std::vector<std::string>& sections = ini.ReadSections();
  const auto maximum = static_cast<int32_t>(sections.size());
  std::vector<kestrin::TIniEntry> entries;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    auto unit = std::make_unique<TUnit>();
    unit->BaseId = sections[i];
    ini.ReadSectionEntries(i, entries);
    unit->Properties.reserve(std::max(entries.size(), RoomForUnit(catalogue)));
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
  std::vector<kestrin::TIniEntry> entries;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    TUnit* unit = units.FindUnit(sections[i]);
    if (!unit) continue;
    ini.ReadSectionEntries(i, entries);
    for (const kestrin::TIniEntry& entry : entries) {
      const std::string& id = catalogue.FieldToId(entry.Name);
      if (id != "0") AddLoadedProperty(*unit, id, entry.Value);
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
