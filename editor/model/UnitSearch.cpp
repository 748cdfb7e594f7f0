#include "UnitSearch.h"

#include <cwchar>
#include <cwctype>

namespace {

char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsAscii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// part is not empty and already in lower case.
bool FoundAscii(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return false;
  const std::size_t last = text.size() - part.size();
  for (std::size_t i = 0; i <= last; ++i) {
    if (AsciiLower(text[i]) != part[0]) continue;
    std::size_t k = 1;
    while (k < part.size() && AsciiLower(text[i + k]) == part[k]) ++k;
    if (k == part.size()) return true;
  }
  return false;
}

// text in the locale's wide characters, each in lower case. A byte that does not start a
// character of the locale's encoding stands for itself, marked so that it equals no character:
// such bytes then still match only the very same bytes.
std::wstring LowerWide(std::string_view text) {
  constexpr wchar_t kRawByte = 0xF700;  // a private-use block, which no text here uses
  std::wstring lower;
  lower.reserve(text.size());
  std::mbstate_t state{};
  std::size_t i = 0;
  while (i < text.size()) {
    wchar_t c = 0;
    const std::size_t length = std::mbrtowc(&c, text.data() + i, text.size() - i, &state);
    if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
      lower.push_back(static_cast<wchar_t>(kRawByte | static_cast<unsigned char>(text[i])));
      state = std::mbstate_t{};
      ++i;
      continue;
    }
    lower.push_back(static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(c))));
    i += length == 0 ? 1 : length;  // 0: a null character, one byte long
  }
  return lower;
}

}  // namespace

TTextFilter::TTextFilter(std::string_view text) : text_(text), ascii_(IsAscii(text)) {
  if (ascii_) {
    lowerAscii_.reserve(text.size());
    for (const char c : text) lowerAscii_.push_back(AsciiLower(c));
  } else {
    lowerWide_ = LowerWide(text);
  }
}

bool TTextFilter::FoundIn(std::string_view text) const {
  if (text_.empty()) return true;
  if (ascii_) return FoundAscii(text, lowerAscii_);
  return LowerWide(text).find(lowerWide_) != std::wstring::npos;
}

void AppendUnitLabel(std::string& out, const TUnit& unit) {
  out += unit.GetValue("unam");
  out += " (";
  out += unit.OwnId();
  out += ')';
}

std::string_view BaseOfCustom(const TUnit& unit) {
  return unit.IsCustom ? std::string_view(unit.BaseId) : std::string_view();
}

bool TUnitFilter::Matches(const TUnit& unit) const {
  if (filter_.IsEmpty()) return true;
  label_.clear();
  AppendUnitLabel(label_, unit);
  return Matches(label_, BaseOfCustom(unit));
}

bool TUnitFilter::Matches(std::string_view label, std::string_view baseOfCustom) const {
  return filter_.FoundIn(label) || (!baseOfCustom.empty() && filter_.FoundIn(baseOfCustom));
}

int CountMatches(const TUnitList& units, const TUnitFilter& filter) {
  int count = 0;
  for (const auto& unit : units)
    if (unit && filter.Matches(*unit)) ++count;
  return count;
}

bool FieldMatches(std::string_view caption, std::string_view id, const TTextFilter& filter) {
  return filter.FoundIn(caption) || filter.FoundIn(id);
}
