#include "LoadForm.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <algorithm>

#include "Texts.h"

TFRM_Load* FRM_Load = nullptr;

namespace {

QFont FormFont(int pixelSize) {
  QFont font("MS Sans Serif");
  font.setPixelSize(pixelSize);
  return font;
}

}  // namespace

TFRM_Load::TFRM_Load(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("FRM_Load");
  setWindowTitle("Loading");
  setFont(FormFont(11));
  setFixedSize(527, 172);

  Label1 = new QLabel("Loading Data, Please Wait.", this);
  Label1->setObjectName("Label1");
  Label1->setFont(FormFont(27));
  // Where the designed font is missing, a wider substitute gets the room it needs to the right.
  Label1->setGeometry(104, 24, std::max(326, Label1->sizeHint().width()), 32);

  Label2 = new QLabel("CURRENT OPERATION", this);
  Label2->setObjectName("Label2");
  Label2->move(104, 72);
  Label2->adjustSize();

  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setGeometry(80, 104, 369, 16);
  ProgressBar1->setTextVisible(false);
  ShowBar();

  CentreOnScreen(*this);
}

void TFRM_Load::SetProgress(const std::string& text, int32_t position, int32_t maximum) {
  const QString caption = ToQ(text);
  const bool newText = caption != Label2->text();
  if (newText) {
    Label2->setText(caption);
    Label2->adjustSize();
  }
  // The position arrives before the maximum, so it is held to the range in force until now; the
  // new maximum then holds it again.
  position_ = std::clamp(position, 0, maximum_);
  maximum_ = std::max(maximum, 0);
  position_ = std::min(position_, maximum_);
  ShowBar();
  if (newText || !sinceRepaint_.isValid() || sinceRepaint_.elapsed() >= RepaintInterval) {
    RepaintNow();
  }
}

void TFRM_Load::RepaintNow() {
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  repaint();
  sinceRepaint_.start();
}

void TFRM_Load::ShowBar() {
  // Qt shows a busy animation for an empty range; a maximum of 0 is an empty bar.
  ProgressBar1->setRange(0, std::max(maximum_, 1));
  ProgressBar1->setValue(maximum_ == 0 ? 0 : position_);
}

TFRM_Load& CreateLoadForm() {
  if (FRM_Load == nullptr) FRM_Load = new TFRM_Load();
  return *FRM_Load;
}

void ReleaseLoadForm() {
  delete FRM_Load;
  FRM_Load = nullptr;
}

void CentreOnScreen(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
}
