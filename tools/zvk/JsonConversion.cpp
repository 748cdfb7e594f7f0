#include "JsonConversion.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "FileWalk.h"
#include "ValueText.h"

namespace zvktool {

// ---- Writing ------------------------------------------------------------------------------------

namespace {

// JSON text gathered in a buffer of its own and handed to the stream in large pieces, so that a
// value costs a few stores rather than a call into the stream. Everything goes through a pointer
// into room asked for beforehand.
class TJsonText {
 public:
  explicit TJsonText(std::ostream& out) : out_(out), buffer_(new char[capacity_]) {}

  // Room for size more characters; the caller writes there and hands back the end (Advance).
  char* Room(std::size_t size) {
    if (size > capacity_ - used_) [[unlikely]]
      MakeRoom(size);
    return buffer_.get() + used_;
  }
  void Advance(char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }
  void Flush() {
    out_.write(buffer_.get(), static_cast<std::streamsize>(used_));
    used_ = 0;
  }

 private:
  void MakeRoom(std::size_t size) {
    Flush();
    if (size > capacity_) {  // a long text: a buffer as long as its escaped form
      capacity_ = size;
      buffer_.reset(new char[capacity_]);
    }
  }

  std::ostream& out_;
  std::size_t capacity_ = 256 * 1024;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

template <std::size_t N>
char* Put(char* at, const char (&literal)[N]) {
  std::memcpy(at, literal, N - 1);
  return at + N - 1;
}

char* Put(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// A 32-bit integer in decimal, two digits a step.
char* PutInt(char* at, int32_t value) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  uint32_t rest = static_cast<uint32_t>(value);
  if (value < 0) {
    *at++ = '-';
    rest = 0u - rest;
  }
  char digits[10];
  char* end = digits + sizeof digits;
  char* first = end;
  while (rest >= 100) {
    first -= 2;
    std::memcpy(first, kPairs + 2 * (rest % 100), 2);
    rest /= 100;
  }
  if (rest >= 10) {
    first -= 2;
    std::memcpy(first, kPairs + 2 * rest, 2);
  } else {
    *--first = static_cast<char>('0' + rest);
  }
  std::memcpy(at, first, static_cast<std::size_t>(end - first));
  return at + (end - first);
}

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

// Whether any of eight bytes is byte.
bool HasByte(std::uint64_t bytes, unsigned char byte) {
  const std::uint64_t x = bytes ^ (kOnes * byte);
  return ((x - kOnes) & ~x & kHighs) != 0;
}

// Eight bytes at a time: whether any of them is a control character, a quote, a backslash or
// outside ASCII, which a JSON string must escape or check; the rest are copied as they are.
bool AnyNeedsCare(std::uint64_t bytes) {
  return ((bytes - kOnes * 0x20) & ~bytes & kHighs) != 0 || HasByte(bytes, '"') ||
         HasByte(bytes, '\\') || (bytes & kHighs) != 0;
}

bool NeedsCare(unsigned char byte) {
  return byte < 0x20 || byte == '"' || byte == '\\' || byte >= 0x80;
}

bool IsPlainText(std::string_view text) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t bytes;
    std::memcpy(&bytes, text.data() + i, 8);
    if (AnyNeedsCare(bytes)) return false;
  }
  for (; i < text.size(); ++i)
    if (NeedsCare(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

constexpr char kHexDigits[] = "0123456789abcdef";

char* PutUnicodeEscape(char* at, unsigned char byte) {
  at = Put(at, "\\u00");
  *at++ = kHexDigits[byte >> 4];
  *at++ = kHexDigits[byte & 0xF];
  return at;
}

// Room an id takes at most: quotes and four escaped bytes.
constexpr std::size_t kIdRoom = 2 + 4 * 6;

// Trailing zero bytes are dropped, so an id that was four zero bytes reads "".
inline char* PutId(char* at, uint32_t id) {
  // Most ids are four printable characters, and most trailers four zero bytes. The upper half of
  // the eight bytes checked at once is spaces, which pass.
  const std::uint64_t eight = std::uint64_t{id} | 0x2020202000000000u;
  if (!AnyNeedsCare(eight) && !HasByte(eight, 0x7F)) {
    *at = '"';
    std::memcpy(at + 1, &id, 4);
    at[5] = '"';
    return at + 6;
  }
  if (id == 0) return Put(at, "\"\"");
  const auto bytes = IdBytes(id);
  std::size_t length = bytes.size();
  while (length > 0 && bytes[length - 1] == 0) --length;
  *at++ = '"';
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char byte = bytes[i];
    if (byte == '"' || byte == '\\') {
      *at++ = '\\';
      *at++ = static_cast<char>(byte);
    } else if (byte >= 0x20 && byte <= 0x7E) {
      *at++ = static_cast<char>(byte);
    } else {
      at = PutUnicodeEscape(at, byte);
    }
  }
  *at++ = '"';
  return at;
}

// Room a real takes at most: the shortest decimal of a float, or its bits as an object.
constexpr std::size_t kRealRoom = kShortestRealRoom;

char* PutReal(char* at, float value) {
  if (std::isfinite(value)) return PutShortestReal(at, value);
  at = Put(at, "{\"bits\": \"");
  at = Put(at, RealBits(value));
  return Put(at, "\"}");
}

// Room the value members of mod take at most.
std::size_t ValueRoom(const TUnitParamsView& mod) {
  return 16 + kRealRoom + (mod.VarType == 3 ? 6 * mod.StringValue.size() : 0);
}

// Only the value that belongs to the type code is written, as the library does. A text that is
// not UTF-8 goes as its bytes in hex.
char* PutValueMembers(char* at, const TUnitParamsView& mod) {
  switch (mod.VarType) {
    case 0:
      return PutInt(Put(at, ", \"value\": "), mod.IntValue);
    case 1:
    case 2:
      return PutReal(Put(at, ", \"value\": "), mod.RealValue);
    case 3:
      break;
    default:
      return at;
  }
  const std::string_view text = mod.StringValue;
  if (IsPlainText(text)) {
    at = Put(at, ", \"value\": \"");
    return Put(Put(at, text), "\"");
  }
  if (!IsValidUtf8(text)) {
    at = Put(at, ", \"hex\": \"");
    return Put(Put(at, HexBytes(text)), "\"");
  }
  at = Put(at, ", \"value\": \"");
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      *at++ = '\\';
      *at++ = c;
    } else if (byte < 0x20) {
      at = PutUnicodeEscape(at, byte);
    } else {
      *at++ = c;
    }
  }
  return Put(at, "\"");
}

// The whole file, one modification a line, as the entries come.
class TJsonWriter final : public TZvkVisitor {
 public:
  TJsonWriter(std::ostream& out, const TFileCounts& header) : text_(out) {
    char* at = text_.Room(128);
    at = PutInt(Put(at, "{\"version\": "), header.Version);
    at = PutInt(Put(at, ", \"standardCount\": "), header.StandardCount);
    at = PutInt(Put(at, ", \"customCount\": "), header.CustomCount);
    text_.Advance(Put(at, ", \"entries\": ["));
  }

  bool Entry(const TUnitEntryView& entry) override {
    char* at = text_.Room(64 + 2 * kIdRoom);
    at = entries_++ == 0 ? Put(at, "\n  ") : Put(at, ",\n  ");
    at = Put(at, entry.IsCustom ? std::string_view("{\"custom\": true") : "{\"custom\": false");
    at = PutId(Put(at, ", \"standardId\": "), entry.StandardId);
    at = PutId(Put(at, ", \"newId\": "), entry.NewId);
    text_.Advance(Put(at, ", \"mods\": ["));
    mods_ = 0;
    return true;
  }

  void Modification(const TUnitParamsView& mod) override {
    char* at = text_.Room(64 + 2 * kIdRoom + ValueRoom(mod));
    at = mods_++ == 0 ? Put(at, "\n    ") : Put(at, ",\n    ");
    at = PutId(Put(at, "{\"id\": "), mod.ModId);
    at = PutInt(Put(at, ", \"type\": "), mod.VarType);
    at = PutValueMembers(at, mod);
    at = PutId(Put(at, ", \"trailer\": "), mod.Trailer);
    text_.Advance(Put(at, "}"));
  }

  void EntryEnd() override {
    char* at = text_.Room(8);
    text_.Advance(mods_ > 0 ? Put(at, "\n  ]}") : Put(at, "]}"));
  }

  void Finish() {
    char* at = text_.Room(8);
    text_.Advance(entries_ > 0 ? Put(at, "\n]}\n") : Put(at, "]}\n"));
    text_.Flush();
  }

 private:
  TJsonText text_;
  long long entries_ = 0;
  long long mods_ = 0;
};

}  // namespace

// One modification a line, so that a map kept under version control shows each change in its diff.
void WriteJson(const TZvkFile& file, std::ostream& out) {
  TJsonWriter json(out, CountTree(file));
  VisitEntries(file, json);
  json.Finish();
}

void WriteFileJson(const std::string& path, std::ostream& out) {
  TJsonWriter json(out, CountFile(path));
  ReadZvk(path, json);
  json.Finish();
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
