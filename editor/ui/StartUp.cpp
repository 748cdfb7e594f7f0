/*
 * Starts the editor: the main window is built inside a try, so a failed load of the game data
 * becomes an error that is printed, shown and answered with status 1. Otherwise the window is
 * shown, a file named on the command line is opened, and Qt's message loop runs. It can also bring
 * the C library's character classes in line with UTF-8.
 */
#include "StartUp.h"

#include <langinfo.h>

#include <QApplication>
#include <clocale>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <new>

#include "Dialogs.h"
#include "Format.h"
#include "MainForm.h"

namespace {

// Sends the message to standard error as well as to the dialog, so it survives where no window can
// appear.
int FailedStart(TDialogs& errorDisplay, const std::string& message) {
  std::cerr << message << '\n';
  errorDisplay.ShowError(QString::fromLocal8Bit(message.c_str()));
  return 1;
}

}  // namespace

void MatchCharacterTypesToQt() {
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  // Only LC_CTYPE changes, so numbers and dates keep the locale's rules; where C.UTF-8 is not
  // installed, setlocale fails and nothing changes.
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

std::string OutOfMemoryMessage(const std::string& dataDir) {
  // The exception's own text, "std::bad_alloc", tells a map maker nothing.
  return kestrin::Format(
      "There is not enough memory to load the game data from %s. Close other programs and "
      "start Kestrin again.",
      dataDir);
}

int RunKestrin(QApplication& application, TDialogs& errorDisplay, const std::string& dataDir,
               const QString& file) {
  std::unique_ptr<TFRM_Main> mainForm;
  try {
    mainForm = std::make_unique<TFRM_Main>(nullptr, dataDir);
  } catch (const std::bad_alloc&) {
    return FailedStart(errorDisplay, OutOfMemoryMessage(dataDir));
  } catch (const std::exception& error) {
    return FailedStart(errorDisplay, error.what());
  }
  mainForm->show();
  if (!file.isEmpty()) mainForm->OpenStartFile(file);
  return application.exec();
}
