#include "ValueEditor.h"

#include <QKeyEvent>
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
