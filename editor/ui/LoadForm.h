// The loading window: shows each report of the game data loading while the main window is built.
#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <cstdint>
#include <string>

#include "ProgressSink.h"

class QLabel;
class QProgressBar;

class TFRM_Load : public QWidget, public ProgressSink {
 public:
  explicit TFRM_Load(QWidget* parent = nullptr);

  QLabel* Label1;
  QLabel* Label2;
  QProgressBar* ProgressBar1;

  // Shows text, then the position, then the maximum, and repaints at once: always when the text
  // changes, otherwise when the last repaint is at least RepaintInterval old. A load of tens of
  // thousands of units reports each one, far more often than a screen can show; painting each
  // report over the window system would make the loading itself many times slower.
  void SetProgress(const std::string& text, int32_t position, int32_t maximum) override;

  // Milliseconds between two repaints for reports of the same text; 0 repaints every report.
  int RepaintInterval = 15;

  // The bar as the loading reported it (Qt's bar cannot show a maximum of 0 as an empty bar).
  int32_t Position() const { return position_; }
  int32_t Maximum() const { return maximum_; }

  // Draws the window now. Loading runs before the message loop, so without this nothing would
  // appear; only paint and window-system events are handled, never the user's input.
  void RepaintNow();

 private:
  void ShowBar();

  int32_t position_ = 0;
  int32_t maximum_ = 100;
  QElapsedTimer sinceRepaint_;
};

// The one loading window, created by the main window's construction and kept until the end.
extern TFRM_Load* FRM_Load;
// Creates FRM_Load when there is none yet.
TFRM_Load& CreateLoadForm();
// Destroys FRM_Load; the program calls it after the message loop.
void ReleaseLoadForm();

// A window centred on the primary screen.
void CentreOnScreen(QWidget& window);
