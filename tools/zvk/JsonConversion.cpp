#include "JsonConversion.h"

#include <cmath>
#include <cstdint>
#include <string>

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

}  // namespace zvktool
