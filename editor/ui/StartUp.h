// The program's start: the main window built with the game data, then the message loop.
#pragma once

#include <string>

#include "GameData.h"

class QApplication;
class TDialogs;

// Builds and shows the main window and runs the message loop; returns the loop's exit status.
// An error while the main window is built is printed, shown through errorDisplay, and gives the
// status 1: the main window is never shown.
int RunKestrin(QApplication& application, TDialogs& errorDisplay,
               const std::string& dataDir = DataDir());
