// The ids of units: which are taken, and which one Create New Unit proposes.
#pragma once

#include <string>
#include <string_view>

#include "Tunit.h"

// Whether a unit of the list goes by id already: a standard unit's id, a custom unit's own id,
// or the id of the standard unit that a custom unit was made from. Exact, as every id compare.
bool IsUnitIdUsed(const TUnitList& units, std::string_view id);

// The id that Create New Unit proposes for a unit made from source: the first character of
// source's BaseId followed by the first of 000, 001, ... 009, 00A, ... 00Z, 010, ... ZZZ (digits,
// then upper-case letters) that makes an id no unit uses. Empty when source has no BaseId or
// every one of those ids is taken.
std::string ProposeUnitId(const TUnit& source, const TUnitList& units);
