#include "JsonConversion.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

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

}  // namespace zvktool
