// A Qt plugin that the start-up tests load into the real program Kestrin (QT_PLUGIN_PATH and
// QT_QPA_GENERIC_PLUGINS=kestrinstartupobserver) so that it can run to its end offscreen. It acts
// as the user: it reports each message box to stderr and presses its button, and it reports the
// main window once it is shown and closes it. The program itself is unchanged.
#include <QAbstractButton>
#include <QApplication>
#include <QGenericPlugin>
#include <QMainWindow>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <cstdio>

namespace {

void Report(const QString& line) {
  std::fprintf(stderr, "startup-observer: %s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
}

// The titles of the visible windows other than except, in creation order.
QString VisibleWindowsBut(const QWidget* except) {
  QStringList titles;
  for (const QWidget* widget : QApplication::topLevelWidgets())
    if (widget != except && widget->isVisible()) titles << '"' + widget->windowTitle() + '"';
  return titles.join(", ");
}

void AnswerMessageBox(QMessageBox& box) {
  Report(QString("message box \"%1\": %2").arg(box.windowTitle(), box.text()));
  Report("windows behind it: " + VisibleWindowsBut(&box));
  const QList<QAbstractButton*> buttons = box.buttons();
  if (buttons.isEmpty())
    box.close();
  else
    buttons.first()->click();
}

class TStartUpObserver : public QObject {
 public:
  TStartUpObserver() {
    // Polls rather than waits for an event: the program's message box runs its own event loop,
    // and the timer fires inside it.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &TStartUpObserver::Look);
    timer->start(20);
  }

 private:
  // Message boxes first: one may be open over the main window, which then waits for its answer.
  void Look() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* widget : windows) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (box != nullptr && box->isVisible()) {
        AnswerMessageBox(*box);
        return;
      }
    }
    for (QWidget* widget : windows) {
      auto* window = qobject_cast<QMainWindow*>(widget);
      if (window != nullptr && window->isVisible()) {
        Report(QString("main window \"%1\"").arg(window->windowTitle()));
        window->close();
        return;
      }
    }
  }
};

}  // namespace

class TStartUpObserverPlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "StartUpObserver.json")

 public:
  QObject* create(const QString&, const QString&) override { return new TStartUpObserver; }
};

#include "StartUpObserver.moc"
