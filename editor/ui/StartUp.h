// The program's start: the main window built with the game data, then the message loop.
#pragma once

#include <QString>
#include <string>

#include "GameData.h"

class QApplication;
class TDialogs;

// Builds and shows the main window, opens file (when not empty) as the command line asks, and
// runs the message loop; returns the loop's exit status. An error while the main window is built
// is printed, shown through errorDisplay, and gives the status 1: the main window is never
// shown. A file that cannot be opened is shown as Open shows it, and the editor goes on with the
// game data.
int RunKestrin(QApplication& application, TDialogs& errorDisplay,
               const std::string& dataDir = DataDir(), const QString& file = QString());

// Qt reads and writes every 8-bit text as UTF-8, whatever the locale; this makes the C library's
// character classes (which the unit filter's case folding uses) read it the same way when the
// locale's own encoding is another one, such as the plain C locale's ASCII.
void MatchCharacterTypesToQt();

// What the start says when memory runs out while the game data are loaded from dataDir.
std::string OutOfMemoryMessage(const std::string& dataDir);
