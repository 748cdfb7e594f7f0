#include "UnitIds.h"

#include <vector>

namespace {

constexpr std::string_view kIdDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::size_t kDigitCount = kIdDigits.size();
constexpr std::size_t kSuffixCount = kDigitCount * kDigitCount * kDigitCount;

// The place of a three-character suffix in the order 000 .. ZZZ, or kSuffixCount for a suffix
// outside it.
std::size_t SuffixNumber(std::string_view suffix) {
  std::size_t number = 0;
  for (const char c : suffix) {
    const std::size_t digit = kIdDigits.find(c);
    if (digit == std::string_view::npos) return kSuffixCount;
    number = number * kDigitCount + digit;
  }
  return number;
}

std::string IdOf(char first, std::size_t number) {
  std::string id(4, first);
  for (std::size_t i = 3; i >= 1; --i) {
    id[i] = kIdDigits[number % kDigitCount];
    number /= kDigitCount;
  }
  return id;
}

}  // namespace

bool IsUnitIdUsed(const TUnitList& units, std::string_view id) {
  // Every BaseId, the bases of custom units included, is in FindUnit's index; custom ids are
  // not, and Create New Unit asks once, so one pass over the units finds them.
  if (units.FindUnit(id) != nullptr) return true;
  for (const auto& unit : units)
    if (unit && unit->IsCustom && unit->CustomId == id) return true;
  return false;
}

std::string ProposeUnitId(const TUnit& source, const TUnitList& units) {
  if (source.BaseId.empty()) return {};
  const char first = source.BaseId[0];
  // The custom ids of this first character, gathered in one pass, so that the candidates are
  // then tried without passing over the units again.
  std::vector<bool> customTaken(kSuffixCount, false);
  for (const auto& unit : units) {
    if (!unit || !unit->IsCustom) continue;
    const std::string& id = unit->CustomId;
    if (id.size() != 4 || id[0] != first) continue;
    const std::size_t number = SuffixNumber(std::string_view(id).substr(1));
    if (number < kSuffixCount) customTaken[number] = true;
  }
  for (std::size_t number = 0; number < kSuffixCount; ++number) {
    if (customTaken[number]) continue;
    std::string id = IdOf(first, number);
    if (units.FindUnit(id) == nullptr) return id;
  }
  return {};
}
