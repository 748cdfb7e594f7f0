#include "JsonConversion.h"

#include <algorithm>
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
  // The buffer starts small, so that a small document costs little, and grows to pieces of
  // 64 KiB; a long text gets a buffer as long as its escaped form.
  void MakeRoom(std::size_t size) {
    Flush();
    constexpr std::size_t kPiece = 64 * 1024;
    const std::size_t wanted = std::max(size, std::min(capacity_ * 4, kPiece));
    if (wanted > capacity_) {
      capacity_ = wanted;
      buffer_.reset(new char[capacity_]);
    }
  }

  std::ostream& out_;
  std::size_t capacity_ = 1024;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

// size bytes from from. Texts are mostly a few words: those are copied in two overlapping moves
// of a fixed size each, without a call.
char* PutBytes(char* at, const char* from, std::size_t size) {
  if (size >= 8 && size <= 16) {
    std::memcpy(at, from, 8);
    std::memcpy(at + size - 8, from + size - 8, 8);
  } else if (size > 16 && size <= 32) {
    std::memcpy(at, from, 16);
    std::memcpy(at + size - 16, from + size - 16, 16);
  } else {
    std::memcpy(at, from, size);
  }
  return at + size;
}

template <std::size_t N>
char* Put(char* at, const char (&literal)[N]) {
  std::memcpy(at, literal, N - 1);
  return at + N - 1;
}

char* Put(char* at, std::string_view text) {
  return PutBytes(at, text.data(), text.size());
}

// A 32-bit integer in decimal.
char* PutInt(char* at, int32_t value) {
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (value < 0) {
    *at++ = '-';
    magnitude = 0u - magnitude;
  }
  return PutUnsigned(at, magnitude);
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
  const char* bytes = text.data();
  const std::size_t size = text.size();
  if (size < 8) {
    for (std::size_t i = 0; i < size; ++i)
      if (NeedsCare(static_cast<unsigned char>(bytes[i]))) return false;
    return true;
  }
  // Whole words, and the last eight bytes as one more word, which may overlap the one before.
  std::uint64_t word;
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    std::memcpy(&word, bytes + i, 8);
    if (AnyNeedsCare(word)) return false;
  }
  std::memcpy(&word, bytes + size - 8, 8);
  return !AnyNeedsCare(word);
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
  if (id == 0) return Put(at, "\"\"");
  const std::uint64_t eight = std::uint64_t{id} | 0x2020202000000000u;
  if (!AnyNeedsCare(eight) && !HasByte(eight, 0x7F)) {
    *at = '"';
    std::memcpy(at + 1, &id, 4);
    at[5] = '"';
    return at + 6;
  }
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

// Room a modification's line takes at most, besides its text.
constexpr std::size_t kModRoom = 80 + 2 * kIdRoom + kRealRoom;

// Room a text takes at most, escaped or in hex.
std::size_t TextRoom(const TUnitParamsView& mod) {
  return mod.VarType == 3 ? 6 * mod.StringValue.size() : 0;
}

// A text that is not UTF-8 goes as its bytes in hex.
char* PutTextMember(char* at, std::string_view text) {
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

// The type code and the value that belongs to it, as the library writes only that one. The
// members up to the value go as one piece for each common code.
char* PutTypeAndValue(char* at, const TUnitParamsView& mod) {
  switch (mod.VarType) {
    case 0:
      return PutInt(Put(at, ", \"type\": 0, \"value\": "), mod.IntValue);
    case 1:
      return PutReal(Put(at, ", \"type\": 1, \"value\": "), mod.RealValue);
    case 2:
      return PutReal(Put(at, ", \"type\": 2, \"value\": "), mod.RealValue);
    case 3:
      return PutTextMember(Put(at, ", \"type\": 3"), mod.StringValue);
    default:
      return PutInt(Put(at, ", \"type\": "), mod.VarType);
  }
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
    char* at = text_.Room(kModRoom + TextRoom(mod));
    at = mods_++ == 0 ? Put(at, "\n    {\"id\": ") : Put(at, ",\n    {\"id\": ");
    at = PutTypeAndValue(PutId(at, mod.ModId), mod);
    at = mod.Trailer == 0 ? Put(at, ", \"trailer\": \"\"}")
                          : Put(PutId(Put(at, ", \"trailer\": "), mod.Trailer), "}");
    text_.Advance(at);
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
