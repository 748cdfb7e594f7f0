/*
 * Turns unit data file contents into the text used by listings and comparisons: ids, values and
 * labels are formatted by free functions built on the ValueText helpers. A visitor class writes
 * the header line when it is built and then one line per entry or modification as the walk reaches
 * them. The same visitor serves an in-memory file and a file streamed from its path.
 */
#include "Listing.h"

#include <bit>
#include <cmath>

#include "ValueText.h"

namespace zvktool {

namespace {

bool IsPrintable(unsigned char byte) {
  return byte >= 0x20 && byte <= 0x7E;
}

std::string Counted(long long count, const char* singular, const char* plural) {
  return std::to_string(count) + ' ' + (count == 1 ? singular : plural);
}

// Valid UTF-8 stays readable; other bytes outside ASCII are shown as \xNN.
std::string QuotedText(std::string_view text) {
  // The check covers the whole text, so one bad sequence anywhere makes every byte from 0x80 up
  // print as \xNN.
  const bool keepHighBytes = IsValidUtf8(text);
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (IsPrintable(byte) || (byte >= 0x80 && keepHighBytes)) {
      out += c;
    } else {
      out += "\\x" + HexBytes(std::string(1, c));
    }
  }
  return out + '"';
}

std::string RealForListing(float value) {
  if (std::isfinite(value)) return ShortestReal(value);
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // NaNs print with their bits, since different payloads would otherwise list alike.
  return "nan [" + RealBits(value) + "]";
}

}  // namespace

std::string IdForListing(uint32_t id) {
  if (id == 0) return "-";
  const auto bytes = IdBytes(id);
  std::size_t length = bytes.size();
  while (bytes[length - 1] == 0) --length;
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    if (!IsPrintable(bytes[i])) {
      std::string hex = "[";
      // The hex form lists all four bytes, trailing zeros included: bytes 61 00 62 ff fail at
      // index 1 and give "[61 00 62 ff]".
      for (const unsigned char byte : bytes) {
        if (hex.size() > 1) hex += ' ';
        hex += HexBytes(std::string(1, static_cast<char>(byte)));
      }
      return hex + "]";
    }
    text += static_cast<char>(bytes[i]);
  }
  return text;
}

std::string ValueForListing(const TUnitParamsView& mod) {
  switch (mod.VarType) {
    case 0:
      return std::to_string(mod.IntValue);
    // Type codes 1 and 2 both hold a real.
    case 1:
    case 2:
      return RealForListing(mod.RealValue);
    case 3:
      return QuotedText(mod.StringValue);
    default:
      return "no value";
  }
}

std::string ValueForListing(const TUnitParams& mod) {
  return ValueForListing(ViewOf(mod));
}

std::string ModDetails(const TUnitParamsView& mod) {
  return "(type " + std::to_string(mod.VarType) + ", trailer " + IdForListing(mod.Trailer) + ")";
}

std::string ModDetails(const TUnitParams& mod) {
  return ModDetails(ViewOf(mod));
}

std::string UnitLabel(const TUnitEntryView& entry) {
  std::string label = (entry.IsCustom ? "custom " : "standard ") + IdForListing(entry.StandardId);
  // A custom entry always shows its new id, even when it is zero ("-"); a standard entry shows it
  // only when it is nonzero.
  if (entry.IsCustom || entry.NewId != 0) label += ' ' + IdForListing(entry.NewId);
  return label;
}

std::string UnitLabel(const TUnitEntry& entry) {
  return UnitLabel(ViewOf(entry));
}

namespace {

// The listing of entries as they come, after the header line.
class TListingWriter final : public TZvkVisitor {
 public:
  // The header line is written at construction, so it precedes every line the visitor writes
  // later.
  TListingWriter(std::ostream& out, const TFileCounts& header) : out_(out) {
    out_ << "version " << header.Version << ", standard count " << header.StandardCount
         << ", custom count " << header.CustomCount << '\n';
  }
  bool Entry(const TUnitEntryView& entry) override {
    out_ << UnitLabel(entry) << ", " << Counted(entry.ModCount, "modification", "modifications")
         << '\n';
    return true;
  }
  void Modification(const TUnitParamsView& mod) override {
    out_ << "  " << IdForListing(mod.ModId) << ": " << ValueForListing(mod) << ' '
         << ModDetails(mod) << '\n';
  }

 private:
  std::ostream& out_;
};

}  // namespace

void WriteListing(const TZvkFile& file, std::ostream& out) {
  TListingWriter listing(out, CountTree(file));
  VisitEntries(file, listing);
}

void WriteFileListing(const std::string& path, std::ostream& out) {
  // The counts come from their own pass over the file, done before ReadZvk starts streaming
  // entries.
  TListingWriter listing(out, CountFile(path));
  ReadZvk(path, listing);
}

std::string Summary(const TFileCounts& counts) {
  return Counted(counts.Entries, "entry", "entries") + " (" +
         Counted(counts.CustomEntries, "custom unit", "custom units") + "), " +
         Counted(counts.Modifications, "modification", "modifications");
}

std::string Summary(const TZvkFile& file) {
  return Summary(CountTree(file));
}

bool SameValue(const TUnitParamsView& a, const TUnitParamsView& b) {
  if (a.VarType != b.VarType) return false;
  switch (a.VarType) {
    case 0:
      return a.IntValue == b.IntValue;
    case 1:
    case 2:
      return std::bit_cast<uint32_t>(a.RealValue) == std::bit_cast<uint32_t>(b.RealValue);
    case 3:
      return a.StringValue == b.StringValue;
    default:
      // Type codes other than 0 to 3 carry no value field, so any two of the same code count as
      // equal.
      return true;
  }
}

std::string WithOccurrence(std::string label, std::size_t occurrence) {
  // Occurrence 1 gives "label #2", so the numbering counts from 1 while the argument counts from
  // 0.
  return occurrence == 0 ? label : label + " #" + std::to_string(occurrence + 1);
}

}  // namespace zvktool
