// Answers the main window's dialogs from a script and records every box that was shown.
#pragma once

#include <QFileDialog>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

#include "Dialogs.h"

class TScriptedDialogs : public TDialogs {
 public:
  // Answers, taken in order. A question without a scripted answer is answered No / Cancel and
  // recorded as "UNSCRIPTED ...", so a test that did not expect it fails on the record.
  std::deque<bool> YesNo;
  std::deque<TAnswer> YesNoCancel;
  // The text entered in an input box, or nullopt for Cancel.
  std::deque<std::optional<QString>> Inputs;
  // A file name, or nullopt for Cancel.
  std::deque<std::optional<QString>> Files;

  // One line per box: "YesNo <caption>|<text>", "YesNoCancel <caption>|<text>",
  // "Message <text>", "Input <caption>|<prompt>", "File <dialog's object name>",
  // "Error <message>".
  QStringList Shown;
  // The text that each input box started with, in order.
  QStringList InputStarts;
  // Where each file dialog started: "<folder>|<file name>" ("" when it names no file).
  QStringList FileDialogStarts;

  bool AskYesNo(const QString& caption, const QString& text) override {
    Shown.append("YesNo " + caption + "|" + text);
    if (YesNo.empty()) return Unscripted(false);
    const bool answer = YesNo.front();
    YesNo.pop_front();
    return answer;
  }

  TAnswer AskYesNoCancel(const QString& caption, const QString& text) override {
    Shown.append("YesNoCancel " + caption + "|" + text);
    if (YesNoCancel.empty()) return Unscripted(TAnswer::Cancel);
    const TAnswer answer = YesNoCancel.front();
    YesNoCancel.pop_front();
    return answer;
  }

  void ShowMessage(const QString& text) override { Shown.append("Message " + text); }

  QString InputBox(const QString& caption, const QString& prompt,
                   const QString& defaultText) override {
    QString text = defaultText;
    return InputQuery(caption, prompt, text) ? text : defaultText;
  }

  bool InputQuery(const QString& caption, const QString& prompt, QString& text) override {
    Shown.append("Input " + caption + "|" + prompt);
    InputStarts.append(text);
    if (Inputs.empty()) return Unscripted(false);
    const std::optional<QString> answer = Inputs.front();
    Inputs.pop_front();
    if (!answer) return false;
    text = *answer;
    return true;
  }

  bool Execute(QFileDialog& dialog, QString& fileName) override {
    Shown.append("File " + dialog.objectName());
    const QStringList selected = dialog.selectedFiles();
    const bool namesAFile = !selected.isEmpty() && !QFileInfo(selected.front()).isDir();
    FileDialogStarts.append(dialog.directory().absolutePath() + "|" +
                            (namesAFile ? QFileInfo(selected.front()).fileName() : QString()));
    if (Files.empty()) return Unscripted(false);
    const std::optional<QString> answer = Files.front();
    Files.pop_front();
    if (!answer) return false;
    fileName = *answer;
    return true;
  }

  void ShowError(const QString& message) override { Shown.append("Error " + message); }

  // The record so far, emptied.
  QStringList TakeShown() {
    QStringList shown;
    shown.swap(Shown);
    return shown;
  }

 private:
  template <class T>
  T Unscripted(T answer) {
    Shown.append("UNSCRIPTED");
    return answer;
  }
};
