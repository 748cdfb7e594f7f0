#include "UnitExchange.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "Conversions.h"
#include "Errors.h"
#include "Format.h"
#include "ZvkReader.h"
#include "ZvkWriter.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Exact decimal expansion of a 32-bit real.
//
// Every finite float is m * 2^e with an integer m below 2^24 and e between -149 and 104, so its
// decimal expansion is finite: m * 2^e for e >= 0, and m * 5^-e / 10^-e for e < 0. The digits
// are computed exactly with a small big integer, so rounding to two decimals never depends on a
// binary approximation (0.125 is a true half and rounds up; 1.005f is 1.00499999523... and
// rounds down).

// A non-negative big integer in base 10^9, least significant limb first.
class BigDecimal {
 public:
  explicit BigDecimal(uint32_t value) {
    do {
      limbs_.push_back(value % kBase);
      value /= kBase;
    } while (value != 0);
  }

  void MultiplyByPowerOf(uint32_t factor, int exponent) {
    // Whole chunks keep every product below 2^64: a limb is below 2^30, a chunk at most 2^31.
    const int chunkExponent = factor == 2 ? 31 : 13;
    uint64_t chunk = 1;
    for (int i = 0; i < chunkExponent; ++i) chunk *= factor;
    for (; exponent >= chunkExponent; exponent -= chunkExponent) MultiplyBySmall(chunk);
    uint64_t rest = 1;
    for (; exponent > 0; --exponent) rest *= factor;
    MultiplyBySmall(rest);
  }

  std::string ToDigits() const {
    std::string digits = std::to_string(limbs_.back());
    for (auto limb = limbs_.rbegin() + 1; limb != limbs_.rend(); ++limb) {
      const std::string part = std::to_string(*limb);
      digits.append(9 - part.size(), '0');
      digits += part;
    }
    return digits;
  }

 private:
  static constexpr uint32_t kBase = 1000000000;

  void MultiplyBySmall(uint64_t factor) {
    if (factor == 1) return;
    uint64_t carry = 0;
    for (uint32_t& limb : limbs_) {
      const uint64_t product = limb * factor + carry;
      limb = static_cast<uint32_t>(product % kBase);
      carry = product / kBase;
    }
    for (; carry != 0; carry /= kBase) limbs_.push_back(static_cast<uint32_t>(carry % kBase));
  }

  std::vector<uint32_t> limbs_;
};

// |value| == digits * 10^-fractionDigits exactly; digits has no leading zeros ("0" for zero).
struct DecimalExpansion {
  std::string digits;
  int fractionDigits = 0;
};

DecimalExpansion ExactDecimal(float value) {
  int exponent = 0;
  // frexp gives |value| = fraction * 2^exponent with fraction in [0.5, 1); 24 bits cover the
  // whole significand of a float, subnormals included.
  const float fraction = std::frexp(std::fabs(value), &exponent);
  auto mantissa = static_cast<uint32_t>(std::ldexp(fraction, 24));
  exponent -= 24;
  if (mantissa == 0) return {"0", 0};
  // Trailing zero bits only lengthen the expansion with zeros.
  for (; (mantissa & 1) == 0 && exponent < 0; ++exponent) mantissa >>= 1;

  BigDecimal number(mantissa);
  if (exponent >= 0) {
    number.MultiplyByPowerOf(2, exponent);
    return {number.ToDigits(), 0};
  }
  number.MultiplyByPowerOf(5, -exponent);
  return {number.ToDigits(), -exponent};
}

// Adds one to a string of decimal digits.
void IncrementDigits(std::string& digits) {
  for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
    if (*digit != '9') {
      ++*digit;
      return;
    }
    *digit = '0';
  }
  digits.insert(digits.begin(), '1');
}

// A rounded value: digits * 10^scale, digits without leading zeros ("0" for zero).
struct RoundedDecimal {
  std::string digits;
  int scale = 0;
};

// Rounds to at most 8 significant digits and at most 2 decimals, whichever leaves fewer; a half
// rounds away from zero (the expansion is of |value|, so rounding up is away from zero).
RoundedDecimal RoundForDisplay(const DecimalExpansion& exact) {
  const int length = static_cast<int>(exact.digits.size());
  const int leadingPower = length - 1 - exact.fractionDigits;
  const int scale = std::max(leadingPower - 7, -2);
  const int dropped = exact.fractionDigits + scale;
  if (dropped <= 0) return {exact.digits, -exact.fractionDigits};

  const int kept = length - dropped;
  std::string digits = kept > 0 ? exact.digits.substr(0, kept) : "0";
  const char next = kept >= 0 ? exact.digits[kept] : '0';
  if (next >= '5') IncrementDigits(digits);
  return {digits, scale};
}

// The fixed form: integer digits ("0" below 1), the separator and exactly two decimals.
std::string FixedText(const RoundedDecimal& rounded) {
  std::string hundredths = rounded.digits;  // the value * 100 as an integer
  hundredths.append(rounded.scale + 2, '0');
  if (hundredths.size() < 3) hundredths.insert(0, 3 - hundredths.size(), '0');
  const std::size_t point = hundredths.size() - 2;
  return hundredths.substr(0, point) + kestrin::DecimalSeparator() + hundredths.substr(point);
}

// The scientific form for values of more than 8 integer digits: the (at most 8) significant
// digits as d.ddddddd without trailing zeros, "E+" and the decimal exponent, such as
// "1.2345679E+10" or "1E+8". It uses the locale's decimal separator, so StrToFloat reads it back.
std::string ScientificText(const RoundedDecimal& rounded) {
  const std::string& digits = rounded.digits;
  const int exponent = static_cast<int>(digits.size()) - 1 + rounded.scale;
  const std::size_t last = digits.find_last_not_of('0');
  std::string text(1, digits[0]);
  if (last > 0) text += kestrin::DecimalSeparator() + digits.substr(1, last);
  return text + "E+" + std::to_string(exponent);
}

bool IsZero(const RoundedDecimal& rounded) {
  return rounded.digits == "0";
}

int IntegerDigitCount(const RoundedDecimal& rounded) {
  return static_cast<int>(rounded.digits.size()) + rounded.scale;
}

// ---------------------------------------------------------------------------------------------
// Text to value.

// The texts that stand for "no value" in game data; an integer field holding one is written as 0.
bool IsNoValueText(std::string_view text) {
  return text.empty() || text == "-" || text == " - ";
}

int32_t TextToInteger(std::string_view text) {
  int32_t value = 0;
  if (kestrin::TryStrToInt(text, value)) return value;
  // Anything else would be saved as a silent 0 and corrupt the map; the user has to fix it.
  if (!IsNoValueText(text))
    throw kestrin::EConvertError(kestrin::Format("'%s' is not a valid integer value", text));
  return 0;
}

// Rounded to the nearest float. A number that rounds to no finite float (at or beyond
// 2^128 - 2^103, halfway between the largest float and 2^128) cannot be stored and is refused
// like an unreadable text.
float TextToReal(std::string_view text) {
  static const long double kFloatOverflow = std::ldexp(1.0L, 128) - std::ldexp(1.0L, 103);
  long double value = 0;
  if (!kestrin::TryStrToFloat(text, value) || !(std::fabs(value) < kFloatOverflow))
    throw kestrin::EConvertError(kestrin::Format("'%s' is not a valid floating point value", text));
  return static_cast<float>(value);
}

// ---------------------------------------------------------------------------------------------
// Applying and building.

// An id's text form as the loader leaves it: up to the first zero byte, at most four characters.
std::string_view IdText(const char (&text)[5]) {
  std::size_t length = 0;
  while (length < 4 && text[length] != '\0') ++length;
  return {text, length};
}

// A custom unit derived from base: its values start as the base's game data values.
std::unique_ptr<TUnit> NewCustomUnit(std::string_view baseId, std::string_view customId,
                                     const TUnit& base) {
  auto unit = std::make_unique<TUnit>();
  unit->BaseId = baseId;
  unit->CustomId = customId;
  unit->IsCustom = true;
  unit->Race = base.Race;
  unit->Properties.reserve(base.Properties.size());
  for (const TUnitProperty property : base.Properties)
    unit->AddProperty(property.Id, property.StandardValue);
  return unit;
}

// The message of a conversion error, extended by where the value is, so the user can find it:
// "Footman (hfoo), field uhpm (Hit Points): '12.5' is not a valid integer value".
std::string WhereMessage(const TUnit& unit, const TMeta& field, const char* what) {
  return kestrin::Format("%s (%s), field %s (%s): %s", unit.GetValue("unam"), unit.OwnId(),
                         field.Id, field.Caption, what);
}

// The record of one modified field: its value converted by the field's type code. A text value's
// view points into the unit and is valid until the unit next changes.
TUnitParamsView ModificationRecord(const TUnit& unit, const TMeta& field, int typeCode) {
  TUnitParamsView mod;
  mod.ModId = PackId(field.Id);
  mod.VarType = typeCode;
  const std::string_view text = unit.GetValue(field.Id);
  try {
    switch (typeCode) {
      case 0:
        mod.IntValue = TextToInteger(text);
        break;
      case 1:
      case 2:
        mod.RealValue = TextToReal(text);
        break;
      default:
        mod.StringValue = text;
    }
  } catch (const kestrin::EConvertError& error) {
    throw kestrin::EConvertError(WhereMessage(unit, field, error.what()));
  }
  return mod;
}

std::unique_ptr<TUnitParams> ParamsOf(const TUnitParamsView& mod) {
  auto params = std::make_unique<TUnitParams>();
  params->ModId = mod.ModId;
  params->VarType = mod.VarType;
  params->IntValue = mod.IntValue;
  params->RealValue = mod.RealValue;
  params->StringValue = mod.StringValue;
  params->Trailer = mod.Trailer;
  return params;
}

// TypeCodeOf of every catalogue entry, by position: asked once per build, not once per unit.
std::vector<int> TypeCodesOf(const TMetaData& catalogue) {
  std::vector<int> codes;
  codes.reserve(catalogue.Items.size());
  for (const TMeta& field : catalogue.Items) codes.push_back(catalogue.TypeCodeOf(field.Id));
  return codes;
}

// How the entries of a unit data file apply to the unit list, record by record; a file object and
// the streaming reader both go through it. The target of an entry is its standard unit, or a new
// custom unit made from its base, which joins the list once its own modifications are applied.
class TEntryApplier {
 public:
  explicit TEntryApplier(TUnitList& units) : units_(units) {}

  // Whether the entry has a unit to apply to: an entry whose unit or base the list lacks is
  // dropped.
  bool Begin(bool custom, std::string_view standardId, std::string_view newId) {
    custom_.reset();
    target_ = units_.FindUnit(standardId);
    if (target_ == nullptr) return false;
    if (custom) {
      custom_ = NewCustomUnit(standardId, newId, *target_);
      target_ = custom_.get();
    }
    return true;
  }
  // A field the target has no property for changes nothing; a later value of a field wins.
  void Apply(std::string_view fieldId, std::string_view text) { target_->SetValue(fieldId, text); }
  void End() {
    if (custom_) units_.Add(std::move(custom_));
    target_ = nullptr;
  }

 private:
  TUnitList& units_;
  TUnit* target_ = nullptr;
  std::unique_ptr<TUnit> custom_;
};

// The text a modification sets: the record's own text, or its number written into scratch.
std::string_view ValueAsText(const TUnitParamsView& mod, std::string& scratch) {
  if (mod.VarType == 3) return mod.StringValue;
  scratch = ValueToText(mod);
  return scratch;
}

class TApplyingVisitor final : public TZvkVisitor {
 public:
  explicit TApplyingVisitor(TUnitList& units) : applier_(units) {}

  bool Entry(const TUnitEntryView& entry) override {
    return applier_.Begin(entry.IsCustom, entry.StandardIdText(), entry.NewIdText());
  }
  void Modification(const TUnitParamsView& mod) override {
    applier_.Apply(mod.ModIdText(), ValueAsText(mod, scratch_));
  }
  void EntryEnd() override { applier_.End(); }

 private:
  TEntryApplier applier_;
  std::string scratch_;
};

// Calls each(unit, mods) for every modified unit of units in list order, with the records of
// exactly its modified catalogue fields in catalogue order: the entries of a saved unit data file.
template <class EachEntry>
void ForEachModifiedUnit(const TUnitList& units, const TMetaData& catalogue, EachEntry&& each) {
  const std::vector<int> typeCodes = TypeCodesOf(catalogue);
  std::vector<TUnitParamsView> mods;
  for (const std::unique_ptr<TUnit>& unit : units) {
    if (!unit->IsModified()) continue;
    mods.clear();
    for (std::size_t i = 0; i < catalogue.Items.size(); ++i) {
      const TMeta& field = catalogue.Items[i];
      if (unit->IsPropertyModified(field.Id))
        mods.push_back(ModificationRecord(*unit, field, typeCodes[i]));
    }
    each(*unit, std::span<const TUnitParamsView>(mods));
  }
}

uint32_t NewIdOf(const TUnit& unit) {
  return unit.IsCustom ? PackId(unit.CustomId) : 0;
}

std::span<const std::uint8_t> BytesOf(const TMemoryStream& data) {
  return {data.Memory(), data.Size()};
}

}  // namespace

uint32_t PackId(std::string_view text) {
  uint32_t id = 0;
  for (std::size_t i = 0; i < text.size() && i < 4; ++i)
    id |= static_cast<uint32_t>(static_cast<unsigned char>(text[i])) << (8 * i);
  return id;
}

std::string ValueToText(const TUnitParamsView& params) {
  switch (params.VarType) {
    case 0:
      return std::to_string(params.IntValue);
    case 1:
    case 2:
      return RealToText(params.RealValue);
    case 3:
      return std::string(params.StringValue);
    default:
      return std::string();
  }
}

// Values beyond the fixed form: "NAN" for a NaN, "INF" and "-INF" for the infinities; values of
// more than 8 integer digits after rounding take the scientific form of ScientificText. Neither
// "NAN" nor "INF" is a number to the floating-point conversion, so saving such a value back
// raises the conversion error instead of writing a made-up number.
std::string RealToText(float value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  const RoundedDecimal rounded = RoundForDisplay(ExactDecimal(value));
  if (IsZero(rounded)) return FixedText(rounded);  // no sign: -0.004 and -0.0 show as 0.00
  const std::string sign = std::signbit(value) ? "-" : "";
  if (IntegerDigitCount(rounded) > 8) return sign + ScientificText(rounded);
  return sign + FixedText(rounded);
}

std::string ValueToText(const TUnitParams& params) {
  return ValueToText(ViewOf(params));
}

void ApplyUnitFile(TUnitList& units, const TZvkFile& file) {
  TEntryApplier applier(units);
  std::string scratch;
  for (const TUnitEntry* entry : file.Entries) {
    // The text forms of the ids, as loading set them: a file object built by hand without them
    // names no unit.
    if (applier.Begin(entry->IsCustom, IdText(entry->StandardIdText), IdText(entry->NewIdText))) {
      for (const TUnitParams* params : entry->Params)
        applier.Apply(IdText(params->ModIdText), ValueAsText(ViewOf(*params), scratch));
    }
    applier.End();
  }
}

std::unique_ptr<TZvkFile> BuildUnitFile(const TUnitList& units, const TMetaData& catalogue) {
  auto file = std::make_unique<TZvkFile>();
  ForEachModifiedUnit(units, catalogue,
                      [&](const TUnit& unit, std::span<const TUnitParamsView> mods) {
                        auto entry = std::make_unique<TUnitEntry>(unit.IsCustom);
                        entry->StandardId = PackId(unit.BaseId);
                        entry->NewId = NewIdOf(unit);
                        entry->Params.Reserve(static_cast<int>(mods.size()));
                        for (const TUnitParamsView& mod : mods)
                          entry->Params.Add(ParamsOf(mod).release());
                        entry->ModCount = entry->Params.Count();
                        file->Entries.Add(entry.release());
                      });
  return file;
}

TMemoryStream ReadUnitData(const std::string& path) {
  TMemoryStream data;
  data.LoadFromFile(path);
  TZvkVisitor check;
  ReadZvk(BytesOf(data), path, check);
  return data;
}

void ApplyUnitData(TUnitList& units, const TMemoryStream& data) {
  TApplyingVisitor apply(units);
  ReadZvk(BytesOf(data), data.FileName, apply);
}

void SaveUnitData(const TUnitList& units, const TMetaData& catalogue, const std::string& path) {
  int32_t modified = 0;
  int32_t custom = 0;
  for (const std::unique_ptr<TUnit>& unit : units) {
    if (!unit->IsModified()) continue;
    ++modified;
    if (unit->IsCustom) ++custom;
  }
  // The tables are split by position, as SaveFile splits a file object's entries.
  TZvkWriter writer(path, modified - custom, custom);
  ForEachModifiedUnit(units, catalogue,
                      [&](const TUnit& unit, std::span<const TUnitParamsView> mods) {
                        writer.AddEntry(PackId(unit.BaseId), NewIdOf(unit), mods);
                      });
  writer.Commit();
}
