#include "GenData.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "ZvkFile.h"

namespace {

// std::mt19937's sequence is fixed by the standard, but the std:: distributions are not, so the
// ranges are cut by hand: the same seed gives the same files with every standard library.
class TRandom {
 public:
  explicit TRandom(uint32_t seed) : engine_(seed) {}
  // A number in [0, n).
  uint32_t Below(uint32_t n) {
    return static_cast<uint32_t>((static_cast<uint64_t>(engine_()) * n) >> 32);
  }

 private:
  std::mt19937 engine_;
};

enum class Source { UnitIni, Strings, Art, Stats, Combat };
enum class Kind { Int, Float, UFloat, AttackBits, Bool, ArmorType, String };

struct TField {
  std::string Id;
  std::string Name;
  std::string CaptionKey;
  std::string Caption;
  std::string_view Category;
  Source From;
  Kind Type;
};

constexpr std::string_view kTypeNames[] = {"int",  "float",     "ufloat", "attackBits",
                                           "bool", "armorType", "string"};
std::string_view TypeName(Kind kind) {
  return kTypeNames[static_cast<int>(kind)];
}

// Indexed by Source.
constexpr std::string_view kSourceNames[] = {"Units", "UnitStrings", "UnitArt", "UnitStats",
                                             "UnitCombat"};
constexpr std::string_view kCategories[] = {"Techtree", "Text", "Art", "Stats", "Combat"};
constexpr std::string_view kNameStems[] = {"Tech", "Text", "Art", "Stat", "Combat"};

// Field k >= 3 takes its file from k % 10 and its kind from a cycle of 11 that moves on by two
// with every ten fields, so every file gets every kind. With kMinFields fields each of the five
// files already has one field.
constexpr Source kSourceCycle[] = {Source::UnitIni, Source::Stats, Source::Combat, Source::Strings,
                                   Source::Art,     Source::Stats, Source::Combat, Source::UnitIni,
                                   Source::Stats,   Source::Combat};
constexpr Kind kKindCycle[] = {Kind::Int,    Kind::Float,      Kind::Int,   Kind::UFloat,
                               Kind::String, Kind::AttackBits, Kind::Int,   Kind::Bool,
                               Kind::UFloat, Kind::ArmorType,  Kind::String};

constexpr std::string_view kArmorTypes[] = {"light", "medium",    "heavy",
                                            "hero",  "fortified", "unarmored"};
constexpr std::string_view kWords[] = {
    "amber", "ash",   "bone",   "briar", "cinder", "dusk",   "ember", "fen", "frost", "gale",
    "glade", "grim",  "hollow", "iron",  "jade",   "marsh",  "moon",  "oak", "pale",  "rune",
    "shade", "stone", "storm",  "thorn", "vale",   "warden", "wild",  "wyrm"};

struct TRace {
  char Letter;
  const char* Name;
};
// Neutral units get a race text that the unit tree does not know, as real creeps do.
constexpr TRace kRaces[] = {
    {'h', "human"}, {'o', "orc"}, {'u', "undead"}, {'e', "nightelf"}, {'n', "creeps"}};
constexpr int kRaceCount = 5;
constexpr int kIdsPerLetter = 36 * 36 * 36;

// Markers of the data quirks, by position in the unit list.
constexpr int kDuplicateEvery = 7;  // hit points in the unit INI file as well as the table
constexpr int kEmptyEvery = 50;     // an editor suffix entry with an empty value
constexpr int kOrphanEvery = 1000;  // a text section and a table row for a unit nobody loads

void AppendBase36(std::string& out, int value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  char text[8];
  for (int i = digits - 1; i >= 0; --i) {
    text[i] = kDigits[value % 36];
    value /= 36;
  }
  out.append(text, static_cast<std::size_t>(digits));
}

void AppendInt(std::string& out, long long value) {
  char text[24];
  auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, end);
}

// hundredths / 100 with exactly two decimals and a point, whatever the locale.
void AppendHundredths(std::string& out, uint32_t hundredths) {
  AppendInt(out, hundredths / 100);
  out += '.';
  out += static_cast<char>('0' + hundredths / 10 % 10);
  out += static_cast<char>('0' + hundredths % 10);
}

std::string UnitId(int index) {
  const TRace& race = kRaces[index % kRaceCount];
  int serial = index / kRaceCount;
  char letter = race.Letter;
  if (serial >= kIdsPerLetter) {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    serial -= kIdsPerLetter;
  }
  std::string id(1, letter);
  AppendBase36(id, serial, 3);
  return id;
}

// Ids that no unit has: "z" is no race letter.
std::string OrphanId(int serial) {
  std::string id = "z";
  AppendBase36(id, serial % kIdsPerLetter, 3);
  return id;
}

std::vector<TField> MakeFields(int count) {
  std::vector<TField> fields;
  fields.reserve(static_cast<std::size_t>(count));
  fields.push_back(
      {"unam", "Name", "GFLD_NAME", "Text - Name", "Text", Source::UnitIni, Kind::String});
  fields.push_back({"uhit", "HitPoints", "GFLD_HITPOINTS", "Stats - Hit Points", "Stats",
                    Source::Stats, Kind::Int});
  fields.push_back({"usuf", "EditorSuffix", "GFLD_SUFFIX", "Text - Editor Suffix", "Text",
                    Source::UnitIni, Kind::String});
  for (int k = 3; k < count; ++k) {
    TField f;
    f.From = kSourceCycle[k % std::size(kSourceCycle)];
    f.Type = kKindCycle[(k + 3 * (k / 10)) % std::size(kKindCycle)];
    f.Id = "g";
    AppendBase36(f.Id, k, 3);
    const auto source = static_cast<int>(f.From);
    f.Name = std::string(kNameStems[source]) + std::to_string(k);
    f.CaptionKey = "GFLD_" + std::to_string(k);
    f.Category = kCategories[source];
    f.Caption = std::string(f.Category) + " - " + f.Name;
    fields.push_back(std::move(f));
  }
  return fields;
}

// The units in the order the loader creates them: the four playable races from the first unit
// INI file, then the neutral units from the second. Holds generation indexes.
std::vector<int> UnitOrder(int units) {
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(units));
  for (int i = 0; i < units; ++i)
    if (i % kRaceCount != kRaceCount - 1) order.push_back(i);
  for (int i = kRaceCount - 1; i < units; i += kRaceCount) order.push_back(i);
  return order;
}

void AppendWords(std::string& out, TRandom& random, int count) {
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += ' ';
    out += kWords[random.Below(std::size(kWords))];
  }
}

void AppendUnitName(std::string& out, TRandom& random) {
  const std::size_t start = out.size();
  AppendWords(out, random, 2);
  out[start] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[start])));
}

// A standard value of kind. Numbers stay below 10000 and texts are lower-case words, which the
// unit data file's changes keep clear of.
void AppendValue(std::string& out, Kind kind, TRandom& random) {
  switch (kind) {
    case Kind::Int:
      // Now and then the "no value" dash that real tables carry.
      if (random.Below(40) == 0) {
        out += '-';
        return;
      }
      AppendInt(out, random.Below(10000));
      return;
    case Kind::Float:
      if (random.Below(4) == 0) out += '-';
      AppendHundredths(out, random.Below(100000));
      return;
    case Kind::UFloat:
      AppendHundredths(out, random.Below(100000));
      return;
    case Kind::AttackBits:
      AppendInt(out, random.Below(4));
      return;
    case Kind::Bool:
      AppendInt(out, random.Below(2));
      return;
    case Kind::ArmorType:
      out += kArmorTypes[random.Below(std::size(kArmorTypes))];
      return;
    case Kind::String:
      AppendWords(out, random, 1 + static_cast<int>(random.Below(3)));
      return;
  }
}

// A file written through one large buffer.
class TOutFile {
 public:
  explicit TOutFile(const std::filesystem::path& path) : path_(path.string()) {
    file_ = std::fopen(path_.c_str(), "wb");
    if (!file_) throw std::runtime_error("Cannot create file " + path_);
    text.reserve(kFlushAt + 4096);
  }
  ~TOutFile() {
    if (file_) std::fclose(file_);
  }
  TOutFile(const TOutFile&) = delete;
  TOutFile& operator=(const TOutFile&) = delete;

  // Writes out the buffer once it is large; call after each complete line or section.
  void Flush(bool always = false) {
    if (text.empty() || (!always && text.size() < kFlushAt)) return;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size())
      throw std::runtime_error("Cannot write file " + path_);
    text.clear();
  }

  void Close() {
    Flush(true);
    const int result = std::fclose(file_);
    file_ = nullptr;
    if (result != 0) throw std::runtime_error("Cannot write file " + path_);
  }

  std::string text;

 private:
  static constexpr std::size_t kFlushAt = 1 << 20;
  std::string path_;
  std::FILE* file_ = nullptr;
};

struct TDataFolder {
  std::filesystem::path Dir;
  std::vector<TField> Fields;
  std::vector<int> Order;
  TRandom Random;

  std::vector<const TField*> FieldsOf(Source source) const {
    std::vector<const TField*> result;
    for (const auto& f : Fields)
      if (f.From == source) result.push_back(&f);
    return result;
  }
};

void WriteDataIni(TDataFolder& data) {
  TOutFile out(data.Dir / "Data.ini");
  out.text +=
      "; Synthetic game data written by gendata.\n"
      "[MetaData]\n"
      "Strings=UI/EditorStrings.txt\n"
      "File=Units/UnitMetaData.txt\n\n"
      "[Units]\nCount=2\n0=Units/MeleeUnits.ini\n1=Units/NeutralUnits.ini\n\n"
      "[txt]\nCount=2\n0=Units/UnitStrings.txt\n1=Units/UnitArt.txt\n\n"
      "[slk]\nCount=2\n0=Units/UnitStats.slk\n1=Units/UnitCombat.slk\n";
  out.Close();
}

void WriteStrings(TDataFolder& data) {
  TOutFile out(data.Dir / "UI" / "EditorStrings.txt");
  out.text += "// Captions of the generated fields.\n\n[FieldNames]\n";
  for (const auto& f : data.Fields) {
    out.text += f.CaptionKey;
    out.text += '=';
    out.text += f.Caption;
    out.text += '\n';
    out.Flush();
  }
  out.text += "\n[Races]\nRACE_HUMAN=Human\nRACE_ORC=Orc\nRACE_UNDEAD=Undead\n";
  out.text += "RACE_NIGHTELF=Night Elf\nRACE_NEUTRAL=Neutral\n";
  out.Close();
}

void WriteMetaData(TDataFolder& data) {
  TOutFile out(data.Dir / "Units" / "UnitMetaData.txt");
  out.text += "ID\tField\tSource\tIndex\tDisplayName\tCategory\tType\tMinVal\tMaxVal\n";
  for (const auto& f : data.Fields) {
    const auto source = static_cast<int>(f.From);
    for (std::string_view cell :
         {std::string_view(f.Id), std::string_view(f.Name), kSourceNames[source],
          std::string_view("0"), std::string_view(f.CaptionKey), f.Category}) {
      out.text += cell;
      out.text += '\t';
    }
    out.text += TypeName(f.Type);
    out.text += "\t-\t-\n";
    out.Flush();
  }
  out.Close();
}

void AppendIniEntry(std::string& out, const TField& field, TRandom& random) {
  out += field.Name;
  out += '=';
  // INI readers drop one pair of surrounding quotes; some texts carry them.
  const bool quoted = field.Type == Kind::String && random.Below(5) == 0;
  if (quoted) out += '"';
  AppendValue(out, field.Type, random);
  if (quoted) out += '"';
  out += '\n';
}

void WriteUnitIniFile(TDataFolder& data, const char* name, std::size_t from, std::size_t to) {
  TOutFile out(data.Dir / "Units" / name);
  out.text += "; Generated units: one section per unit.\n\n";
  const auto fields = data.FieldsOf(Source::UnitIni);
  const TField& hitPoints = data.Fields[1];
  for (std::size_t position = from; position < to; ++position) {
    out.text += '[';
    out.text += UnitId(data.Order[position]);
    out.text += "]\n";
    for (const TField* f : fields) {
      if (f->Id == "unam") {
        out.text += "Name=";
        AppendUnitName(out.text, data.Random);
        out.text += '\n';
      } else if (f->Id == "usuf" && position % kEmptyEvery == 0) {
        out.text += "EditorSuffix=\n";
      } else {
        AppendIniEntry(out.text, *f, data.Random);
      }
    }
    // The same field in the stats table: this value is the one that counts.
    if (position % kDuplicateEvery == 0) AppendIniEntry(out.text, hitPoints, data.Random);
    out.text += '\n';
    out.Flush();
  }
  out.Close();
}

void AppendTxtSection(std::string& out, const std::string& id,
                      const std::vector<const TField*>& fields, TRandom& random) {
  out += '[';
  out += id;
  out += "]\n";
  for (const TField* f : fields) AppendIniEntry(out, *f, random);
  out += '\n';
}

void WriteTxtFile(TDataFolder& data, const char* name, Source source, bool orphans) {
  TOutFile out(data.Dir / "Units" / name);
  const auto fields = data.FieldsOf(source);
  for (std::size_t position = 0; position < data.Order.size(); ++position) {
    if (orphans && position % kOrphanEvery == 0)
      AppendTxtSection(out.text, OrphanId(static_cast<int>(position / kOrphanEvery)), fields,
                       data.Random);
    AppendTxtSection(out.text, UnitId(data.Order[position]), fields, data.Random);
    out.Flush();
  }
  out.Close();
}

void AppendSlkCell(std::string& out, const TField& field, TRandom& random) {
  out += '\t';
  // Texts in the tables stand in double quotes, which the loader removes.
  if (field.Type == Kind::String) out += '"';
  AppendValue(out, field.Type, random);
  if (field.Type == Kind::String) out += '"';
}

// The stats table: unit id, race, a comment and a column per field; a few rows name no unit.
void WriteStatsTable(TDataFolder& data) {
  TOutFile out(data.Dir / "Units" / "UnitStats.slk");
  const auto fields = data.FieldsOf(Source::Stats);
  out.text += "unitID\trace\tcomment";
  for (const TField* f : fields) (out.text += '\t') += f->Name;
  out.text += '\n';
  auto row = [&](const std::string& id, const char* race, std::size_t position) {
    out.text += id;
    out.text += '\t';
    out.text += race;
    out.text += "\t\"Unit ";
    AppendInt(out.text, static_cast<long long>(position));
    out.text += '"';
    for (const TField* f : fields) AppendSlkCell(out.text, *f, data.Random);
    out.text += '\n';
  };
  for (std::size_t position = 0; position < data.Order.size(); ++position) {
    const int index = data.Order[position];
    if (position % kOrphanEvery == 0)
      row(OrphanId(static_cast<int>(position / kOrphanEvery)), "other", position);
    row(UnitId(index), kRaces[index % kRaceCount].Name, position);
    out.Flush();
  }
  out.Close();
}

// The combat table: unit id, a column per field and a sort column that no field has.
void WriteCombatTable(TDataFolder& data) {
  TOutFile out(data.Dir / "Units" / "UnitCombat.slk");
  const auto fields = data.FieldsOf(Source::Combat);
  out.text += "unitID";
  for (const TField* f : fields) (out.text += '\t') += f->Name;
  out.text += "\tsort\n";
  for (std::size_t position = 0; position < data.Order.size(); ++position) {
    out.text += UnitId(data.Order[position]);
    for (const TField* f : fields) AppendSlkCell(out.text, *f, data.Random);
    out.text += '\t';
    AppendInt(out.text, static_cast<long long>(position));
    out.text += '\n';
    out.Flush();
  }
  out.Close();
}

uint32_t PackId(std::string_view text) {
  uint32_t id = 0;
  for (std::size_t i = 0; i < 4 && i < text.size(); ++i)
    id |= static_cast<uint32_t>(static_cast<unsigned char>(text[i])) << (8 * i);
  return id;
}

// A value that no standard value equals: numbers from 20000 up, texts that start "Changed".
std::unique_ptr<TUnitParams> MakeChange(const TField& field, TRandom& random) {
  auto params = std::make_unique<TUnitParams>();
  params->ModId = PackId(field.Id);
  switch (field.Type) {
    case Kind::Int:
      params->VarType = 0;
      params->IntValue = 20000 + static_cast<int32_t>(random.Below(10000));
      break;
    case Kind::Float:
    case Kind::UFloat:
      params->VarType = field.Type == Kind::Float ? 1 : 2;
      params->RealValue = 2000.0f + static_cast<float>(random.Below(100000)) / 100.0f;
      break;
    default:
      params->VarType = 3;
      params->StringValue = "Changed ";
      AppendWords(params->StringValue, random, 2);
      break;
  }
  return params;
}

// Adds up to count changes of distinct fields, in catalogue order as the editor writes them.
void AddChanges(TUnitEntry& entry, std::span<const TField* const> changeable, int count,
                TRandom& random) {
  if (changeable.empty()) return;
  std::vector<uint32_t> picks;
  for (int i = 0; i < count; ++i)
    picks.push_back(random.Below(static_cast<uint32_t>(changeable.size())));
  std::sort(picks.begin(), picks.end());
  picks.erase(std::unique(picks.begin(), picks.end()), picks.end());
  for (uint32_t pick : picks) entry.Params.Add(MakeChange(*changeable[pick], random).release());
}

}  // namespace

void WriteDataFolder(const TGenOptions& options) {
  TDataFolder data{options.OutDir, MakeFields(options.Fields), UnitOrder(options.Units),
                   TRandom(options.Seed)};
  std::filesystem::create_directories(data.Dir / "UI");
  std::filesystem::create_directories(data.Dir / "Units");
  const std::size_t playable =
      data.Order.size() - static_cast<std::size_t>(options.Units / kRaceCount);
  WriteDataIni(data);
  WriteStrings(data);
  WriteMetaData(data);
  WriteUnitIniFile(data, "MeleeUnits.ini", 0, playable);
  WriteUnitIniFile(data, "NeutralUnits.ini", playable, data.Order.size());
  WriteTxtFile(data, "UnitStrings.txt", Source::Strings, true);
  WriteTxtFile(data, "UnitArt.txt", Source::Art, false);
  WriteStatsTable(data);
  WriteCombatTable(data);
}

void WriteUnitDataFile(const TGenOptions& options) {
  const auto fields = MakeFields(options.Fields);
  const auto order = UnitOrder(options.Units);
  // Every field a unit surely has a value for, in a kind the file stores as it is, the name first;
  // the editor suffix is left out because some units have none.
  std::vector<const TField*> changeable;
  for (const auto& f : fields)
    if (f.Id != "usuf" && (f.Type == Kind::Int || f.Type == Kind::Float || f.Type == Kind::UFloat ||
                           f.Type == Kind::String))
      changeable.push_back(&f);

  // A stream of its own, so the file does not depend on what the data folder drew.
  TRandom random(options.Seed ^ 0x9e3779b9u);
  const int mods = std::max(1, options.Mods);
  TZvkFile file;
  for (int index : order) {
    if (random.Below(100) >= static_cast<uint32_t>(options.Percent)) continue;
    auto entry = std::make_unique<TUnitEntry>(false);
    entry->StandardId = PackId(UnitId(index));
    AddChanges(*entry, changeable, 1 + static_cast<int>(random.Below(mods)), random);
    file.Entries.Add(entry.release());
  }
  for (int serial = 0; serial < options.Custom; ++serial) {
    auto entry = std::make_unique<TUnitEntry>(true);
    entry->StandardId = PackId(UnitId(order[random.Below(static_cast<uint32_t>(order.size()))]));
    std::string id = "x";
    AppendBase36(id, serial, 3);
    entry->NewId = PackId(id);
    auto name = std::make_unique<TUnitParams>();
    name->ModId = PackId("unam");
    name->VarType = 3;
    name->StringValue = "Custom " + id;
    entry->Params.Add(name.release());
    // Past the name, which is changeable[0]: a custom unit changes it once, above.
    AddChanges(*entry, std::span(changeable).subspan(1), static_cast<int>(random.Below(mods)),
               random);
    file.Entries.Add(entry.release());
  }
  file.SaveFile(options.ZvkPath);
}
