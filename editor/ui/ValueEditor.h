// The in-place editor of a value cell of the property grid.
#pragma once

#include <QTextEdit>
#include <functional>

class QMenu;

// A one-value editor that shows all of its text: it wraps a text longer than the cell and grows
// downwards over the rows below (upwards at the bottom of the grid) until every line is visible.
// Values are single lines: Enter ends the edit rather than breaking the line, and line breaks
// pasted from elsewhere become spaces. The keys of undo and redo are the window's: an edit of a
// cell is one step of the window's history, taken back as a whole.
class TValueEditor : public QTextEdit {
 public:
  explicit TValueEditor(QWidget* parent);

  // Called on every change of the text by the user, not on SetText.
  std::function<void(const QString&)> OnEdited;
  // Called when the user presses Enter.
  std::function<void()> OnEnter;
  // Adds the grid's own entries to the editor's context menu.
  std::function<void(QMenu&)> OnContextMenu;

  QString Text() const { return toPlainText(); }
  // Shows text without calling OnEdited; the caret stays where it is when the text is the same.
  void SetText(const QString& text);

  // Places the editor over cell, a rectangle of its parent, as tall as its text needs.
  void PlaceOver(const QRect& cell);
  // The height that shows every line of the text at the given width.
  int HeightFor(int width) const;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  void Fit();

  QRect cell_;
  bool settingText_ = false;
};
