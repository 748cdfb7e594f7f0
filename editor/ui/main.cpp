// Kestrin: the Warcraft III unit editor.
#include <QApplication>

#include "Conversions.h"
#include "Dialogs.h"
#include "LoadForm.h"
#include "StartUp.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  kestrin::InitDecimalSeparatorFromLocale();
  const int status = RunKestrin(application, *MakeQtDialogs(nullptr));
  ReleaseLoadForm();
  return status;
}
