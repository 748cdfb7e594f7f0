#include "GameData.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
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

  // The lowest number above number that has a key, or limit when none below limit has.
  int32_t NextAbove(int32_t number, int32_t limit) const {
    const auto next = std::upper_bound(values_.begin(), values_.end(), number,
                                       [](int32_t n, const auto& key) { return n < key.first; });
    return next == values_.end() ? limit : std::min(next->first, limit);
  }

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
// made here without asking the file system, and a run of such keys is one report:
// "Count=2147483647" over a few keys once kept start-up busy for minutes reporting the folder
// again and again, though it loads nothing.
template <class LoadOne>
void LoadListedIniFiles(const kestrin::TIniFile& ini, std::string_view sectionName,
                        const std::string& dataDir, ProgressSink& sink, LoadOne loadOne) {
  const kestrin::TStringList section = ReadSection(ini, sectionName);
  const int32_t count = kestrin::StrToInt(section.Values(kCountKey));
  TNumberedKeys keys(section);
  const std::string folderReport = "Loading " + dataDir;
  const bool folderReadsEmpty = dataDir.ends_with('/');
  for (int32_t i = 0; i < count;) {
    const std::string_view value = keys.ValueOf(i);
    if (!value.empty() || !folderReadsEmpty) {
      loadOne(DataPath(dataDir, value));
      ++i;
      continue;
    }
    sink.SetProgress(folderReport, 0, 0);
    i = keys.NextAbove(i, count);
  }
}

// Room for count more properties. A unit gets its values in a few steps (its unit INI section,
// then each txt section and slk row that names it), and reserves for what each step gives it, so
// a catalogue of many fields costs a unit with few values nothing; a unit that keeps growing
// grows by at least an eighth, so adding one value at a time stays linear.
void MakeRoom(TPropertyList& properties, std::size_t count) {
  const std::size_t needed = properties.size() + count;
  if (needed > properties.capacity())
    properties.reserve(std::max(needed, properties.capacity() + properties.capacity() / 8));
}

// A cell that begins with a double quote loses its first and its last character, whatever the
// last one is.
std::string_view Unquoted(std::string_view cell) {
  if (cell.empty() || cell.front() != '"') return cell;
  return cell.size() <= 2 ? std::string_view() : cell.substr(1, cell.size() - 2);
}

// What an slk column gives: the race, a catalogue field, or nothing. Decided once per table from
// its header line.
struct SlkColumn {
  bool isRace = false;
  bool isField = false;
  uint32_t fieldNumber = 0;
};

class TSlkColumns {
 public:
  TSlkColumns(const std::vector<std::string_view>& names, const TMetaData& catalogue)
      : columns_(names.size()), fieldsBefore_(names.size() + 1, 0) {
    const uint32_t noField = InternFieldId("0");
    for (std::size_t j = 0; j < names.size(); ++j) {
      SlkColumn& column = columns_[j];
      column.isRace = names[j] == "race";
      if (!column.isRace) {
        column.fieldNumber = catalogue.FieldToNumber(names[j]);
        column.isField = column.fieldNumber != noField;
      }
      fieldsBefore_[j + 1] = fieldsBefore_[j] + (column.isField ? 1 : 0);
    }
  }

  // The values that a row of this many cells gives its unit, up to the first cell without a
  // column.
  std::size_t FieldCellsOf(std::size_t cells) const {
    return fieldsBefore_[std::min(cells, columns_.size())];
  }

  // Applies one row's cells to its unit.
  void Apply(const std::vector<std::string_view>& cells, TUnit& unit) const {
    MakeRoom(unit.Properties, FieldCellsOf(cells.size()));
    for (std::size_t j = 0; j < cells.size(); ++j) {
      // The cells before a missing column have been applied already, as the error finds them.
      if (j >= columns_.size()) throw kestrin::EListError(static_cast<long long>(j));
      const SlkColumn& column = columns_[j];
      if (column.isRace)
        unit.Race = cells[j];
      else if (column.isField)
        unit.Properties.AddField(column.fieldNumber, Unquoted(cells[j]));
    }
  }

 private:
  std::vector<SlkColumn> columns_;
  std::vector<std::size_t> fieldsBefore_;  // the field columns among the first j columns
};

// The properties that each unit of one load will be given, counted from the listed files before
// the units are made (a section's lines with a "=", a row's cells in field columns), so that each
// unit takes its room once, and all of them from one store. The files are read twice, which costs
// far less than units that grow step by step into memory the process never touched. Only a hint:
// anything that cannot be read or counted here is met again, with its error, by the load itself,
// and a count that falls short only makes a unit grow.
class TLoadPlan {
 public:
  TLoadPlan(const kestrin::TIniFile& dataIni, const std::string& dataDir,
            const TMetaData& catalogue, kestrin::TReadBuffer& buffer) {
    kestrin::TFirstIndex<uint32_t> firstUnit;
    std::size_t fileBytes = 0;
    try {
      ForEachListedFile(dataIni, "Units", dataDir, [&](const std::string& path) {
        kestrin::TIniFile::ForEachSectionSize(
            ReadIniText(path, buffer), [&](std::string_view name, std::size_t entryLines) {
              firstUnit.Add(name, static_cast<uint32_t>(records_.size()));
              records_.push_back(entryLines);
            });
        fileBytes += buffer.size();
      });
      ForEachListedFile(dataIni, "txt", dataDir, [&](const std::string& path) {
        kestrin::TIniFile::ForEachSectionSize(ReadIniText(path, buffer),
                                              [&](std::string_view name, std::size_t entryLines) {
                                                if (const uint32_t* unit = firstUnit.Find(name))
                                                  records_[*unit] += entryLines;
                                              });
        fileBytes += buffer.size();
      });
      ForEachListedFile(dataIni, "slk", dataDir, [&](const std::string& path) {
        CountSlkRows(kestrin::ReadWholeFile(path, buffer), catalogue, firstUnit);
        fileBytes += buffer.size();
      });
    } catch (const kestrin::Exception&) {
      // The load meets the same fault in its turn and raises it there.
    }
    std::size_t records = 0;
    for (const std::size_t count : records_) records += count;
    // A text takes its bytes and at most five for its length, and comes from the files.
    store_ = MakeUnitStore(records, fileBytes + 5 * records);
  }

  // The units the load will make.
  std::size_t Units() const { return records_.size(); }
  // Room for the next unit made, in the order the load makes them.
  std::size_t NextUnitRecords() { return next_ < records_.size() ? records_[next_++] : 0; }
  const std::shared_ptr<TUnitStore>& Store() const { return store_; }

 private:
  // Calls readOne with the path of each file that a section of Data.ini lists, in key order. Keys
  // that are missing load nothing and are passed over.
  template <class ReadOne>
  static void ForEachListedFile(const kestrin::TIniFile& dataIni, std::string_view sectionName,
                                const std::string& dataDir, ReadOne readOne) {
    const kestrin::TStringList section = ReadSection(dataIni, sectionName);
    const int32_t count = kestrin::StrToInt(section.Values(kCountKey));
    const TNumberedKeys keys(section);
    for (const auto& [number, value] : keys.All())
      if (number < count) readOne(DataPath(dataDir, value));
  }

  // The text of an INI file, or none for a file that cannot be read, as TIniFile reads it.
  static std::string_view ReadIniText(const std::string& path, kestrin::TReadBuffer& buffer) {
    try {
      return kestrin::ReadWholeFile(path, buffer);
    } catch (const kestrin::EFOpenError&) {
      buffer.resize(0);
      return {};
    }
  }

  // Adds each row's cells in field columns to the unit the row names. Lines are cut at line
  // feeds (a CR before one dropped) and the text is not cut at a NUL: a count, not the table's
  // rows.
  void CountSlkRows(std::string_view text, const TMetaData& catalogue,
                    const kestrin::TFirstIndex<uint32_t>& firstUnit) {
    auto withoutReturn = [](std::string_view line) {
      return line.ends_with('\r') ? line.substr(0, line.size() - 1) : line;
    };
    std::size_t end = text.find('\n');
    std::vector<std::string_view> names;
    SplitText(withoutReturn(text.substr(0, end)), '\t', names);
    const TSlkColumns columns(names, catalogue);
    while (end < text.size()) {
      const std::size_t start = end + 1;
      end = std::min(text.find('\n', start), text.size());
      const std::string_view line = withoutReturn(text.substr(start, end - start));
      if (const uint32_t* unit = firstUnit.Find(line.substr(0, line.find('\t'))))
        records_[*unit] += columns.FieldCellsOf(
            1 + static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t')));
    }
  }

  std::vector<std::size_t> records_;  // by unit, in the order the load makes them
  std::size_t next_ = 0;
  std::shared_ptr<TUnitStore> store_;
};

// What the loaders of one load share: the objects they fill, one buffer that every file is read
// into in turn, and the load's plan when there is one.
struct TLoad {
  const TMetaData& catalogue;
  TUnitList& units;
  kestrin::TReadBuffer buffer;
  TLoadPlan* plan = nullptr;
};

void LoadUnitsFileIn(TLoad& load, const std::string& path, ProgressSink& sink) {
  const std::string progressText = "Loading " + path;
  sink.SetProgress(progressText, 0, 0);
  const kestrin::TIniFile ini(path, load.buffer);
  const std::vector<std::string>& sections = ini.ReadSections();
  const auto maximum = static_cast<int32_t>(sections.size());
  std::vector<kestrin::TIniEntry> entries;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    auto unit = std::make_unique<TUnit>();
    unit->BaseId = sections[i];
    ini.ReadSectionEntries(i, entries);
    if (load.plan) {
      unit->Properties.UseStore(load.plan->Store());
      unit->Properties.reserve(std::max(entries.size(), load.plan->NextUnitRecords()));
    } else {
      unit->Properties.reserve(entries.size());
    }
    // A name that is no catalogue field still makes a property, with the id "0".
    for (const kestrin::TIniEntry& entry : entries)
      unit->Properties.AddField(load.catalogue.FieldToNumber(entry.Name), entry.Value);
    load.units.Add(std::move(unit));
    sink.SetProgress(progressText, static_cast<int32_t>(i), maximum);
  }
}

void LoadTxtFileIn(TLoad& load, const std::string& path, ProgressSink& sink) {
  const std::string progressText = "Loading " + path;
  sink.SetProgress(progressText, 0, 0);
  const kestrin::TIniFile ini(path, load.buffer);
  const std::vector<std::string>& sections = ini.ReadSections();
  const auto maximum = static_cast<int32_t>(sections.size());
  const uint32_t noField = InternFieldId("0");
  std::vector<kestrin::TIniEntry> entries;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    TUnit* unit = load.units.FindUnit(sections[i]);
    if (!unit) continue;
    ini.ReadSectionEntries(i, entries);
    MakeRoom(unit->Properties, entries.size());
    for (const kestrin::TIniEntry& entry : entries) {
      const uint32_t field = load.catalogue.FieldToNumber(entry.Name);
      if (field != noField) unit->Properties.AddField(field, entry.Value);
    }
    sink.SetProgress(progressText, static_cast<int32_t>(i), maximum);
  }
}

void LoadSlkFileIn(TLoad& load, const std::string& path) {
  // Rows are cut into views of the file's text; only the values kept are copied.
  const std::vector<std::string_view> lines =
      kestrin::SplitLines(kestrin::ReadWholeFile(path, load.buffer));
  if (lines.empty()) throw kestrin::EListError(0);
  std::vector<std::string_view> cells;
  SplitText(lines[0], '\t', cells);
  const TSlkColumns columns(cells, load.catalogue);
  for (std::size_t r = 1; r < lines.size(); ++r) {
    SplitText(lines[r], '\t', cells);
    if (TUnit* unit = load.units.FindUnit(cells[0])) columns.Apply(cells, *unit);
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

  TLoad load{catalogue, units, {}, nullptr};
  TLoadPlan plan(ini, dataDir, catalogue, load.buffer);
  load.plan = &plan;
  units.Reserve(static_cast<std::size_t>(units.Count()) + plan.Units());
  LoadListedIniFiles(ini, "Units", dataDir, sink,
                     [&](const std::string& path) { LoadUnitsFileIn(load, path, sink); });
  LoadListedIniFiles(ini, "txt", dataDir, sink,
                     [&](const std::string& path) { LoadTxtFileIn(load, path, sink); });
  LoadListedFiles(ini, "slk",
                  [&](std::string_view value) { LoadSlkFileIn(load, DataPath(dataDir, value)); });
}

void LoadUnitsFile(const std::string& path, const TMetaData& catalogue, TUnitList& units,
                   ProgressSink& sink) {
  TLoad load{catalogue, units, {}, nullptr};
  LoadUnitsFileIn(load, path, sink);
}

void LoadTxtFile(const std::string& path, const TMetaData& catalogue, TUnitList& units,
                 ProgressSink& sink) {
  TLoad load{catalogue, units, {}, nullptr};
  LoadTxtFileIn(load, path, sink);
}

void LoadSlkFile(const std::string& path, const TMetaData& catalogue, TUnitList& units) {
  TLoad load{catalogue, units, {}, nullptr};
  LoadSlkFileIn(load, path);
}
