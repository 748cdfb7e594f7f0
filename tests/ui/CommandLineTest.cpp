// The program's command line, read without starting the program.
#include <gtest/gtest.h>

#include <QDir>

#include "CommandLine.h"

namespace {

using TAction = TCommandLine::TAction;

// One expected outcome per argument list: the action, the parsed data folder, the file to open and
// a fragment that Text must contain. Empty strings mean none is expected, and an empty textPart is
// contained in any Text, so it checks nothing.
struct TCase {
  QStringList arguments;  // after the program's name
  TAction action;
  std::string dataDir;
  QString file;
  QString textPart;  // a part of Text
};

// Expected DataDir for a relative --data value: it is resolved against the current working
// directory and given a trailing slash, so "relative/Data" becomes the working directory's path
// followed by "/relative/Data/".
std::string Absolute(const QString& folder) {
  return QDir(folder).absolutePath().toStdString() + "/";
}

TEST(ParseCommandLine, OptionsFilesAndMistakes) {
  // Both "--data x" and "--data=x" give a folder ending in one slash. An option may follow the
  // file. A version request wins over a file ("-v x.zvk" prints and keeps File empty). A second
  // file, a missing or empty value and an unknown option fail.
  const TCase cases[] = {
      {{}, TAction::Run, "", "", ""},
      {{"war3map.zvk"}, TAction::Run, "", "war3map.zvk", ""},
      {{"--data", "/games/wc3/Data"}, TAction::Run, "/games/wc3/Data/", "", ""},
      {{"--data=/games/wc3/Data/", "/maps/a b.zvk"},
       TAction::Run,
       "/games/wc3/Data/",
       "/maps/a b.zvk",
       ""},
      {{"/maps/x.zvk", "--data", "relative/Data"},
       TAction::Run,
       Absolute("relative/Data"),
       "/maps/x.zvk",
       ""},
      {{"--help"}, TAction::Print, "", "", "--data <folder>"},
      {{"-h"}, TAction::Print, "", "", "A unit data file (.zvk) to open after start-up."},
      {{"--help-all"}, TAction::Print, "", "", "--data <folder>"},
      {{"--version"}, TAction::Print, "", "", "Kestrin 2.00 (Aug 26 2002), project version"},
      {{"-v", "x.zvk"}, TAction::Print, "", "", "Kestrin 2.00"},
      {{"a.zvk", "b.zvk"}, TAction::Fail, "", "", "Only one unit data file can be opened"},
      {{"--data"}, TAction::Fail, "", "", "Missing value after '--data'."},
      {{"--data="}, TAction::Fail, "", "", "The game data folder after --data is empty."},
      {{"--dta", "x"}, TAction::Fail, "", "", "Unknown option 'dta'."},
      {{"--bogus"}, TAction::Fail, "", "", "Try 'Kestrin --help'."},
  };
  // Each case gets a fixed program path as argument zero, as a real start would, and the joined
  // arguments label every failed expectation.
  for (const TCase& c : cases) {
    const QString arguments = c.arguments.join(' ');
    const TCommandLine line = ParseCommandLine(QStringList{"/opt/kestrin/Kestrin"} + c.arguments);
    EXPECT_EQ(line.Action, c.action) << arguments.toStdString();
    EXPECT_EQ(line.DataDir, c.dataDir) << arguments.toStdString();
    EXPECT_EQ(line.File, c.file) << arguments.toStdString();
    EXPECT_TRUE(line.Text.contains(c.textPart))
        << arguments.toStdString() << ": " << line.Text.toStdString();
    // A Run result must carry no text at all, while Print and Fail need only contain the expected
    // fragment.
    if (c.action == TAction::Run) {
      EXPECT_TRUE(line.Text.isEmpty()) << arguments.toStdString();
    }
  }
}

}  // namespace
