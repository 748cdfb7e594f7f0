// Every dialog and message box of the main window goes through this interface, so that tests can
// answer them; the program uses the Qt implementation.
#pragma once

#include <QString>
#include <memory>

class QFileDialog;
class QWidget;

enum class TAnswer { Yes, No, Cancel };

class TDialogs {
 public:
  virtual ~TDialogs() = default;

  // A box with the buttons Yes (the default) and No and no icon; true on Yes.
  virtual bool AskYesNo(const QString& caption, const QString& text) = 0;
  // A question with the buttons Yes (the default), No and Cancel; closing the box is Cancel.
  virtual TAnswer AskYesNoCancel(const QString& caption, const QString& text) = 0;
  // A plain message with an OK button under the application's title.
  virtual void ShowMessage(const QString& text) = 0;
  // A one-line input; the edited text on OK, defaultText on Cancel.
  virtual QString InputBox(const QString& caption, const QString& prompt,
                           const QString& defaultText) = 0;
  // A one-line input that starts with text: true with the edited text in text on OK, false on
  // Cancel. Unlike InputBox, Cancel can be told from OK on a text offered in advance.
  virtual bool InputQuery(const QString& caption, const QString& prompt, QString& text) = 0;
  // Runs a file dialog with its own settings; true with the chosen name when the user accepts.
  virtual bool Execute(QFileDialog& dialog, QString& fileName) = 0;
  // Shows the message of an error that ended a command; the program goes on.
  virtual void ShowError(const QString& message) = 0;
};

// Qt's message boxes, input dialogs and file dialogs, owned by owner.
std::unique_ptr<TDialogs> MakeQtDialogs(QWidget* owner);

// Hides the name-completion lists of a file dialog that has closed. Qt leaves a list open when
// Enter accepts a name that the list was offering; it then stays over the main window and takes
// the next click.
void HideCompletionLists(QFileDialog& dialog);

// The title of plain messages: the application's name, which Qt takes from the program's file.
QString ApplicationTitle();
