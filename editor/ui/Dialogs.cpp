/*
 * Implements TDialogs with modal Qt boxes parented to owner_. Each method builds its dialog on the
 * stack, runs exec() and maps the result to the interface's return value. InputBox is built on
 * InputQuery and falls back to defaultText when the query is cancelled. Execute hides the file
 * dialog's completion lists once exec returns, before it reads the selection.
 */
#include "Dialogs.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace {

class TQtDialogs : public TDialogs {
 public:
  explicit TQtDialogs(QWidget* owner) : owner_(owner) {}

  bool AskYesNo(const QString& caption, const QString& text) override {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No, owner_);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
  }

  TAnswer AskYesNoCancel(const QString& caption, const QString& text) override {
    QMessageBox box(QMessageBox::Question, caption, text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner_);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    // Escape or closing the box returns the escape button, Cancel; the default case turns any
    // other result into Cancel as well.
    switch (box.exec()) {
      case QMessageBox::Yes:
        return TAnswer::Yes;
      case QMessageBox::No:
        return TAnswer::No;
      default:
        return TAnswer::Cancel;
    }
  }

  void ShowMessage(const QString& text) override {
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok, owner_);
    box.exec();
  }

  QString InputBox(const QString& caption, const QString& prompt,
                   const QString& defaultText) override {
    // A copy, because InputQuery writes text only on OK; on Cancel the original default is
    // returned unchanged.
    QString text = defaultText;
    return InputQuery(caption, prompt, text) ? text : defaultText;
  }

  bool InputQuery(const QString& caption, const QString& prompt, QString& text) override {
    QInputDialog dialog(owner_);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(text);
    // Screen readers and test robots find the field by its prompt.
    if (auto* field = dialog.findChild<QLineEdit*>()) field->setAccessibleName(prompt);
    if (dialog.exec() != QDialog::Accepted) return false;
    text = dialog.textValue();
    return true;
  }

  bool Execute(QFileDialog& dialog, QString& fileName) override {
    const int result = dialog.exec();
    // This runs before the result is checked, so the lists are hidden after a Cancel too.
    HideCompletionLists(dialog);
    if (result != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    // An accepted dialog with no selected file counts as no choice, and fileName is left as it
    // was.
    if (chosen.isEmpty()) return false;
    fileName = chosen.front();
    return true;
  }

  void ShowError(const QString& message) override {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), message, QMessageBox::Ok, owner_);
    box.exec();
  }

 private:
  QWidget* owner_;
};

}  // namespace

std::unique_ptr<TDialogs> MakeQtDialogs(QWidget* owner) {
  return std::make_unique<TQtDialogs>(owner);
}

void HideCompletionLists(QFileDialog& dialog) {
  // findChildren searches every descendant, so each completer in the dialog has its popup hidden;
  // a completer without a popup is skipped.
  for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
    if (QAbstractItemView* list = completer->popup()) list->hide();
  }
}

QString ApplicationTitle() {
  return QCoreApplication::applicationName();
}
