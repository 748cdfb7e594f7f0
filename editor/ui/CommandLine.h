// The program's command line: an optional unit data file, --data, --help and --version.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

struct TCommandLine {
  enum class TAction { Run, Print, Fail };
  // Run: start the editor. Print: write Text to the standard output and end with status 0.
  // Fail: write Text to the standard error and end with status 1.
  TAction Action = TAction::Run;
  QString Text;
  // The game data folder, ending with "/"; empty for the Data folder beside the program.
  std::string DataDir;
  // The unit data file to open once the editor has started; empty for none.
  QString File;
};

// Reads arguments as the program received them, the program's own name first.
TCommandLine ParseCommandLine(const QStringList& arguments);

// What --version prints.
QString VersionText();
