// Feeds arbitrary text to the integer and floating-point conversions, under both decimal
// separators. Besides never failing in any other way, an accepted text must give a value that
// reads back unchanged from its own shortest text, a decimal integer must read as the same number
// in both conversions, and the raising forms must raise exactly when the others refuse, with the
// system's message.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Conversions.h"
#include "Errors.h"
#include "FuzzCheck.h"

namespace {

// An error's message is a C string: a text with a NUL byte shows only up to it.
bool SameMessage(const char* message, const std::string& expected) {
  return std::string_view(message) == std::string_view(expected).substr(0, expected.find('\0'));
}

bool IsHexText(std::string_view text) {
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  return text.starts_with('$') || text.starts_with('x') || text.starts_with('X') ||
         text.starts_with("0x") || text.starts_with("0X");
}

void CheckInteger(std::string_view text) {
  int32_t value = 0;
  const bool accepted = kestrin::TryStrToInt(text, value);
  try {
    FUZZ_CHECK(kestrin::StrToInt(text) == value && accepted);
  } catch (const kestrin::EConvertError& error) {
    FUZZ_CHECK(!accepted);
    FUZZ_CHECK(
        SameMessage(error.what(), "'" + std::string(text) + "' is not a valid integer value"));
  }
  if (!accepted) return;
  int32_t again = 0;
  FUZZ_CHECK(kestrin::TryStrToInt(std::to_string(value), again) && again == value);
  if (IsHexText(text)) return;
  long double real = 0;
  FUZZ_CHECK(kestrin::TryStrToFloat(text, real) && real == static_cast<long double>(value));
}

// The shortest text of the value, written with the separator in force.
std::string ShortestText(long double value, char separator) {
  char buffer[128];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  FUZZ_CHECK(error == std::errc{});
  std::string text(buffer, end);
  for (char& c : text)
    if (c == '.') c = separator;
  return text;
}

void CheckFloat(std::string_view text, char separator) {
  long double value = 0;
  const bool accepted = kestrin::TryStrToFloat(text, value);
  try {
    const long double raised = kestrin::StrToFloat(text);
    FUZZ_CHECK(accepted && std::signbit(raised) == std::signbit(value) && (raised == value));
  } catch (const kestrin::EConvertError& error) {
    FUZZ_CHECK(!accepted);
    FUZZ_CHECK(SameMessage(error.what(),
                           "'" + std::string(text) + "' is not a valid floating point value"));
  }
  if (!accepted) return;
  FUZZ_CHECK(std::isfinite(value));
  long double again = 0;
  FUZZ_CHECK(kestrin::TryStrToFloat(ShortestText(value, separator), again));
  FUZZ_CHECK(again == value && std::signbit(again) == std::signbit(value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text = TextOf(data, size);
  for (const char separator : {'.', ','}) {
    kestrin::SetDecimalSeparator(separator);
    CheckInteger(text);
    CheckFloat(text, separator);
  }
  return 0;
}
