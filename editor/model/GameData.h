// Loading the game data at start-up: Data.ini, the Strings table, the metadata table, unit INI
// files, txt INI files and slk tables.
#pragma once

#include <string>
#include <string_view>

#include "MetaData.h"
#include "ProgressSink.h"
#include "StringList.h"
#include "Tunit.h"

// The running program's folder, ending with "/".
std::string AppDir();
// AppDir() followed by "Data/".
std::string DataDir();

// dataDir followed by value, where a "\" in value is a folder separator: a data folder prepared
// with Windows separators works unchanged.
std::string DataPath(const std::string& dataDir, std::string_view value);

// Runs the whole loading sequence from dataDir + "Data.ini" (dataDir ends with "/"), filling the
// three objects and reporting each step to sink. Every error leaves as an exception; what was
// loaded until then stays in the objects.
void LoadGameData(kestrin::TStringList& strings, TMetaData& catalogue, TUnitList& units,
                  ProgressSink& sink, const std::string& dataDir = DataDir());

// One unit INI file: a standard unit per section.
void LoadUnitsFile(const std::string& path, const TMetaData& catalogue, TUnitList& units,
                   ProgressSink& sink);
// One txt INI file: values added to units that exist.
void LoadTxtFile(const std::string& path, const TMetaData& catalogue, TUnitList& units,
                 ProgressSink& sink);
// One slk table: values and races added to units that exist; reports no progress.
void LoadSlkFile(const std::string& path, const TMetaData& catalogue, TUnitList& units);
