// Exchange between the unit model and unit data files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "MetaData.h"
#include "Tunit.h"
#include "ZvkFile.h"

// The first four bytes of text as the four bytes of an id, zero-padded.
uint32_t PackId(std::string_view text);

// A modification's value as the model's text, by its VarType.
std::string ValueToText(const TUnitParams& params);
// A 32-bit real as text: exactly two decimals, the locale's decimal separator.
std::string RealToText(float value);

// Applies every entry of file to units: sets current values and appends the custom units.
void ApplyUnitFile(TUnitList& units, const TZvkFile& file);

// A new file object with every modified unit and exactly its modified catalogue fields. Raises
// EConvertError, naming the unit and the field, for a value its field's type cannot hold.
std::unique_ptr<TZvkFile> BuildUnitFile(const TUnitList& units, const TMetaData& catalogue);
