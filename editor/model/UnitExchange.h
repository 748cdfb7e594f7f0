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
std::string ValueToText(const TUnitParamsView& params);
std::string ValueToText(const TUnitParams& params);
// A 32-bit real as text: its exact value rounded half away from zero to at most 8 significant
// digits and at most 2 decimals, written with exactly two decimals and the locale's decimal
// separator. Beyond 8 integer digits a scientific form ("1.2345679E+10"); "NAN", "INF", "-INF".
std::string RealToText(float value);

// Applies every entry of file to units: sets current values and appends the custom units.
void ApplyUnitFile(TUnitList& units, const TZvkFile& file);

// A new file object with every modified unit and exactly its modified catalogue fields. Raises
// EConvertError, naming the unit and the field, for a value its field's type cannot hold.
std::unique_ptr<TZvkFile> BuildUnitFile(const TUnitList& units, const TMetaData& catalogue);

// Open and Save without a file object in between, by the same rules as ApplyUnitFile and
// BuildUnitFile with LoadFile and SaveFile.
//
// The unit data file at path, read whole and checked record by record: a file that does not load
// raises the library's error here, before anything has been applied.
TMemoryStream ReadUnitData(const std::string& path);
// Applies the checked bytes of ReadUnitData to units, as ApplyUnitFile applies a loaded file.
void ApplyUnitData(TUnitList& units, const TMemoryStream& data);
// Writes every modified unit with exactly its modified catalogue fields to path through the
// library's safe save. A value its field's type cannot hold raises EConvertError, naming the unit
// and the field, and leaves any previous file at path as it was.
void SaveUnitData(const TUnitList& units, const TMetaData& catalogue, const std::string& path);
