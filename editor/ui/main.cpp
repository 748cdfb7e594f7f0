// Kestrin: the Warcraft III unit editor.
#include <QApplication>
#include <exception>
#include <iostream>

#include "Conversions.h"
#include "Dialogs.h"
#include "LoadForm.h"
#include "MainForm.h"

namespace {

int RunEditor(QApplication& application) {
  TFRM_Main mainForm;
  mainForm.show();
  return application.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  kestrin::InitDecimalSeparatorFromLocale();
  int status = 1;
  try {
    status = RunEditor(application);
  } catch (const std::exception& error) {
    // A start that failed is a failure: the message is shown and the exit status says so.
    std::cerr << error.what() << '\n';
    MakeQtDialogs(nullptr)->ShowError(QString::fromLocal8Bit(error.what()));
    status = 1;
  }
  ReleaseLoadForm();
  return status;
}
