#include "ValueEditor.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// With the frame, the text starts about as far from the editor's edges as it does in the cell.
constexpr qreal kTextMargin = 0;

QString OneLine(QString text) {
  text.replace("\r\n", " ");
  text.replace('\n', ' ');
  text.replace('\r', ' ');
  return text;
}

bool IsHistoryKey(const QKeyEvent& key) {
  const QKeyCombination combination = key.keyCombination();
  return key.matches(QKeySequence::Undo) || key.matches(QKeySequence::Redo) ||
         combination == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
         combination == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);
}

}  // namespace

TValueEditor::TValueEditor(QWidget* parent) : QTextEdit(parent) {
  setAcceptRichText(false);
  // A thin frame in the selection colour shows where the editor ends when it grows over the rows
  // below its cell.
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, colours.color(QPalette::Highlight));
  setPalette(colours);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QTextEdit::WidgetWidth);
  // Paths and target lists have no blanks to break at.
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setTabChangesFocus(true);
  document()->setDocumentMargin(kTextMargin);
  setAutoFillBackground(true);
  connect(this, &QTextEdit::textChanged, this, [this] {
    Fit();
    if (!settingText_ && OnEdited) OnEdited(Text());
  });
}

void TValueEditor::SetText(const QString& text) {
  if (Text() == text) return;
  settingText_ = true;
  setPlainText(text);
  settingText_ = false;
}

int TValueEditor::HeightFor(int width) const {
  // A copy of the document laid out at that width, so that asking changes nothing on screen.
  std::unique_ptr<QTextDocument> copy(document()->clone());
  copy->setDefaultFont(font());
  const int frame = 2 * frameWidth();
  copy->setTextWidth(std::max(width - frame, 1));
  return static_cast<int>(std::ceil(copy->size().height())) + frame;
}

void TValueEditor::PlaceOver(const QRect& cell) {
  cell_ = cell;
  Fit();
}

void TValueEditor::Fit() {
  if (!cell_.isValid()) return;
  const QWidget* area = parentWidget();
  const int room = area != nullptr ? area->height() : cell_.bottom() + 1;
  const int height = std::min(std::max(cell_.height(), HeightFor(cell_.width())), room);
  // At the bottom of the grid the editor grows upwards, so that no line is out of sight.
  const int top = std::min(cell_.top(), std::max(0, room - height));
  setGeometry(cell_.left(), top, cell_.width(), height);
}

bool TValueEditor::event(QEvent* event) {
  // Left unaccepted, the key goes on to the window's shortcut instead of the text's own undo.
  if (event->type() == QEvent::ShortcutOverride && IsHistoryKey(*static_cast<QKeyEvent*>(event))) {
    event->ignore();
    return true;
  }
  return QTextEdit::event(event);
}

void TValueEditor::contextMenuEvent(QContextMenuEvent* event) {
  std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
  // The text's own undo and redo would take back less than one step of the window's history.
  for (QAction* action : menu->actions()) {
    if (action->objectName() == "edit-undo" || action->objectName() == "edit-redo") {
      menu->removeAction(action);
    }
  }
  if (OnContextMenu) OnContextMenu(*menu);
  menu->exec(event->globalPos());
}

void TValueEditor::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    if (OnEnter) OnEnter();
    return;
  }
  QTextEdit::keyPressEvent(event);
}

void TValueEditor::insertFromMimeData(const QMimeData* source) {
  if (source == nullptr || !source->hasText()) return;
  insertPlainText(OneLine(source->text()));
}
