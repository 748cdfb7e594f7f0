#include "StartUp.h"

#include <QApplication>
#include <exception>
#include <iostream>

#include "Dialogs.h"
#include "MainForm.h"

int RunKestrin(QApplication& application, TDialogs& errorDisplay, const std::string& dataDir) {
  std::unique_ptr<TFRM_Main> mainForm;
  try {
    mainForm = std::make_unique<TFRM_Main>(nullptr, dataDir);
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    errorDisplay.ShowError(QString::fromLocal8Bit(error.what()));
    return 1;
  }
  mainForm->show();
  return application.exec();
}
