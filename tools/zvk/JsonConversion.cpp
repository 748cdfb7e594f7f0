#include "JsonConversion.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ValueText.h"

namespace zvktool {

// ---- Writing ------------------------------------------------------------------------------------

namespace {

void AppendUnicodeEscape(std::string& out, unsigned char byte) {
  out += "\\u00";
  out += HexBytes(std::string_view(reinterpret_cast<const char*>(&byte), 1));
}

// Trailing zero bytes are dropped, so an id that was four zero bytes reads "".
std::string IdJson(uint32_t id) {
  const auto bytes = IdBytes(id);
  std::size_t length = bytes.size();
  while (length > 0 && bytes[length - 1] == 0) --length;
  std::string out = "\"";
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char byte = bytes[i];
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte >= 0x20 && byte <= 0x7E) {
      out += static_cast<char>(byte);
    } else {
      AppendUnicodeEscape(out, byte);
    }
  }
  return out + '"';
}

std::string StringJson(std::string_view utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      AppendUnicodeEscape(out, byte);
    } else {
      out += c;
    }
  }
  return out + '"';
}

std::string RealJson(float value) {
  if (std::isfinite(value)) return ShortestReal(value);
  return "{\"bits\": \"" + RealBits(value) + "\"}";
}

// Only the value field that belongs to the type code is written, as the library does.
std::string ValueMembers(const TUnitParams& mod) {
  switch (mod.VarType) {
    case 0:
      return ", \"value\": " + std::to_string(mod.IntValue);
    case 1:
    case 2:
      return ", \"value\": " + RealJson(mod.RealValue);
    case 3:
      if (IsValidUtf8(mod.StringValue)) return ", \"value\": " + StringJson(mod.StringValue);
      return ", \"hex\": \"" + HexBytes(mod.StringValue) + '"';
    default:
      return "";
  }
}

void WriteMod(const TUnitParams& mod, std::ostream& out) {
  out << "{\"id\": " << IdJson(mod.ModId) << ", \"type\": " << mod.VarType << ValueMembers(mod)
      << ", \"trailer\": " << IdJson(mod.Trailer) << '}';
}

void WriteEntry(const TUnitEntry& entry, std::ostream& out) {
  out << "{\"custom\": " << (entry.IsCustom ? "true" : "false")
      << ", \"standardId\": " << IdJson(entry.StandardId) << ", \"newId\": " << IdJson(entry.NewId)
      << ", \"mods\": [";
  const char* separator = "\n    ";
  for (const TUnitParams* mod : entry.Params) {
    out << separator;
    WriteMod(*mod, out);
    separator = ",\n    ";
  }
  out << (entry.Params.Count() > 0 ? "\n  ]}" : "]}");
}

}  // namespace

// One modification a line, so that a map kept under version control shows each change in its diff.
void WriteJson(const TZvkFile& file, std::ostream& out) {
  out << "{\"version\": " << file.Version << ", \"standardCount\": " << file.StandardCount
      << ", \"customCount\": " << file.CustomCount << ", \"entries\": [";
  const char* separator = "\n  ";
  for (const TUnitEntry* entry : file.Entries) {
    out << separator;
    WriteEntry(*entry, out);
    separator = ",\n  ";
  }
  out << (file.Entries.Count() > 0 ? "\n]}\n" : "]}\n");
}

// ---- Reading ------------------------------------------------------------------------------------

namespace {

// Fractions parse straight to 32 bits: going through a double first could round twice and miss
// the real that the shortest decimal stands for.
using Json = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t,
                                  std::uint64_t, float>;

[[noreturn]] void Refuse(const std::string& place, std::string_view problem) {
  throw EJsonError((place.empty() ? std::string("top level") : place) + ": " +
                   std::string(problem));
}

std::string MemberPlace(const std::string& place, std::string_view key) {
  return place.empty() ? std::string(key) : place + "." + std::string(key);
}

std::string IndexPlace(const std::string& place, std::size_t index) {
  return place + "[" + std::to_string(index) + "]";
}

// Unknown keys are refused: a misspelt "valeu" must not pass as a missing value.
void ExpectObject(const Json& value, const std::string& place,
                  std::initializer_list<std::string_view> keys) {
  if (!value.is_object()) Refuse(place, "expected an object");
  for (auto it = value.begin(); it != value.end(); ++it)
    if (std::find(keys.begin(), keys.end(), it.key()) == keys.end())
      Refuse(place, "unexpected key \"" + it.key() + "\"");
}

const Json& Member(const Json& object, std::string_view key, const std::string& place) {
  const auto it = object.find(std::string(key));
  if (it == object.end()) Refuse(place, "missing \"" + std::string(key) + "\"");
  return *it;
}

const Json& Array(const Json& value, const std::string& place) {
  if (!value.is_array()) Refuse(place, "expected an array");
  return value;
}

bool ReadBool(const Json& value, const std::string& place) {
  if (!value.is_boolean()) Refuse(place, "expected true or false");
  return value.get<bool>();
}

int32_t ReadInt32(const Json& value, const std::string& place) {
  if (!value.is_number_integer()) Refuse(place, "expected an integer");
  constexpr auto kMin = std::numeric_limits<int32_t>::min();
  constexpr auto kMax = std::numeric_limits<int32_t>::max();
  const bool inRange = value.is_number_unsigned()
                           ? value.get<uint64_t>() <= uint64_t{kMax}
                           : value.get<int64_t>() >= kMin && value.get<int64_t>() <= kMax;
  if (!inRange) Refuse(place, "expected an integer from -2147483648 to 2147483647");
  return static_cast<int32_t>(value.get<int64_t>());
}

// Each character of the string stands for one byte, U+0000 to U+00FF, so the string holds the
// Latin-1 reading of the bytes; the parser has already checked that it is valid UTF-8.
uint32_t ReadId(const Json& value, const std::string& place) {
  constexpr std::string_view kExpected =
      "expected an id: a string of up to four characters from \\u0000 to \\u00ff";
  if (!value.is_string()) Refuse(place, kExpected);
  const auto& text = value.get_ref<const std::string&>();
  std::array<unsigned char, 4> bytes{};
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    const auto lead = static_cast<unsigned char>(text[i]);
    unsigned code = lead;
    if (lead >= 0x80) {
      if (lead != 0xC2 && lead != 0xC3) Refuse(place, kExpected);
      code = (lead & 0x1Fu) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
    }
    if (count == bytes.size()) Refuse(place, kExpected);
    bytes[count] = static_cast<unsigned char>(code);
    i += lead >= 0x80 ? 2 : 1;
  }
  return IdFromBytes(bytes);
}

bool IsHexDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

uint32_t ReadBits(const Json& value, const std::string& place) {
  constexpr std::string_view kExpected = "expected eight hex digits";
  if (!value.is_string()) Refuse(place, kExpected);
  const auto& text = value.get_ref<const std::string&>();
  if (text.size() != 8 || !IsHexDigits(text)) Refuse(place, kExpected);
  uint32_t bits = 0;
  std::from_chars(text.data(), text.data() + text.size(), bits, 16);
  return bits;
}

float ReadReal(const Json& value, const std::string& place) {
  if (value.is_object()) {
    ExpectObject(value, place, {"bits"});
    return RealFromBits(ReadBits(Member(value, "bits", place), MemberPlace(place, "bits")));
  }
  if (!value.is_number()) Refuse(place, "expected a number or {\"bits\": \"xxxxxxxx\"}");
  if (value.is_number_unsigned()) return static_cast<float>(value.get<uint64_t>());
  if (value.is_number_integer()) return static_cast<float>(value.get<int64_t>());
  return value.get<float>();  // the parser refuses numbers beyond the range of a 32-bit real
}

std::string ReadString(const Json& value, const std::string& place) {
  if (!value.is_string()) Refuse(place, "expected a string");
  return value.get<std::string>();
}

std::string ReadHex(const Json& value, const std::string& place) {
  constexpr std::string_view kExpected = "expected a string of hex digit pairs";
  if (!value.is_string()) Refuse(place, kExpected);
  const auto& text = value.get_ref<const std::string&>();
  if (text.size() % 2 != 0 || !IsHexDigits(text)) Refuse(place, kExpected);
  std::string bytes(text.size() / 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned byte = 0;
    std::from_chars(text.data() + 2 * i, text.data() + 2 * i + 2, byte, 16);
    bytes[i] = static_cast<char>(byte);
  }
  return bytes;
}

void ReadValue(const Json& object, const std::string& place, TUnitParams& mod) {
  const bool hasValue = object.contains("value");
  const bool hasHex = object.contains("hex");
  const std::string valuePlace = MemberPlace(place, "value");
  if (hasHex && mod.VarType != 3) Refuse(MemberPlace(place, "hex"), "allowed only with type 3");
  switch (mod.VarType) {
    case 0:
      mod.IntValue = ReadInt32(Member(object, "value", place), valuePlace);
      break;
    case 1:
    case 2:
      mod.RealValue = ReadReal(Member(object, "value", place), valuePlace);
      break;
    case 3:
      if (hasValue && hasHex) Refuse(place, "expected \"value\" or \"hex\", not both");
      mod.StringValue = hasHex ? ReadHex(object.at("hex"), MemberPlace(place, "hex"))
                               : ReadString(Member(object, "value", place), valuePlace);
      // The zero byte ends a text in the file, so the library refuses to store one inside it.
      if (mod.StringValue.find('\0') != std::string::npos)
        Refuse(MemberPlace(place, hasHex ? "hex" : "value"), "a text cannot hold a zero byte");
      break;
    default:
      if (hasValue) Refuse(valuePlace, "type " + std::to_string(mod.VarType) + " has no value");
  }
}

std::unique_ptr<TUnitParams> ReadMod(const Json& object, const std::string& place) {
  ExpectObject(object, place, {"id", "type", "value", "hex", "trailer"});
  auto mod = std::make_unique<TUnitParams>();
  mod->ModId = ReadId(Member(object, "id", place), MemberPlace(place, "id"));
  mod->VarType = ReadInt32(Member(object, "type", place), MemberPlace(place, "type"));
  ReadValue(object, place, *mod);
  mod->Trailer = ReadId(Member(object, "trailer", place), MemberPlace(place, "trailer"));
  return mod;
}

std::unique_ptr<TUnitEntry> ReadEntry(const Json& object, const std::string& place) {
  ExpectObject(object, place, {"custom", "standardId", "newId", "mods"});
  auto entry = std::make_unique<TUnitEntry>(
      ReadBool(Member(object, "custom", place), MemberPlace(place, "custom")));
  entry->StandardId = ReadId(Member(object, "standardId", place), MemberPlace(place, "standardId"));
  entry->NewId = ReadId(Member(object, "newId", place), MemberPlace(place, "newId"));
  const std::string modsPlace = MemberPlace(place, "mods");
  const Json& mods = Array(Member(object, "mods", place), modsPlace);
  entry->Params.Reserve(static_cast<int>(std::min<std::size_t>(mods.size(), 1 << 16)));
  for (std::size_t i = 0; i < mods.size(); ++i)
    entry->Params.Add(ReadMod(mods[i], IndexPlace(modsPlace, i)).release());
  return entry;
}

// The parser's own text without its internal error number, as in
// "parse error at line 2, column 7: ..." or "number overflow parsing '1e39'".
std::string ParseProblem(const nlohmann::json::exception& error) {
  const std::string_view what = error.what();
  const std::size_t end = what.find("] ");
  return std::string(end == std::string_view::npos ? what : what.substr(end + 2));
}

Json ParseJson(std::string_view text) {
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& error) {
    throw EJsonError(ParseProblem(error));
  }
}

}  // namespace

std::unique_ptr<TZvkFile> FileFromJson(std::string_view text) {
  const Json root = ParseJson(text);
  ExpectObject(root, "", {"version", "standardCount", "customCount", "entries"});
  const Json& entries = Array(Member(root, "entries", ""), "entries");
  auto file = std::make_unique<TZvkFile>();
  file->Entries.Reserve(static_cast<int>(std::min<std::size_t>(entries.size(), 1 << 16)));
  for (std::size_t i = 0; i < entries.size(); ++i)
    file->Entries.Add(ReadEntry(entries[i], IndexPlace("entries", i)).release());
  return file;
}

}  // namespace zvktool
