#include "Dialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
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

  void ShowMessage(const QString& text) override {
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok, owner_);
    box.exec();
  }

  QString InputBox(const QString& caption, const QString& prompt,
                   const QString& defaultText) override {
    bool accepted = false;
    const QString text =
        QInputDialog::getText(owner_, caption, prompt, QLineEdit::Normal, defaultText, &accepted);
    return accepted ? text : defaultText;
  }

  bool Execute(QFileDialog& dialog, QString& fileName) override {
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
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

QString ApplicationTitle() {
  return QCoreApplication::applicationName();
}
