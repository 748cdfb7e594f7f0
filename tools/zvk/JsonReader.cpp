#include "JsonReader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <span>
#include <streambuf>
#include <string>
#include <vector>

#include "ValueText.h"

namespace zvktool {

namespace {

// Fractions parse straight to 32 bits: going through a double first could round twice and miss
// the real that the shortest decimal stands for.
using Json = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t,
                                  std::uint64_t, float>;

constexpr int kEnd = std::char_traits<char>::eof();
constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

// Bounds on the bytes of a token that does not end up in the file, so that no such token costs
// more than a few kilobytes however long the text makes it. The longest key is "standardCount",
// 78 bytes with every character escaped; an id is four characters of at most six bytes each.
constexpr std::size_t kLongestKey = 256;
constexpr std::size_t kLongestNumber = 1024;
constexpr std::size_t kLongestId = 4 * 6;
constexpr std::size_t kLongestBits = 8 * 6;
// The part of a token that a message quotes: the end of it, where the parser stopped.
constexpr std::size_t kQuotedToken = 40;

constexpr std::string_view kExpectedId =
    "expected an id: a string of up to four characters from \\u0000 to \\u00ff";
constexpr std::string_view kExpectedBits = "expected eight hex digits";
constexpr std::string_view kExpectedHex = "expected a string of hex digit pairs";

struct TTextPlace {
  std::size_t line = 1;
  std::size_t column = 0;
};

// Where a value may stand in the document.
enum class TSlot {
  Document,
  Version,
  StandardCount,
  CustomCount,
  Entries,
  Entry,
  Custom,
  StandardId,
  NewId,
  Mods,
  Mod,
  ModId,
  Type,
  Value,
  Hex,
  Trailer,
  Bits,
};

// The objects and arrays of the document, each with the keys it allows in the order in which a
// missing one is reported.
enum class TFrame { Root, Entries, Entry, Mods, Mod, Bits };

struct TKey {
  std::string_view name;
  TSlot slot;
};
constexpr TKey kRootKeys[] = {{"version", TSlot::Version},
                              {"standardCount", TSlot::StandardCount},
                              {"customCount", TSlot::CustomCount},
                              {"entries", TSlot::Entries}};
constexpr TKey kEntryKeys[] = {{"custom", TSlot::Custom},
                               {"standardId", TSlot::StandardId},
                               {"newId", TSlot::NewId},
                               {"mods", TSlot::Mods}};
constexpr TKey kModKeys[] = {{"id", TSlot::ModId},
                             {"type", TSlot::Type},
                             {"value", TSlot::Value},
                             {"hex", TSlot::Hex},
                             {"trailer", TSlot::Trailer}};
constexpr TKey kBitsKeys[] = {{"bits", TSlot::Bits}};

std::span<const TKey> KeysOf(TFrame frame) {
  switch (frame) {
    case TFrame::Root:
      return kRootKeys;
    case TFrame::Entry:
      return kEntryKeys;
    case TFrame::Mod:
      return kModKeys;
    case TFrame::Bits:
      return kBitsKeys;
    default:
      return {};
  }
}

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// One open object or array.
struct TLevel {
  TFrame frame;
  TTextPlace start;
  unsigned seen = 0;          // a bit for each key met, so that a second one is refused
  std::size_t key = kNone;    // the key whose value is being read, in an object
  std::size_t index = kNone;  // the element being read, in an array
  std::size_t elements = 0;   // elements begun, in an array
};

// A modification's value as the text gives it, kept until the object ends: its meaning depends
// on "type", which may come after it.
struct TValue {
  enum class TKind { None, Signed, Unsigned, Real, Text, Bits } kind = TKind::None;
  std::int64_t integer = 0;
  std::uint64_t natural = 0;
  float real = 0;
  std::uint32_t bits = 0;
  std::string text;
  TTextPlace where;
};

bool IsJsonSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsHexDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

bool IsRealType(int32_t type) {
  return type == 1 || type == 2;
}

// What a modification's value must be for its type code.
std::string ValueProblem(int32_t type) {
  switch (type) {
    case 0:
      return "expected an integer";
    case 1:
    case 2:
      return "expected a number or {\"bits\": \"xxxxxxxx\"}";
    case 3:
      return "expected a string";
    default:
      return "type " + std::to_string(type) + " has no value";
  }
}

std::string Member(const std::string& place, std::string_view key) {
  return place.empty() ? std::string(key) : place + "." + std::string(key);
}

// Each character of the string stands for one byte, U+0000 to U+00FF, so the string holds the
// Latin-1 reading of the bytes; the parser has already checked that it is valid UTF-8.
bool ParseId(const std::string& text, uint32_t& id) {
  std::array<unsigned char, 4> bytes{};
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    const auto lead = static_cast<unsigned char>(text[i]);
    unsigned code = lead;
    if (lead >= 0x80) {
      if (lead != 0xC2 && lead != 0xC3) return false;
      code = (lead & 0x1Fu) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
    }
    if (count == bytes.size()) return false;
    bytes[count] = static_cast<unsigned char>(code);
    i += lead >= 0x80 ? 2 : 1;
  }
  id = IdFromBytes(bytes);
  return true;
}

bool ParseHex(const std::string& text, std::string& bytes) {
  if (text.size() % 2 != 0 || !IsHexDigits(text)) return false;
  bytes.assign(text.size() / 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned byte = 0;
    std::from_chars(text.data() + 2 * i, text.data() + 2 * i + 2, byte, 16);
    bytes[i] = static_cast<char>(byte);
  }
  return true;
}

// A key as the JSON would give it, so that a message shows every byte of it, a zero byte too.
std::string QuotedKey(std::string_view key) {
  std::string quoted = "\"";
  for (const char c : key) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      quoted += "\\u00" + HexBytes(std::string_view(&c, 1));
    } else {
      quoted += c;
    }
  }
  return quoted + '"';
}

// The parser's own words without its internal error number and its count of lines and columns,
// which the reader gives itself; a long token is quoted by its end only.
std::string ParserProblem(const Json::exception& error, const std::string& lastToken) {
  std::string problem = error.what();
  if (const auto end = problem.find("] "); end != std::string::npos) problem.erase(0, end + 2);
  if (problem.rfind("parse error", 0) == 0)
    if (const auto end = problem.find(": "); end != std::string::npos) problem.erase(0, end + 2);
  if (lastToken.size() > kQuotedToken) {
    const std::string quoted = "'" + lastToken + "'";
    if (const auto at = problem.find(quoted); at != std::string::npos)
      problem.replace(at, quoted.size(),
                      "'..." + lastToken.substr(lastToken.size() - kQuotedToken) + "'");
  }
  return problem;
}

// A read-only stream buffer over bytes in memory.
class TTextBuffer : public std::streambuf {
 public:
  explicit TTextBuffer(std::string_view text) {
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
  }
};

// Reads the text byte by byte from a stream buffer, hands the bytes to the JSON parser and takes
// its events straight into a new file object.
//
// Between the buffer and the parser it keeps a light watch of its own on the syntax: whether a
// byte lies inside a string, which string is a key, where each value begins. With that it
//   - counts lines and columns for every message;
//   - passes one byte of each run of white space outside strings, since the parser keeps every
//     byte it skips until its next string or number;
//   - refuses a zero byte outside a string, which the parser would take for the end of the text;
//   - refuses a key, an id or a number past its bound, and a string where no string may stand,
//     before the parser has gathered it whole.
class TJsonReader {
 public:
  explicit TJsonReader(std::streambuf& source) : source_(source) {}

  std::unique_ptr<TZvkFile> Read();

  // The input as the parser sees it.
  int Peek() {
    if (!hasPending_) {
      pending_ = Pull();
      hasPending_ = true;
    }
    return pending_;
  }
  void Take() { hasPending_ = false; }

  // The parser's events; each refuses by throwing EJsonError, so none returns false.
  bool null();
  bool boolean(bool value);
  bool number_integer(Json::number_integer_t value);
  bool number_unsigned(Json::number_unsigned_t value);
  bool number_float(Json::number_float_t value, const Json::string_t& text);
  bool string(Json::string_t& value);
  bool binary(Json::binary_t& value);
  bool start_object(std::size_t);
  bool key(Json::string_t& name);
  bool end_object();
  bool start_array(std::size_t);
  bool end_array();
  bool parse_error(std::size_t, const std::string& lastToken, const Json::exception& error);

 private:
  // ---- The bytes ----
  int Pull();
  void Step(int c);
  void OpenString();
  void InString(int c);
  void InNumber();
  bool AtKeyPosition() const;
  bool AtValuePosition() const;

  // ---- The document ----
  TSlot Slot() const;
  std::string Place(bool upcoming = false) const;
  void BeginValue();
  void EndValue();
  void Push(TFrame frame);
  std::size_t StringBudget() const;
  [[noreturn]] void Refuse(const std::string& place, std::string_view problem,
                           TTextPlace where) const;
  [[noreturn]] void RefuseKind(TSlot slot, bool upcoming = false) const;
  void Require(const TLevel& level, std::size_t key) const;
  int32_t Int32(std::int64_t value, bool fits, const std::string& place, TTextPlace where) const;
  void TakeInteger(std::int64_t signedValue, std::uint64_t unsignedValue, bool isSigned);
  void FinishRoot(const TLevel& level);
  void FinishEntry(const TLevel& level);
  void FinishMod(const TLevel& level);
  void ResolveValue(const std::string& place);

  std::streambuf& source_;
  int pending_ = kEnd;
  bool hasPending_ = false;
  bool atEnd_ = false;

  TTextPlace here_;  // the byte last pulled, or the column after the last byte at the end
  bool newLine_ = false;
  bool afterSpace_ = false;
  TTextPlace tokenStart_;  // where the value last begun starts
  char last_ = 0;          // the last of { [ , : outside strings, 'v' after a value, 0 at the start
  std::vector<char> open_;  // the { and [ not yet closed; the document refuses a deep nesting
  bool inString_ = false;
  bool escaped_ = false;
  bool stringIsKey_ = false;
  std::size_t stringLength_ = 0;
  std::size_t stringBudget_ = 0;
  bool inNumber_ = false;
  std::size_t numberLength_ = 0;

  std::vector<TLevel> levels_;
  bool done_ = false;
  std::unique_ptr<TZvkFile> file_;
  std::vector<std::unique_ptr<TUnitEntry>> customs_;
  std::unique_ptr<TUnitEntry> entry_;
  bool custom_ = false;
  std::unique_ptr<TUnitParams> mod_;
  bool haveType_ = false;
  TValue value_;
  TValue hex_;
};

// The parser reads through a pair of input iterators; these hand it the reader's bytes.
class TByteIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  TByteIterator() = default;
  explicit TByteIterator(TJsonReader& reader) : reader_(&reader) {}

  char operator*() const { return std::char_traits<char>::to_char_type(reader_->Peek()); }
  TByteIterator& operator++() {
    reader_->Take();
    return *this;
  }
  bool operator==(const TByteIterator& other) const { return AtEnd() == other.AtEnd(); }
  bool operator!=(const TByteIterator& other) const { return !(*this == other); }

 private:
  bool AtEnd() const { return reader_ == nullptr || reader_->Peek() == kEnd; }

  TJsonReader* reader_ = nullptr;
};

std::unique_ptr<TZvkFile> TJsonReader::Read() {
  file_ = std::make_unique<TZvkFile>();
  if (!Json::sax_parse(TByteIterator(*this), TByteIterator(), this, Json::input_format_t::json,
                       true))
    throw EJsonError("top level: not a unit data file in JSON");
  return std::move(file_);
}

// ---- The bytes ----------------------------------------------------------------------------------

int TJsonReader::Pull() {
  for (;;) {
    const int c = atEnd_ ? kEnd : source_.sbumpc();
    if (c == kEnd) {
      if (!atEnd_) {
        atEnd_ = true;
        Step(' ');
      }
      return kEnd;
    }
    Step(c);
    if (inString_) {
      InString(c);
      return c;
    }
    if (IsJsonSpace(c)) {
      inNumber_ = false;
      if (afterSpace_) continue;
      afterSpace_ = true;
      return c;
    }
    afterSpace_ = false;
    if (done_) Refuse(Place(), "expected nothing but white space after the document", here_);
    // Outside strings only a byte-order mark at the start may be above 0x7F: the parser skips it
    // there and refuses any other such byte at once.
    if (c >= 0x80) return c;
    if (c != '"' && c != '{' && c != '[' && c != '}' && c != ']' && c != ',' && c != ':' &&
        c != 0) {
      InNumber();
      return c;
    }
    inNumber_ = false;
    switch (c) {
      case '{':
      case '[':
        tokenStart_ = here_;
        open_.push_back(static_cast<char>(c));
        last_ = static_cast<char>(c);
        break;
      case '}':
      case ']':
        if (!open_.empty()) open_.pop_back();
        last_ = 'v';
        break;
      case ',':
      case ':':
        last_ = static_cast<char>(c);
        break;
      case '"':
        OpenString();
        break;
      default:
        Refuse(Place(), "unexpected zero byte", here_);
    }
    return c;
  }
}

void TJsonReader::Step(int c) {
  if (newLine_) {
    ++here_.line;
    here_.column = 0;
  }
  ++here_.column;
  newLine_ = c == '\n';
}

bool TJsonReader::AtKeyPosition() const {
  return last_ == '{' || (last_ == ',' && !open_.empty() && open_.back() == '{');
}

bool TJsonReader::AtValuePosition() const {
  return last_ == 0 || last_ == ':' || last_ == '[' ||
         (last_ == ',' && !open_.empty() && open_.back() == '[');
}

void TJsonReader::OpenString() {
  stringIsKey_ = AtKeyPosition();
  if (!stringIsKey_ && !AtValuePosition()) Refuse(Place(), "syntax error: unexpected '\"'", here_);
  tokenStart_ = here_;
  stringBudget_ = stringIsKey_ ? kLongestKey : StringBudget();
  inString_ = true;
  escaped_ = false;
  stringLength_ = 0;
  last_ = 'v';
}

void TJsonReader::InString(int c) {
  if (escaped_) {
    escaped_ = false;
  } else if (c == '\\') {
    escaped_ = true;
  } else if (c == '"') {
    inString_ = false;
    return;
  }
  if (++stringLength_ <= stringBudget_) return;
  if (stringIsKey_)
    Refuse(Place(), "unexpected key of more than " + std::to_string(kLongestKey) + " bytes",
           tokenStart_);
  RefuseKind(Slot(), true);
}

// Numbers and the words true, false and null; the parser refuses any other byte at once.
void TJsonReader::InNumber() {
  if (!inNumber_) {
    inNumber_ = true;
    numberLength_ = 0;
    if (AtValuePosition()) tokenStart_ = here_;
    last_ = 'v';
  }
  if (++numberLength_ > kLongestNumber)
    Refuse(Place(true), "a number of more than " + std::to_string(kLongestNumber) + " characters",
           tokenStart_);
}

// ---- The document -------------------------------------------------------------------------------

TSlot TJsonReader::Slot() const {
  if (levels_.empty()) return TSlot::Document;
  const TLevel& level = levels_.back();
  switch (level.frame) {
    case TFrame::Entries:
      return TSlot::Entry;
    case TFrame::Mods:
      return TSlot::Mod;
    default:
      // The parser reports a value in an object only after its key.
      return level.key == kNone ? TSlot::Document : KeysOf(level.frame)[level.key].slot;
  }
}

// The path of the value being read, as in entries[3].mods[0].type, or "top level". With
// upcoming, the next element of an array that has not begun it yet is named too.
std::string TJsonReader::Place(bool upcoming) const {
  std::string place;
  for (const TLevel& level : levels_) {
    if (level.frame == TFrame::Entries || level.frame == TFrame::Mods) {
      std::size_t index = level.index;
      if (index == kNone && upcoming && &level == &levels_.back()) index = level.elements;
      if (index != kNone) place += "[" + std::to_string(index) + "]";
    } else if (level.key != kNone) {
      place = Member(place, KeysOf(level.frame)[level.key].name);
    }
  }
  return place.empty() ? "top level" : place;
}

void TJsonReader::BeginValue() {
  if (!levels_.empty()) {
    TLevel& level = levels_.back();
    if (level.frame == TFrame::Entries || level.frame == TFrame::Mods)
      level.index = level.elements++;
  }
}

void TJsonReader::EndValue() {
  if (levels_.empty()) return;
  TLevel& level = levels_.back();
  level.key = kNone;
  level.index = kNone;
}

void TJsonReader::Push(TFrame frame) {
  levels_.push_back({frame, tokenStart_});
}

// How many bytes a string may take in the text where one is about to begin; a place that takes
// no string at all, or none of any length, is refused here, before the string is gathered.
std::size_t TJsonReader::StringBudget() const {
  const TSlot slot = Slot();
  switch (slot) {
    case TSlot::StandardId:
    case TSlot::NewId:
    case TSlot::ModId:
    case TSlot::Trailer:
      return kLongestId;
    case TSlot::Bits:
      return kLongestBits;
    case TSlot::Value:
      if (haveType_ && mod_->VarType != 3) RefuseKind(slot, true);
      return kUnbounded;
    case TSlot::Hex:
      if (haveType_ && mod_->VarType != 3) RefuseKind(slot, true);
      return kUnbounded;
    default:
      RefuseKind(slot, true);
  }
}

void TJsonReader::Refuse(const std::string& place, std::string_view problem,
                         TTextPlace where) const {
  throw EJsonError(place + ": " + std::string(problem) + " (line " + std::to_string(where.line) +
                   ", column " + std::to_string(where.column) + ")");
}

// Refuses a value of the wrong kind for its place.
void TJsonReader::RefuseKind(TSlot slot, bool upcoming) const {
  std::string problem;
  switch (slot) {
    case TSlot::Document:
    case TSlot::Entry:
    case TSlot::Mod:
      problem = "expected an object";
      break;
    case TSlot::Version:
    case TSlot::StandardCount:
    case TSlot::CustomCount:
    case TSlot::Type:
      problem = "expected an integer";
      break;
    case TSlot::Entries:
    case TSlot::Mods:
      problem = "expected an array";
      break;
    case TSlot::Custom:
      problem = "expected true or false";
      break;
    case TSlot::StandardId:
    case TSlot::NewId:
    case TSlot::ModId:
    case TSlot::Trailer:
      problem = kExpectedId;
      break;
    case TSlot::Value:
      problem = haveType_ ? ValueProblem(mod_->VarType)
                          : "expected a number, a string or {\"bits\": \"xxxxxxxx\"}";
      break;
    case TSlot::Hex:
      problem = haveType_ && mod_->VarType != 3 ? "allowed only with type 3" : kExpectedHex;
      break;
    case TSlot::Bits:
      problem = kExpectedBits;
      break;
  }
  Refuse(Place(upcoming), problem, tokenStart_);
}

void TJsonReader::Require(const TLevel& level, std::size_t key) const {
  if ((level.seen & 1u << key) == 0)
    Refuse(Place(), "missing \"" + std::string(KeysOf(level.frame)[key].name) + "\"", level.start);
}

int32_t TJsonReader::Int32(std::int64_t value, bool fits, const std::string& place,
                           TTextPlace where) const {
  if (!fits || value < std::numeric_limits<int32_t>::min() ||
      value > std::numeric_limits<int32_t>::max())
    Refuse(place, "expected an integer from -2147483648 to 2147483647", where);
  return static_cast<int32_t>(value);
}

bool TJsonReader::null() {
  BeginValue();
  RefuseKind(Slot());
}

bool TJsonReader::boolean(bool value) {
  BeginValue();
  if (Slot() != TSlot::Custom) RefuseKind(Slot());
  custom_ = value;
  EndValue();
  return true;
}

void TJsonReader::TakeInteger(std::int64_t signedValue, std::uint64_t unsignedValue,
                              bool isSigned) {
  BeginValue();
  const bool fits = isSigned || unsignedValue <= uint64_t{std::numeric_limits<int64_t>::max()};
  const auto value = isSigned ? signedValue : static_cast<std::int64_t>(unsignedValue);
  switch (const TSlot slot = Slot()) {
    case TSlot::Version:
    case TSlot::StandardCount:
    case TSlot::CustomCount:
      Int32(value, fits, Place(), tokenStart_);
      break;
    case TSlot::Type:
      mod_->VarType = Int32(value, fits, Place(), tokenStart_);
      haveType_ = true;
      break;
    case TSlot::Value:
      value_.kind = isSigned ? TValue::TKind::Signed : TValue::TKind::Unsigned;
      value_.integer = signedValue;
      value_.natural = unsignedValue;
      value_.where = tokenStart_;
      break;
    default:
      RefuseKind(slot);
  }
  EndValue();
}

bool TJsonReader::number_integer(Json::number_integer_t value) {
  TakeInteger(value, 0, true);
  return true;
}

bool TJsonReader::number_unsigned(Json::number_unsigned_t value) {
  TakeInteger(0, value, false);
  return true;
}

bool TJsonReader::number_float(Json::number_float_t value, const Json::string_t&) {
  BeginValue();
  if (Slot() != TSlot::Value) RefuseKind(Slot());
  value_.kind = TValue::TKind::Real;
  value_.real = value;  // the parser refuses numbers beyond the range of a 32-bit real
  value_.where = tokenStart_;
  EndValue();
  return true;
}

bool TJsonReader::string(Json::string_t& value) {
  BeginValue();
  switch (const TSlot slot = Slot()) {
    case TSlot::StandardId:
    case TSlot::NewId:
    case TSlot::ModId:
    case TSlot::Trailer: {
      uint32_t id = 0;
      if (!ParseId(value, id)) RefuseKind(slot);
      if (slot == TSlot::StandardId) entry_->StandardId = id;
      if (slot == TSlot::NewId) entry_->NewId = id;
      if (slot == TSlot::ModId) mod_->ModId = id;
      if (slot == TSlot::Trailer) mod_->Trailer = id;
      break;
    }
    case TSlot::Bits: {
      if (value.size() != 8 || !IsHexDigits(value)) RefuseKind(slot);
      value_.kind = TValue::TKind::Bits;
      std::from_chars(value.data(), value.data() + value.size(), value_.bits, 16);
      break;
    }
    case TSlot::Value:
      value_.kind = TValue::TKind::Text;
      value_.text = std::move(value);
      value_.where = tokenStart_;
      break;
    case TSlot::Hex:
      hex_.kind = TValue::TKind::Text;
      hex_.text = std::move(value);
      hex_.where = tokenStart_;
      break;
    default:
      RefuseKind(slot);
  }
  EndValue();
  return true;
}

bool TJsonReader::binary(Json::binary_t&) {
  BeginValue();
  RefuseKind(Slot());
}

bool TJsonReader::start_object(std::size_t) {
  BeginValue();
  switch (const TSlot slot = Slot()) {
    case TSlot::Document:
      Push(TFrame::Root);
      break;
    case TSlot::Entry:
      entry_ = std::make_unique<TUnitEntry>(false);
      custom_ = false;
      Push(TFrame::Entry);
      break;
    case TSlot::Mod:
      mod_ = std::make_unique<TUnitParams>();
      haveType_ = false;
      value_ = {};
      hex_ = {};
      Push(TFrame::Mod);
      break;
    case TSlot::Value:
      if (haveType_ && !IsRealType(mod_->VarType)) RefuseKind(slot);
      value_.where = tokenStart_;
      Push(TFrame::Bits);
      break;
    default:
      RefuseKind(slot);
  }
  return true;
}

bool TJsonReader::start_array(std::size_t) {
  BeginValue();
  switch (const TSlot slot = Slot()) {
    case TSlot::Entries:
      Push(TFrame::Entries);
      break;
    case TSlot::Mods:
      Push(TFrame::Mods);
      break;
    default:
      RefuseKind(slot);
  }
  return true;
}

// Unknown keys are refused: a misspelt "valeu" must not pass as a missing value.
bool TJsonReader::key(Json::string_t& name) {
  TLevel& level = levels_.back();
  const auto keys = KeysOf(level.frame);
  const auto found =
      std::find_if(keys.begin(), keys.end(), [&](const TKey& key) { return key.name == name; });
  if (found == keys.end()) Refuse(Place(), "unexpected key " + QuotedKey(name), tokenStart_);
  const auto key = static_cast<std::size_t>(found - keys.begin());
  if ((level.seen & 1u << key) != 0) Refuse(Place(), "duplicate key \"" + name + "\"", tokenStart_);
  level.seen |= 1u << key;
  level.key = key;
  return true;
}

bool TJsonReader::end_object() {
  const TLevel& level = levels_.back();
  switch (level.frame) {
    case TFrame::Root:
      FinishRoot(level);
      break;
    case TFrame::Entry:
      FinishEntry(level);
      break;
    case TFrame::Mod:
      FinishMod(level);
      break;
    default:
      Require(level, 0);  // "bits"
  }
  levels_.pop_back();
  done_ = levels_.empty();
  EndValue();
  return true;
}

bool TJsonReader::end_array() {
  levels_.pop_back();
  EndValue();
  return true;
}

bool TJsonReader::parse_error(std::size_t, const std::string& lastToken,
                              const Json::exception& error) {
  if (done_) Refuse(Place(), "expected nothing but white space after the document", here_);
  // A number out of range is found once it is read whole: name where it begins.
  const bool outOfRange = dynamic_cast<const Json::out_of_range*>(&error) != nullptr;
  Refuse(Place(outOfRange), ParserProblem(error, lastToken), outOfRange ? tokenStart_ : here_);
}

void TJsonReader::FinishRoot(const TLevel& level) {
  Require(level, 3);  // "entries"
  file_->Entries.Reserve(file_->Entries.Count() + static_cast<int>(customs_.size()));
  for (auto& entry : customs_) file_->Entries.Add(entry.release());
  customs_.clear();
}

void TJsonReader::FinishEntry(const TLevel& level) {
  for (std::size_t key = 0; key < std::size(kEntryKeys); ++key) Require(level, key);
  entry_->IsCustom = custom_;
  if (custom_)
    customs_.push_back(std::move(entry_));
  else
    file_->Entries.Add(entry_.release());
}

void TJsonReader::FinishMod(const TLevel& level) {
  Require(level, 0);  // "id"
  Require(level, 1);  // "type"
  const std::string place = Place();
  if (hex_.kind != TValue::TKind::None && mod_->VarType != 3)
    Refuse(Member(place, "hex"), "allowed only with type 3", hex_.where);
  ResolveValue(place);
  Require(level, 4);  // "trailer"
  entry_->Params.Add(mod_.release());
}

// Only the value field that belongs to the type code is set, as the library reads it. A "hex"
// with another type than 3 has been refused already.
void TJsonReader::ResolveValue(const std::string& place) {
  using TKind = TValue::TKind;
  TUnitParams& mod = *mod_;
  const bool hasValue = value_.kind != TKind::None;
  const bool hasHex = hex_.kind != TKind::None;
  const std::string valuePlace = Member(place, "value");
  const auto refuse = [&] { Refuse(valuePlace, ValueProblem(mod.VarType), value_.where); };
  if (mod.VarType == 3 && hasValue && hasHex)
    Refuse(place, "expected \"value\" or \"hex\", not both", hex_.where);
  if (mod.VarType >= 0 && mod.VarType <= 3 && !hasValue && !hasHex)
    Refuse(place, "missing \"value\"", levels_.back().start);
  switch (mod.VarType) {
    case 0:
      if (value_.kind == TKind::Signed)
        mod.IntValue = Int32(value_.integer, true, valuePlace, value_.where);
      else if (value_.kind == TKind::Unsigned)
        mod.IntValue = Int32(static_cast<std::int64_t>(value_.natural),
                             value_.natural <= uint64_t{std::numeric_limits<int32_t>::max()},
                             valuePlace, value_.where);
      else
        refuse();
      break;
    case 1:
    case 2:
      if (value_.kind == TKind::Signed)
        mod.RealValue = static_cast<float>(value_.integer);
      else if (value_.kind == TKind::Unsigned)
        mod.RealValue = static_cast<float>(value_.natural);
      else if (value_.kind == TKind::Real)
        mod.RealValue = value_.real;
      else if (value_.kind == TKind::Bits)
        mod.RealValue = RealFromBits(value_.bits);
      else
        refuse();
      break;
    case 3: {
      const std::string textPlace = Member(place, hasHex ? "hex" : "value");
      const TTextPlace where = hasHex ? hex_.where : value_.where;
      if (hasHex) {
        if (!ParseHex(hex_.text, mod.StringValue)) Refuse(textPlace, kExpectedHex, where);
      } else if (value_.kind == TKind::Text) {
        mod.StringValue = std::move(value_.text);
      } else {
        refuse();
      }
      // The zero byte ends a text in the file, so the library refuses to store one inside it.
      if (mod.StringValue.find('\0') != std::string::npos)
        Refuse(textPlace, "a text cannot hold a zero byte", where);
      break;
    }
    default:
      if (hasValue) refuse();
  }
}

}  // namespace

std::unique_ptr<TZvkFile> FileFromJson(std::istream& in) {
  std::streambuf* source = in.rdbuf();
  if (source == nullptr) throw EJsonError("top level: no text to read");
  return TJsonReader(*source).Read();
}

std::unique_ptr<TZvkFile> FileFromJson(std::string_view text) {
  TTextBuffer buffer(text);
  return TJsonReader(buffer).Read();
}

}  // namespace zvktool
