/*
 * Turns the program's arguments into a TCommandLine using Qt's parser. The checks run in a fixed
 * order and the first that applies ends the parse with its action and text: a parse error, --help
 * or --help-all, --version, more than one file, then an empty --data. When none applies, the
 * action stays Run, DataDir holds the data folder made absolute and ending in "/", and File holds
 * the one positional file, if any.
 */
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include "MainForm.h"

namespace {

constexpr const char* kDescription =
    "Warcraft III Unit Editor: edits the standard and custom units of a map's unit data file.";

// A folder as the game data loading names it: absolute, ending with "/".
std::string DataFolder(const QString& folder) {
  // QDir resolves a relative folder against the current working directory, and the slash is added
  // only when missing, so "maps" and "maps/" give the same folder.
  QString path = QDir(folder).absolutePath();
  if (!path.endsWith('/')) path += '/';
  return FileNameOf(path);
}

}  // namespace

QString VersionText() {
  return QString("Kestrin %1 (%2), project version %3\n")
      .arg(kEditorVersion, kEditorBuildDate, KESTRIN_PROJECT_VERSION);
}

TCommandLine ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(kDescription);
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  const QCommandLineOption data(
      "data", "Loads the game data from <folder> instead of the Data folder beside the program.",
      "folder");
  parser.addOption(data);
  parser.addPositionalArgument("file", "A unit data file (.zvk) to open after start-up.", "[file]");

  TCommandLine line;
  // value(0) gives an empty string for an empty list, so the hint still forms, as "Try '
  // --help'.".
  const QString tryHelp = "Try '" + QFileInfo(arguments.value(0)).fileName() + " --help'.\n";
  if (!parser.parse(arguments)) {
    line.Action = TCommandLine::TAction::Fail;
    line.Text = parser.errorText() + "\n" + tryHelp;
    return line;
  }
  // Qt's own options are few and for developers; --help-all shows the same help.
  if (parser.isSet(help) || parser.isSet("help-all")) {
    line.Action = TCommandLine::TAction::Print;
    line.Text = parser.helpText();
    return line;
  }
  if (parser.isSet(version)) {
    line.Action = TCommandLine::TAction::Print;
    line.Text = VersionText();
    return line;
  }
  const QStringList files = parser.positionalArguments();
  // This is checked before --data, so two files fail with this message even when --data is also
  // bad.
  if (files.size() > 1) {
    line.Action = TCommandLine::TAction::Fail;
    line.Text = "Only one unit data file can be opened at a time.\n" + tryHelp;
    return line;
  }
  if (parser.isSet(data)) {
    // An empty value would quietly mean the current folder.
    if (parser.value(data).isEmpty()) {
      line.Action = TCommandLine::TAction::Fail;
      line.Text = "The game data folder after --data is empty.\n" + tryHelp;
      return line;
    }
    line.DataDir = DataFolder(parser.value(data));
  }
  if (!files.isEmpty()) line.File = files.front();
  return line;
}
