// Kestrin: the Warcraft III unit editor.
#include <QApplication>
#include <cstdio>

#include "CommandLine.h"
#include "Conversions.h"
#include "Dialogs.h"
#include "LoadForm.h"
#include "StartUp.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  // Print writes the parsed text to stdout and exits with 0, Fail writes it to stderr and exits
  // with 1; only Run goes on to the editor.
  const TCommandLine line = ParseCommandLine(QCoreApplication::arguments());
  switch (line.Action) {
    case TCommandLine::TAction::Print:
      std::fputs(line.Text.toLocal8Bit().constData(), stdout);
      return 0;
    case TCommandLine::TAction::Fail:
      std::fputs(line.Text.toLocal8Bit().constData(), stderr);
      return 1;
    case TCommandLine::TAction::Run:
      break;
  }
  kestrin::InitDecimalSeparatorFromLocale();
  MatchCharacterTypesToQt();
  // A data folder given on the command line wins; when it is empty, DataDir() is used.
  const int status = RunKestrin(application, *MakeQtDialogs(nullptr),
                                line.DataDir.empty() ? DataDir() : line.DataDir, line.File);
  // Runs only once RunKestrin has returned, before main passes on its status.
  ReleaseLoadForm();
  return status;
}
