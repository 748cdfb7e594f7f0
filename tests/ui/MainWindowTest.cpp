// The editor's windows on a small data folder: start-up, tree, grid, editing and drawing.
#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <new>

#include "Conversions.h"
#include "Errors.h"
#include "LoadForm.h"
#include "StartUp.h"
#include "TestSupport.h"

namespace {

// One snapshot of the loading window: the status text, the bar's position and its maximum. The
// defaulted equality lets TPaintRecorder tell whether a paint shows anything new.
struct TReport {
  QString text;
  int position;
  int maximum;
  bool operator==(const TReport&) const = default;
};

// Records what the loading window shows each time it is painted.
class TPaintRecorder : public QObject {
 public:
  // Snapshots in the order the window was painted. One is added only when it differs from the one
  // before, so repaints of an unchanged state count once.
  QList<TReport> Painted;

 protected:
  // Records only paint events aimed at the window held in FRM_Load. Other objects and other event
  // types pass without a trace.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched == FRM_Load) {
      const TReport shown{FRM_Load->Label2->text(), FRM_Load->Position(), FRM_Load->Maximum()};
      // Drops consecutive duplicates, so the recorded list is the sequence of distinct states the
      // user could see, whatever the number of repaints.
      if (Painted.isEmpty() || !(Painted.back() == shown)) Painted.append(shown);
    }
    // Returning false lets the paint go on to the window, so watching never changes what is drawn.
    return false;
  }
};

// Appends the name directly to the test data folder, with no separator added. The folder string
// must therefore end in one, as in the other uses such as TestDataDir() + "NoFields/".
QString Path(const QString& name) {
  return ToQ(TestDataDir()) + name;
}

// A loading window on which memory runs out at the first report about a unit file, as a game too
// large for the machine makes it.
class TOutOfMemoryLoad : public TFRM_Load {
 public:
  // Throws std::bad_alloc at the first report whose text ends in "Units.ini". Reports before that
  // go to the base class unchanged, so loading gets through the metadata before memory runs out.
  void SetProgress(const std::string& text, int32_t position, int32_t maximum) override {
    if (text.ends_with("Units.ini")) throw std::bad_alloc();
    TFRM_Load::SetProgress(text, position, maximum);
  }
};

// The union of what a widget paints while it is watched.
class TPaintRegions : public QObject {
 public:
  // Installs itself as the widget's event filter on construction and removes itself on
  // destruction. Only paints inside the object's lifetime are collected.
  explicit TPaintRegions(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
  ~TPaintRegions() override { widget_->removeEventFilter(this); }
  // Union of every paint region in the watched widget's own coordinates, so it can be compared
  // directly with visualRect and section rectangles.
  QRegion Painted;

 protected:
  // Adds each paint event's region to Painted. Returning false lets the widget paint as usual.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) Painted += static_cast<QPaintEvent*>(event)->region();
    return false;
  }

 private:
  // Not owned. It must outlive this object, because the destructor calls removeEventFilter on it.
  QWidget* widget_;
};

// Waits for the window to be shown and laid out at its size.
void Settle(TFRM_Main& form) {
  // Waits until the window is on screen, then runs the pending events so that layout and resize
  // handling are done before any size is read.
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QCoreApplication::processEvents();
}

}  // namespace

// Every private slot is a test, run in the order declared. Most tests build a fresh editor through
// StartEditor, and init clears the stored settings before each one.
class TestMainWindow : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // With '.' as the separator, values such as "0.90" in the grid and the Red colour of "1,5"
    // come out the same whatever the machine's locale.
    kestrin::SetDecimalSeparator('.');
    IsolateSettings();
  }
  // Runs before every test, so a window size or splitter position stored by one test cannot change
  // the 640x480 start or the widths that another test checks.
  void init() { ClearSettings(); }
  // The loading window is shared by every editor started in this run, so it is released once,
  // after the last test.
  void cleanupTestCase() { ReleaseLoadForm(); }

  void loadingWindowShowsEveryReportInOrder() {
    // Interval 0 makes every report paint, so the recorder sees each one. It is set back to 15
    // afterwards for the tests that follow.
    TFRM_Load& load = CreateLoadForm();
    load.RepaintInterval = 0;
    TPaintRecorder recorder;
    // The filter is on only around StartEditor, so only paints made while the data loads are
    // recorded.
    load.installEventFilter(&recorder);
    TEditor editor = StartEditor();
    load.removeEventFilter(&recorder);
    load.RepaintInterval = 15;

    // The first two reports come before any file has a size, so both show position 0 of 0.
    QList<TReport> expected{{"Initilizing Variables...", 0, 0}, {"Loading UnitMetaData.txt", 0, 0}};
    // The first line's position 1 meets the maximum 0 of the report before: the bar shows 0.
    expected.append({"Loading " + Path("Meta.txt"), 0, 7});
    // Positions 2 to 6 of 7 show as sent, since each is within the maximum 7 of the report before.
    for (int line = 2; line < 7; ++line) expected.append({"Loading " + Path("Meta.txt"), line, 7});
    // Moving to the unit file first reports 0 of 0, before its sections are counted.
    expected.append({"Loading " + Path("Units.ini"), 0, 0});
    // Eight sections give positions 0 to 7 of 8. Section 0 is held to the maximum 0 of the report
    // before and shows 0 anyway.
    for (int section = 0; section < 8; ++section) {
      expected.append({"Loading " + Path("Units.ini"), section, 8});
    }
    // Compared as text lines so that a failure prints the whole sequence readably.
    QStringList painted, wanted;
    for (const auto& r : recorder.Painted)
      painted << QString("%1 %2/%3").arg(r.text).arg(r.position).arg(r.maximum);
    for (const auto& r : expected)
      wanted << QString("%1 %2/%3").arg(r.text).arg(r.position).arg(r.maximum);
    // The first paint may still show the window's initial text.
    if (!painted.isEmpty() && painted.front().startsWith("CURRENT OPERATION"))
      painted.removeFirst();
    QCOMPARE(painted, wanted);
    // The loading window is hidden once the editor is up.
    QVERIFY(!load.isVisible());
  }

  // Pins the loading window's geometry to fixed pixel values, and checks that none of the close,
  // minimise, maximise or system menu hints are set.
  void loadingWindowLayout() {
    TFRM_Load& load = CreateLoadForm();
    QCOMPARE(load.windowTitle(), QString("Loading"));
    QCOMPARE(load.size(), QSize(527, 172));
    QVERIFY(!(load.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                                    Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint)));
    QCOMPARE(load.Label1->text(), QString("Loading Data, Please Wait."));
    QCOMPARE(load.Label1->pos(), QPoint(104, 24));
    QCOMPARE(load.Label1->height(), 32);
    // The label keeps a width of 326 unless its text needs more, in which case it takes its size
    // hint.
    QCOMPARE(load.Label1->width(), std::max(326, load.Label1->sizeHint().width()));
    QCOMPARE(load.Label1->font().pixelSize(), 27);
    QCOMPARE(load.Label2->pos(), QPoint(104, 72));
    QCOMPARE(load.ProgressBar1->geometry(), QRect(80, 104, 369, 16));
    // After a longer status text the second label takes the new text's size hint, so the text is
    // never cut off.
    load.SetProgress("a rather longer text than before", 1, 2);
    QCOMPARE(load.Label2->width(), load.Label2->sizeHint().width());
  }

  // The position arrives before the maximum, so it is held to the range of the report before.
  void loadingBarClampsToThePreviousRange() {
    struct Case {
      int position, maximum, shownPosition;
    };
    // Traced from the table, the shown position is held between 0 and the smaller of the previous
    // and the new maximum. {15,20} after a maximum of 10 shows 10, {30,5} after 20 shows 5, and
    // {-3,10} shows 0.
    const Case steps[] = {
        {0, 0, 0},  {5, 10, 0},  {7, 10, 7}, {15, 20, 10}, {15, 20, 15},
        {30, 5, 5}, {-3, 10, 0}, {4, 0, 0},  {2, 3, 0},    {3, 3, 3},
    };
    TFRM_Load& load = CreateLoadForm();
    // Sets the previous maximum to 100, so the first step, {0,0}, is judged against 100.
    load.SetProgress("", 0, 100);
    for (const Case& step : steps) {
      load.SetProgress("step", step.position, step.maximum);
      QCOMPARE(load.Position(), step.shownPosition);
      // Maximum reports the value sent, even 0. Only the bar itself keeps a range larger than
      // empty.
      QCOMPARE(load.Maximum(), step.maximum);
      QCOMPARE(load.ProgressBar1->value(), step.shownPosition);
      // A maximum of 0 is an empty bar, not Qt's busy animation.
      QVERIFY(load.ProgressBar1->maximum() > load.ProgressBar1->minimum());
    }
  }

  void mainWindowAfterStartUp() {
    TEditor editor = StartEditor();
    QCOMPARE(editor->windowTitle(), QString("Warcraft III Unit Editor 2.00 (Aug 26 2002)"));
    QCOMPARE(editor->size(), QSize(640, 480));
    // The global FRM_Main points at this editor's window, the one the rest of the program reaches
    // through it.
    QCOMPARE(FRM_Main, editor.Form.get());
    QCOMPARE(editor->font().family(), QString("MS Sans Serif"));
    QCOMPARE(editor->font().pixelSize(), 11);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.Form.get()));
    QVERIFY(editor->tvUnits->width() >= 177);
    QCOMPARE(editor->Splitter1->handleWidth(), 3);
    // The grid begins just past the tree and the 3-pixel handle, and ends at the window's last
    // pixel column.
    QCOMPARE(PlaceIn(*editor->sgUnits, *editor->Splitter1).left(), editor->tvUnits->width() + 3);
    QCOMPARE(PlaceIn(*editor->sgUnits, *editor->Splitter1).right(), editor->width() - 1);
    QVERIFY(editor->SelectedUnit == nullptr);
    QVERIFY(editor.Dialogs->Shown.isEmpty());
  }

  // A start that fails says why in a message box and ends with the status 1. Memory that runs
  // out is said in words a map maker understands, naming what could not be loaded.
  void failedStartShowsTheMessageAndFails() {
    // outOfMemory selects the failing loading window. message is the text expected after the
    // "Error " prefix.
    struct Case {
      std::string dataDir;
      bool outOfMemory;
      QString message;
    };
    // A folder that does not exist inside the test data, so opening its first file fails.
    const std::string missing = TestDataDir() + "no such folder/";
    const Case cases[] = {
        {missing, false, "Cannot open file " + ToQ(missing)},
        {TestDataDir(), true,
         "There is not enough memory to load the game data from " + ToQ(TestDataDir()) +
             ". Close other programs and start Kestrin again."},
    };
    for (const Case& c : cases) {
      // Starts each case with no loading window left over. In the memory case the failing subclass
      // is put in FRM_Load for RunKestrin to use.
      ReleaseLoadForm();
      if (c.outOfMemory) FRM_Load = new TOutOfMemoryLoad();
      TScriptedDialogs errors;
      // RunKestrin returns 1 and shows exactly one message, an error with the expected text.
      QCOMPARE(RunKestrin(*qApp, errors, c.dataDir), 1);
      QCOMPARE(errors.Shown, QStringList{"Error " + c.message});
      QVERIFY(FRM_Main == nullptr);
      // The loading window stays where it was; the program is ending anyway.
      QVERIFY(FRM_Load->isVisible());
      // Released again, so the failing subclass does not reach the next case or a later test.
      ReleaseLoadForm();
    }
  }

  void commandThatRunsOutOfMemorySaysSo() {
    TEditor editor = StartEditor();
    // Guard returns false when the command throws std::bad_alloc, and shows kNoMemoryForCommand as
    // an error instead of letting the exception escape.
    QVERIFY(!editor->Guard([] { throw std::bad_alloc(); }));
    QCOMPARE(editor.Dialogs->TakeShown(),
             QStringList{"Error " + QString(TFRM_Main::kNoMemoryForCommand)});
  }

  // Screen readers and test robots find every control by its accessible name.
  void everyControlHasAnAccessibleName() {
    TEditor editor = StartEditor();
    editor->show();
    Settle(*editor);
    SelectUnit(*editor, UnitById(*editor, "hfoo"));
    editor->sgUnits->setFocus();
    // Making a value cell current while the grid has focus opens its in-place editor, which is
    // then checked along with the other controls.
    editor->sgUnits->setCurrentIndex(editor->CellIndex(FieldRow(*editor, "uhpm")));
    QWidget* cellEditor = CellEditor(*editor, FieldRow(*editor, "uhpm"));
    QVERIFY(cellEditor != nullptr);
    const QList<QWidget*> controls{editor.Form.get(),   editor->MainMenu1, editor->File1,
                                   editor->CustomUnit1, editor->Help1,     editor->tvUnits,
                                   editor->Splitter1,   editor->sgUnits,   cellEditor,
                                   editor->Open,        editor->Save};
    QStringList names;
    for (QWidget* control : controls) {
      QVERIFY2(!control->accessibleName().isEmpty(), control->metaObject()->className());
      names << control->accessibleName();
    }
    // Removing duplicates and comparing the sizes proves every one of the listed names is
    // distinct.
    names.removeDuplicates();
    QCOMPARE(names.size(), controls.size());
    QCOMPARE(cellEditor->accessibleName(), QString("Value of Stats - Hit Points"));
    // Each action must be a named child of the window, so findChild by its object name finds that
    // very action.
    for (QAction* action : {editor->New1, editor->Open1, editor->Save1, editor->Exit1,
                            editor->CreateNewUnit1, editor->DeleteSelectedUnit1, editor->About1}) {
      QCOMPARE(editor->findChild<QAction*>(action->objectName()), action);
    }
    QCOMPARE(editor->Open1->objectName(), QString("Open1"));
  }

  // The value column stays usable at every width: at least its minimum, scrolling sideways to
  // its last pixel when the window is narrow, while the captions stay in place.
  void valuesStayReachableAtEveryWidth() {
    // The sample data gives enough units and fields to need scrolling in both directions.
    TEditor editor = StartEditor(SampleDataDir());
    editor->show();
    Settle(*editor);
    editor->tvUnits->expandAll();
    // Making the second unit of the first race current selects it; the next line checks that a
    // unit is on display.
    editor->tvUnits->setCurrentIndex(TreeNode(*editor, 0, 1));
    QVERIFY(editor->SelectedUnit != nullptr);
    const QScrollBar* bar = editor->sgUnits->horizontalScrollBar();
    QHeaderView* captions = editor->sgUnits->verticalHeader();
    // The widths go down and back up, including 460 to 470 and back to 640, so both shrinking and
    // growing are checked.
    for (const int width : {1024, 640, 460, 470, 360, 640}) {
      editor->resize(width, 480);
      QTRY_COMPARE(editor->width(), width);
      QCoreApplication::processEvents();
      const int viewport = editor->sgUnits->viewport()->width();
      const QString where = QString("at %1 pixels").arg(width);
      // The value column is never narrower than 150 pixels, however narrow the window.
      QVERIFY2(editor->ColWidths(1) >= 150, qPrintable(where));
      QVERIFY2(viewport > 0 && editor->ColWidths(0) > 0, qPrintable(where));
      // Either the caption column takes at most half the grid, or the value column already fits in
      // the viewport.
      QVERIFY2(
          editor->ColWidths(0) <= editor->sgUnits->width() / 2 || editor->ColWidths(1) <= viewport,
          qPrintable(where));
      // The sideways scroll range is exactly how far the value column exceeds the viewport, and 0
      // when it fits. The bar is visible only when that range is positive.
      QCOMPARE(bar->maximum(), std::max(0, editor->ColWidths(1) - viewport));
      QVERIFY2(bar->isVisible() == (bar->maximum() > 0), qPrintable(where));
      // The grid stays inside the window, with its vertical scroll bar in sight.
      QVERIFY2(editor->sgUnits->geometry().right() < editor->Splitter1->width(), qPrintable(where));
      QVERIFY2(editor->sgUnits->verticalScrollBar()->isVisible(), qPrintable(where));
      editor->sgUnits->horizontalScrollBar()->setValue(bar->maximum());
      // Grid column 1 is model column 0, since the captions live in the vertical header. Scrolled
      // fully, that column ends exactly at the viewport's right edge.
      QCOMPARE(editor->sgUnits->columnViewportPosition(0) + editor->ColWidths(1), viewport);
      // The caption header stays at the grid's left edge, so scrolling the values sideways never
      // moves it.
      QVERIFY2(captions->isVisible() && captions->x() <= editor->sgUnits->frameWidth(),
               qPrintable(where));
      editor->sgUnits->horizontalScrollBar()->setValue(0);
    }
  }

  // A value longer than its cell is shown whole in its tooltip and in its editor, which wraps it
  // and grows (upwards at the bottom of a short grid) until every line is in view.
  void longValuesAreShownWhole() {
    struct Case {
      const char* field;
      QString text;
      int windowHeight;
    };
    // Five copies of a sentence with spaces, so the editor can wrap it at word boundaries.
    const QString sentences = QString(
                                  "A hardy soldier who trains in the barracks and guards the "
                                  "roads. ")
                                  .repeated(5);
    // A long path with no spaces, so the editor must wrap it inside one word.
    const QString path = QString("Units\\Human\\Footman\\").repeated(8) + "Footman.mdl";
    // The window height of 190 leaves the gold row at the bottom of a short grid, where the editor
    // has to grow upwards to stay in view.
    const Case cases[] = {
        {"unam", sentences, 480},
        {"unam", path, 480},
        {"ugol", sentences, 190},  // the last row of a short grid
    };
    TEditor editor = StartEditor();
    editor->show();
    Settle(*editor);
    TUnit* footman = UnitById(*editor, "hfoo");
    SelectUnit(*editor, footman);
    QCOMPARE(editor->CellToolTip(1, FieldRow(*editor, "uhpm")), QString());
    for (const Case& c : cases) {
      // Clearing the current cell closes any editor left by the previous case before the window is
      // resized and the next value typed.
      editor->sgUnits->setCurrentIndex(QModelIndex());
      editor->resize(640, c.windowHeight);
      QTRY_COMPARE(editor->height(), c.windowHeight);
      const int row = FieldRow(*editor, c.field);
      Type(*editor, c.field, c.text);
      QCOMPARE(editor->CellToolTip(1, row), c.text);

      editor->sgUnits->setFocus();
      editor->sgUnits->setCurrentIndex(editor->CellIndex(row));
      TValueEditor* cellEditor = CellEditor(*editor, row);
      QVERIFY(cellEditor != nullptr);
      QCoreApplication::processEvents();
      QCOMPARE(cellEditor->Text(), c.text);
      // row - 1 turns the grid row into the model row that rowHeight takes. The grown editor must
      // be taller than three rows.
      QVERIFY(cellEditor->height() > 3 * editor->sgUnits->rowHeight(row - 1));
      // A scroll range of 0 means every wrapped line is in view without scrolling.
      QCOMPARE(cellEditor->verticalScrollBar()->maximum(), 0);
      // The whole editor lies inside the viewport, which in the short case is only possible by
      // growing upwards.
      QVERIFY(editor->sgUnits->viewport()->rect().contains(cellEditor->geometry()));
      // Moving the current cell to row 1 closes this editor before the next case.
      editor->sgUnits->setCurrentIndex(editor->CellIndex(1));
    }
  }

  // Values are one line: Enter ends the edit, and pasted line breaks become blanks.
  void valueEditorKeepsOneLine() {
    TEditor editor = StartEditor();
    editor->show();
    Settle(*editor);
    TUnit* footman = UnitById(*editor, "hfoo");
    SelectUnit(*editor, footman);
    const int row = FieldRow(*editor, "unam");
    editor->sgUnits->setFocus();
    editor->sgUnits->setCurrentIndex(editor->CellIndex(row));
    TValueEditor* cellEditor = CellEditor(*editor, row);
    QVERIFY(cellEditor != nullptr);
    cellEditor->selectAll();
    QTest::keyClicks(cellEditor, "Knight");
    // A Windows line break and a Unix one, so both kinds are turned into blanks.
    QApplication::clipboard()->setText(" of\r\nthe\nRealm");
    cellEditor->paste();
    // Each break became a single blank, the "\r\n" included. The value is stored before Enter,
    // since every keystroke stores.
    QCOMPARE(footman->GetValue("unam"), std::string("Knight of the Realm"));
    QTest::keyClick(cellEditor, Qt::Key_Return);
    QCOMPARE(footman->GetValue("unam"), std::string("Knight of the Realm"));
    // Enter closes the editor. QTRY waits until the cell no longer has this editor.
    QTRY_VERIFY(CellEditor(*editor, row) != cellEditor);
  }

  // A field that the unit lacks is dimmed, takes no edit, and its tooltip says why.
  void missingFieldRowIsDimmedAndTakesNoEdit() {
    TEditor editor = StartEditor();
    editor->show();
    Settle(*editor);
    TUnit* skeleton = UnitById(*editor, "uske");
    SelectUnit(*editor, skeleton);
    const int gold = FieldRow(*editor, "ugol");
    const int hitPoints = FieldRow(*editor, "uhpm");
    // The skeleton has no gold cost, so its value cell is Dimmed and shows the kNoSuchFieldTip
    // tooltip.
    QCOMPARE(editor->CellColour(1, gold), TCellColour::Dimmed);
    QCOMPARE(editor->CellToolTip(1, gold), QString(kNoSuchFieldTip));
    QCOMPARE(editor->CellColour(1, hitPoints), TCellColour::Window);
    // The missing field's cell lacks ItemIsEditable, so the view opens no editor on it.
    QVERIFY(!(editor->CellIndex(gold).flags() & Qt::ItemIsEditable));
    QVERIFY(editor->CellIndex(hitPoints).flags() & Qt::ItemIsEditable);

    editor->sgUnits->setFocus();
    editor->sgUnits->setCurrentIndex(editor->CellIndex(gold));
    QCoreApplication::processEvents();
    QVERIFY(CellEditor(*editor, gold) == nullptr);
    // Keys typed there go nowhere: not to the hit points, whose value starts with them.
    QTest::keyClicks(editor->sgUnits, "18");
    QCOMPARE(editor->sgUnits->currentIndex(), editor->CellIndex(gold));
    // The missing field still shows 0, and the hit points keep 180, though "18" is how that value
    // begins.
    QCOMPARE(editor->Cells(1, gold), QString("0"));
    QCOMPARE(editor->Cells(1, hitPoints), QString("180"));
    QVERIFY(!skeleton->IsModified());
    QVERIFY(!editor->Document().Modified());

    // A unit that has the field takes it as before.
    SelectUnit(*editor, UnitById(*editor, "hfoo"));
    QCOMPARE(editor->CellColour(1, gold), TCellColour::Window);
    editor->sgUnits->setCurrentIndex(editor->CellIndex(gold));
    QVERIFY(CellEditor(*editor, gold) != nullptr);
  }

  // Choosing another unit repaints every row, also where the text stays and only its state
  // changes: the footman's modified 180 hit points (yellow) become the skeleton's standard 180,
  // the gold cost that the skeleton lacks dims its caption.
  void switchingUnitsRepaintsRowsWhoseTextStays() {
    TEditor editor = StartEditor();
    editor->show();
    Settle(*editor);
    SelectUnit(*editor, UnitById(*editor, "hfoo"));
    // 180 is modified for the footman, whose game value is 420, and standard for the skeleton, so
    // the text stays the same across the switch while the state changes.
    Type(*editor, "uhpm", "180");
    QCoreApplication::processEvents();
    // The watchers start only after the footman's edit has been painted, so only paints caused by
    // the switch are collected.
    TPaintRegions values(editor->sgUnits->viewport());
    TPaintRegions captions(editor->sgUnits->verticalHeader()->viewport());
    SelectUnit(*editor, UnitById(*editor, "uske"));
    QCoreApplication::processEvents();
    // Minus 1 converts grid rows into the model rows and header sections that the view calls use.
    const int hitPoints = FieldRow(*editor, "uhpm") - 1;
    const int gold = FieldRow(*editor, "ugol") - 1;
    QCOMPARE(editor->CellColour(1, hitPoints + 1), TCellColour::Window);
    const QRect value = editor->sgUnits->visualRect(editor->CellIndex(hitPoints + 1));
    // The whole value cell of the hit points must have been repainted, not just the rows whose
    // text changed.
    QVERIFY(QRegion(value).subtracted(values.Painted).isEmpty());
    QHeaderView* header = editor->sgUnits->verticalHeader();
    // The gold row's caption rectangle in the header's viewport coordinates, which must be fully
    // covered by paints.
    const QRect caption(0, header->sectionViewportPosition(gold), header->width(),
                        header->sectionSize(gold));
    QVERIFY(QRegion(caption).subtracted(captions.Painted).isEmpty());
  }

  // At its first start the tree is wide enough for its longest label.
  void treeStartsWideEnoughForItsLabels() {
    TEditor editor = StartEditor(SampleDataDir());
    editor->show();
    Settle(*editor);
    editor->tvUnits->expandAll();
    QCoreApplication::processEvents();
    // With every race open the tree needs no sideways scrolling, so its longest label fits. QTRY
    // allows for the width being applied after layout.
    QTRY_COMPARE(editor->tvUnits->horizontalScrollBar()->maximum(), 0);
    // Fitting the labels does not squeeze the grid below a third of the window.
    QVERIFY(editor->sgUnits->width() > editor->width() / 3);
  }

  // The window's size and place and the splitter's position come back at the next start.
  void windowLayoutIsRememberedBetweenRuns() {
    {
      TEditor editor = StartEditor();
      editor->show();
      Settle(*editor);
      editor->resize(900, 600);
      QTRY_COMPARE(editor->size(), QSize(900, 600));
      // 300 + 597 plus the 3-pixel handle fill the 900-pixel width.
      editor->Splitter1->setSizes({300, 597});
      // Exit closes the first editor. The second start below finds its size and the tree's width
      // again.
      editor->Exit1->trigger();
      QVERIFY(!editor->isVisible());
    }
    TEditor editor = StartEditor();
    editor->show();
    Settle(*editor);
    QCOMPARE(editor->size(), QSize(900, 600));
    QCOMPARE(editor->tvUnits->width(), 300);
  }

  // Enter on a path typed in a file dialog while the list of matching names is open must not
  // leave the list over the main window, where it would take the next click.
  void fileDialogLeavesNoCompletionListOpen() {
    // Two files sharing the prefix "map", so typing it offers more than one match.
    QTemporaryDir folder;
    for (const char* name : {"map1.zvk", "map2.zvk"}) {
      QFile file(folder.filePath(name));
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QMainWindow window;
    window.show();
    QFileDialog dialog(&window);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({"Warcraft 3 Unit Data (*.zvk)"});
    dialog.setDirectory(folder.path());
    bool listShown = false;
    // Runs once Execute has started the dialog's event loop. Every failure path rejects the
    // dialog, so Execute returns and the checks below fail rather than hang.
    QTimer::singleShot(0, &dialog, [&] {
      auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
      // Without the file name line edit or its completer there is nothing to test, so the dialog
      // is closed at once.
      if (name == nullptr || name->completer() == nullptr) return dialog.reject();
      QAbstractItemView* list = name->completer()->popup();
      if (!QTest::qWaitForWindowActive(&dialog)) return dialog.reject();
      name->setFocus();
      QTest::keyClicks(name, folder.filePath("map"));
      const bool offered = QTest::qWaitFor([list] { return list->isVisible(); });
      QTest::keyClicks(name, "2.zvk");
      // The list must still be open after the further characters, which is what makes the Enter
      // below go to the list.
      listShown = offered && QTest::qWaitFor([list] { return list->isVisible(); });
      // The window system sends Enter to the list while it is open.
      QTest::keyClick(listShown ? static_cast<QWidget*>(list) : name, Qt::Key_Return);
      // If Enter did not accept the dialog, it is rejected so Execute still returns.
      if (dialog.isVisible()) dialog.reject();
    });
    QString chosen;
    QVERIFY(MakeQtDialogs(&window)->Execute(dialog, chosen));
    QCOMPARE(chosen, folder.filePath("map2.zvk"));
    QVERIFY(listShown);
    QCoreApplication::processEvents();
    // The only visible top-level window afterwards is the main window: neither the dialog nor the
    // completion list stays open.
    QList<QWidget*> visible;
    for (QWidget* shown : QApplication::topLevelWidgets()) {
      if (shown->isVisible()) visible << shown;
    }
    QCOMPARE(visible, QList<QWidget*>{&window});
  }

  void menusAndTheirCaptions() {
    TEditor editor = StartEditor();
    QStringList captions;
    for (QAction* menu : editor->MainMenu1->actions()) {
      captions << menu->text();
      // Each item is indented by two blanks, a separator is written "-", and a shortcut follows a
      // tab, giving lines such as "  &Open\tCtrl+O".
      for (QAction* item : menu->menu()->actions()) {
        captions << "  " + (item->isSeparator() ? QString("-") : item->text()) +
                        (item->shortcut().isEmpty() ? "" : "\t" + item->shortcut().toString());
        // Every menu item starts enabled, before any unit is chosen.
        QVERIFY(item->isEnabled());
      }
    }
    QCOMPARE(captions,
             (QStringList{"&File", "  &New", "  &Open\tCtrl+O", "  &Save\tCtrl+S", "  -",
                          "  &Exit\tCtrl+Q", "&Edit", "  &Undo\tCtrl+Z", "  &Redo\tCtrl+Shift+Z",
                          "  -", "  &Find Unit\tCtrl+F", "&View", "  Show field ids",
                          "  Show game values", "Custom Unit", "  &Create New Unit",
                          "  &Delete Selected Unit", "&Help", "  &About"}));

    const QStringList treeBefore = TreeLines(*editor);
    // New and About show no dialog and leave the tree as it was.
    editor->New1->trigger();
    editor->About1->trigger();
    QCOMPARE(editor.Dialogs->Shown, QStringList());
    QCOMPARE(TreeLines(*editor), treeBefore);

    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.Form.get()));
    editor->Exit1->trigger();  // nothing to save: nothing asks
    QVERIFY(!editor->isVisible());
    QCOMPARE(editor.Dialogs->Shown, QStringList());
  }

  // Ctrl+O, Ctrl+S and Ctrl+Q reach Open, Save and Exit from anywhere in the window.
  void everydayKeys() {
    TEditor editor = StartEditor();
    editor->show();
    QVERIFY(QTest::qWaitForWindowActive(editor.Form.get()));
    SelectUnit(*editor, UnitById(*editor, "hfoo"));
    editor->tvUnits->setFocus();
    // The scripted No answers the question that Ctrl+O asks, so nothing is opened.
    editor.Dialogs->YesNo = {false};
    QTest::keyClick(editor->tvUnits, Qt::Key_O, Qt::ControlModifier);
    // The scripted empty answer cancels the Save dialog that Ctrl+S shows, so nothing is written.
    editor.Dialogs->Files = {std::nullopt};
    QTest::keyClick(editor->tvUnits, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(editor.Dialogs->TakeShown(),
             (QStringList{"YesNo Hey|Opening Unit Data Will Replace Current Data, Continue?",
                          "File Save"}));
    // With nothing modified, Ctrl+Q closes the window without asking.
    QTest::keyClick(editor->tvUnits, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!editor->isVisible());
  }

  void fileDialogSettings() {
    TEditor editor = StartEditor();
    const QStringList filters{"Warcraft 3 Unit Data (*.zvk)"};
    QCOMPARE(editor->Open->acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(editor->Open->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(editor->Open->nameFilters(), filters);
    QCOMPARE(editor->Open->defaultSuffix(), QString("zvk"));
    QCOMPARE(editor->Save->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(editor->Save->nameFilters(), filters);
    QCOMPARE(editor->Save->defaultSuffix(), QString("zvk"));
    // Without DontConfirmOverwrite, saving over an existing file asks first.
    QVERIFY(!editor->Save->testOption(QFileDialog::DontConfirmOverwrite));
  }

  void treeGroupsAndLabelsUnits() {
    TEditor editor = StartEditor();
    // Races are top-level nodes in a fixed order. Each unit is labelled with its name and its id
    // in brackets, under its race.
    QCOMPARE(TreeLines(*editor),
             (QStringList{"Human", "  Footman (hfoo)", "  0 (hnon)", "Orc", "  Grunt (ogru)",
                          "Undead", "  Skeleton (uske)", "Night Elf", "  Archer (earc)", "Neutral",
                          "  Kobold (nkob)", "  Captain (hcap)",
                          "  " + QString::fromUtf8("Sentinelle élue (nelf)")}));
    QVERIFY(!editor->tvUnits->currentIndex().isValid());
    for (int r = 0; r < editor->tvUnits->model()->rowCount(); ++r) {
      const QModelIndex race = TreeNode(*editor, r);
      QVERIFY(!editor->tvUnits->isExpanded(race));
      // Race nodes carry no unit, so choosing one cannot change the unit on display.
      QVERIFY(TFRM_Main::NodeUnit(race) == nullptr);
    }
    QCOMPARE(editor->tvUnits->indentation(), 19);
    QVERIFY(editor->tvUnits->isHeaderHidden());
    QCOMPARE(editor->tvUnits->editTriggers(), QAbstractItemView::NoEditTriggers);
    // NodeOf and NodeUnit lead from a unit to its node and back to the same unit.
    QCOMPARE(TFRM_Main::NodeUnit(editor->NodeOf(UnitById(*editor, "ogru"))),
             UnitById(*editor, "ogru"));
  }

  void markerImages() {
    TEditor editor = StartEditor();
    // Two 16x16 images: image 0 has no opaque pixel, and image 1 has more than 20 clearly red ones
    // (alpha above 128, red above 150, green and blue below 80).
    QCOMPARE(editor->ImageList1.Count(), 2);
    const QImage clear = editor->ImageList1.Image(0).toImage();
    const QImage marker = editor->ImageList1.Image(1).toImage();
    QCOMPARE(clear.size(), QSize(16, 16));
    QCOMPARE(marker.size(), QSize(16, 16));
    int clearOpaque = 0, red = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        clearOpaque += qAlpha(clear.pixel(x, y)) != 0;
        const QColor c = marker.pixelColor(x, y);
        red += c.alpha() > 128 && c.red() > 150 && c.green() < 80 && c.blue() < 80;
      }
    }
    QCOMPARE(clearOpaque, 0);
    QVERIFY(red > 20);
  }

  void gridBeforeTheFirstSelection() {
    TEditor editor = StartEditor();
    // Before any unit is chosen the grid has two rows of empty cells.
    QCOMPARE(editor->GridRowCount(), 2);
    QCOMPARE(GridLines(*editor), (QStringList{"||", "||"}));
    // A stored text with no unit selected goes nowhere: no unit becomes modified.
    editor->StoreEditText(1, 1, "42");
    QVERIFY(editor->SelectedUnit == nullptr);
    for (const auto& unit : *editor->UnitList) QVERIFY(!unit->IsModified());
  }

  void gridAfterAFill() {
    TEditor editor = StartEditor();
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.Form.get()));
    SelectUnit(*editor, UnitById(*editor, "uske"));
    QCOMPARE(editor->SelectedUnit, UnitById(*editor, "uske"));
    // Each row reads caption, value, then the third cell's field id and type. Row 0 is the header.
    QCOMPARE(GridLines(*editor), (QStringList{
                                     "Property|Value|",
                                     "Text - Name|Skeleton|unam string",
                                     "Stats - Hit Points|180|uhpm int",
                                     "Stats - Hit Point Regeneration|0|uhpr float",
                                     "Art - Scale|0.90|usca ufloat",
                                     "Combat - Targets|2|utar attackBits",
                                     "Stats - Gold Cost|0|ugol int",
                                 }));
    QCOMPARE(editor->Cells(0, 0), QString("Property"));
    const QFontMetrics metrics(editor->font());
    int widest = 0;
    // The caption column is the widest catalogue caption in the window's font plus 4 pixels.
    for (const auto& field : editor->Catalogue->Items) {
      widest = std::max(widest, metrics.horizontalAdvance(ToQ(field.Caption)));
    }
    QCOMPARE(editor->ColWidths(0), widest + 4);
    // The value column fills the rest of the viewport.
    QCOMPARE(editor->ColWidths(1), editor->sgUnits->viewport()->width());
  }

  void gridOfAnEmptyCatalogue() {
    TEditor editor = StartEditor(TestDataDir() + "NoFields/");
    TUnit* footman = editor->UnitList->Items(0);
    // Without a catalogue the name is no field, and without a table no unit has a race.
    QCOMPARE(TreeLines(*editor),
             (QStringList{"Human", "Orc", "Undead", "Night Elf", "Neutral", "  0 (hfoo)"}));
    SelectUnit(*editor, footman);
    QCOMPARE(editor->SelectedUnit, footman);
    QCOMPARE(GridLines(*editor), QStringList{"Property|Value|"});
    // With no fields the widest caption is 0, so the column is 0 + 4 = 4 pixels wide.
    QCOMPARE(editor->ColWidths(0), 4);
  }

  void editingStoresEveryKeystroke() {
    TEditor editor = StartEditor();
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.Form.get()));
    TUnit* footman = UnitById(*editor, "hfoo");
    SelectUnit(*editor, footman);
    const int row = FieldRow(*editor, "uhpm");
    editor->sgUnits->setFocus();
    editor->sgUnits->setCurrentIndex(editor->CellIndex(row));
    TValueEditor* cellEditor = CellEditor(*editor, row);
    QVERIFY(cellEditor != nullptr);  // the editor is shown on the current cell at once
    QCOMPARE(cellEditor->Text(), QString("420"));

    cellEditor->selectAll();
    QTest::keyClicks(cellEditor, "5");
    // Every keystroke is stored at once: after "5" the unit holds 5 and its node shows state 1.
    QCOMPARE(footman->GetValue("uhpm"), std::string("5"));
    QCOMPARE(editor->Cells(1, row), QString("5"));
    QCOMPARE(TFRM_Main::StateIndex(editor->NodeOf(footman)), 1);
    QTest::keyClicks(cellEditor, "00");
    QCOMPARE(footman->GetValue("uhpm"), std::string("500"));
    QCOMPARE(editor->CellColour(1, row), TCellColour::Yellow);

    cellEditor->selectAll();
    QTest::keyClicks(cellEditor, "420");
    // Typing the game value 420 back returns both the node's state and the cell's colour to
    // unmodified.
    QCOMPARE(footman->GetValue("uhpm"), std::string("420"));
    QCOMPARE(TFRM_Main::StateIndex(editor->NodeOf(footman)), 0);
    QCOMPARE(editor->CellColour(1, row), TCellColour::Window);
    QVERIFY(editor.Dialogs->Shown.isEmpty());
  }

  void accentedTextsCrossUnchanged() {
    TEditor editor = StartEditor();
    TUnit* sentinel = UnitById(*editor, "nelf");
    SelectUnit(*editor, sentinel);
    QCOMPARE(editor->Cells(1, FieldRow(*editor, "unam")), QString::fromUtf8("Sentinelle élue"));
    Type(*editor, "unam", QString::fromUtf8("Garde forestière"));
    // The accented name reaches the unit and comes back through ToQ unchanged.
    QCOMPARE(ToQ(sentinel->GetValue("unam")), QString::fromUtf8("Garde forestière"));
  }

  void cellColoursAsChosen() {
    struct Case {
      const char* field;
      const char* text;
      TCellColour colour;
    };
    // Colours follow the field's type. "5.5" is Red for the integer hit points; "1,5" is Red with
    // '.' as separator; ".5" is Red but "5." Yellow; "0.250" is Yellow because it differs as text
    // from "0.25". An empty value is Yellow.
    const Case cases[] = {
        {"uhpm", "420", TCellColour::Window},  {"uhpm", "500", TCellColour::Yellow},
        {"uhpm", "abc", TCellColour::Red},     {"uhpm", "5.5", TCellColour::Red},
        {"uhpm", "", TCellColour::Yellow},     {"uhpm", " - ", TCellColour::Yellow},
        {"uhpr", "0.25", TCellColour::Window}, {"uhpr", "0.250", TCellColour::Yellow},
        {"uhpr", "1,5", TCellColour::Red},     {"usca", "-2", TCellColour::Yellow},
        {"utar", "any", TCellColour::Yellow},  {"unam", "", TCellColour::Yellow},
        {"uhpr", ".5", TCellColour::Red},      {"uhpr", "5.", TCellColour::Yellow},
    };
    TEditor editor = StartEditor();
    TUnit* footman = UnitById(*editor, "hfoo");
    TUnit* skeleton = UnitById(*editor, "uske");
    SelectUnit(*editor, skeleton);
    Type(*editor, "ugol", "x");  // a skeleton has no gold cost: dimmed, and no typing goes in
    QCOMPARE(editor->CellColour(1, FieldRow(*editor, "ugol")), TCellColour::Dimmed);
    QCOMPARE(editor->Cells(1, FieldRow(*editor, "ugol")), QString("0"));
    QVERIFY(!skeleton->IsModified());
    QCOMPARE(TFRM_Main::StateIndex(editor->NodeOf(skeleton)), 0);

    SelectUnit(*editor, footman);
    for (const Case& c : cases) {
      const int row = FieldRow(*editor, c.field);
      const QString before = editor->Cells(1, row);
      Type(*editor, c.field, c.text);
      QVERIFY2(editor->CellColour(1, row) == c.colour, (QString(c.field) + " " + c.text).toUtf8());
      // The cell is put back after each case, so every case is judged against the footman's game
      // values.
      Type(*editor, c.field, before);
    }
    // Column 0 and row 0 are always drawn in ButtonFace, whatever the values.
    for (int row = 0; row < editor->GridRowCount(); ++row) {
      QCOMPARE(editor->CellColour(0, row), TCellColour::ButtonFace);
    }
    QCOMPARE(editor->CellColour(1, 0), TCellColour::ButtonFace);
  }

  // After "One or more values are invalid." the highlight returns to the unit on display and
  // the focus goes to its first invalid value; once fixed, the unit clicked before is a choice
  // like any other. Chosen by a click and by the keyboard's way of setting the current node.
  void invalidValueBlocksTheSelectionChange() {
    // The same steps run once with a mouse click on the node and once by setting the current node.
    for (const bool click : {true, false}) {
      TEditor editor = StartEditor();
      editor->show();
      QVERIFY(QTest::qWaitForWindowActive(editor.Form.get()));
      TUnit* footman = UnitById(*editor, "hfoo");
      TUnit* grunt = UnitById(*editor, "ogru");
      SelectUnit(*editor, footman);
      // Opening the grunt's race makes its node visible, so a click can reach it.
      editor->tvUnits->expand(editor->NodeOf(grunt).parent());
      Type(*editor, "usca", "big");
      // The user has just typed into the cell: it is current, and a click elsewhere closes its
      // editor.
      editor->sgUnits->setFocus();
      editor->sgUnits->setCurrentIndex(editor->CellIndex(FieldRow(*editor, "uhpr")));
      // The regeneration row comes before the scale row, so it is the first invalid value and the
      // one that takes the focus.
      Type(*editor, "uhpr", "fast");
      const QStringList grid = GridLines(*editor);
      // Either clicks the centre of the unit's node, or sets it as current through SelectUnit.
      const auto choose = [&](const TUnit* unit) {
        if (!click) return SelectUnit(*editor, unit);
        const QModelIndex node = editor->NodeOf(unit);
        QTest::mouseClick(editor->tvUnits->viewport(), Qt::LeftButton, {},
                          editor->tvUnits->visualRect(node).center());
      };

      choose(grunt);
      QCOMPARE(editor.Dialogs->TakeShown(),
               QStringList{"Message One or more values are invalid.  Please fix it."});
      QCOMPARE(editor->SelectedUnit, footman);
      QCOMPARE(GridLines(*editor), grid);
      // QTRY lets the highlight's return to the footman arrive after the message has been shown.
      QTRY_COMPARE(editor->tvUnits->currentIndex(), editor->NodeOf(footman));
      QCOMPARE(editor->tvUnits->selectionModel()->selectedIndexes(),
               QModelIndexList{editor->NodeOf(footman)});
      QCOMPARE(editor->sgUnits->currentIndex(), editor->CellIndex(FieldRow(*editor, "uhpr")));
      TValueEditor* cellEditor = CellEditor(*editor, FieldRow(*editor, "uhpr"));
      QVERIFY(cellEditor != nullptr);
      QTRY_COMPARE(QApplication::focusWidget(), cellEditor);
      QVERIFY(editor.Dialogs->Shown.isEmpty());  // the return raised no second message

      // An empty value is accepted, as cellColoursAsChosen shows, and "1.5" is a valid scale, so
      // nothing is left invalid.
      Type(*editor, "uhpr", "");
      Type(*editor, "usca", "1.5");
      choose(grunt);
      QCOMPARE(editor->SelectedUnit, grunt);
      QCOMPARE(editor->Cells(1, FieldRow(*editor, "unam")), QString("Grunt"));
      QVERIFY(editor.Dialogs->Shown.isEmpty());
    }
  }

  void raceNodeSelectionChangesNothing() {
    TEditor editor = StartEditor();
    TUnit* footman = UnitById(*editor, "hfoo");
    SelectUnit(*editor, footman);
    const QStringList grid = GridLines(*editor);
    // Making a race node current keeps the footman on display and SelectedNode on its node.
    editor->tvUnits->setCurrentIndex(TreeNode(*editor, 1));
    QCOMPARE(editor->SelectedUnit, footman);
    QCOMPARE(QModelIndex(editor->SelectedNode), editor->NodeOf(footman));
    QCOMPARE(GridLines(*editor), grid);
    QVERIFY(editor.Dialogs->Shown.isEmpty());
  }

  void resizeRefillsTheGrid() {
    TEditor editor = StartEditor();
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.Form.get()));
    editor->resize(700, 500);
    // With no unit chosen, the resize leaves the grid at its two empty rows.
    QCOMPARE(editor->GridRowCount(), 2);  // nothing selected: nothing to fill

    SelectUnit(*editor, UnitById(*editor, "uske"));
    Type(*editor, "uhpm", "77");
    editor->resize(800, 560);
    QCOMPARE(editor->Cells(1, FieldRow(*editor, "uhpm")), QString("77"));
    // QTRY waits for the layout to give the value column the new viewport width.
    QTRY_COMPARE(editor->ColWidths(1), editor->sgUnits->viewport()->width());

    // Narrower than the caption column: the values stay reachable.
    editor->Splitter1->setSizes({600, 100});
    editor->resize(801, 560);
    QVERIFY(editor->ColWidths(1) > 0);
  }

  void editAfterARebuildMarksTheUnitsNewNode() {
    TEditor editor = StartEditor();
    TUnit* footman = UnitById(*editor, "hfoo");
    SelectUnit(*editor, footman);
    // FillUnitTree builds new nodes, and NodeOf finds the footman's new one, on which the current
    // index and the edit's marker must land.
    editor->FillUnitTree();
    // The tree and the grid agree: the unit on display is highlighted in the new tree.
    QCOMPARE(editor->tvUnits->currentIndex(), editor->NodeOf(footman));
    Type(*editor, "uhpm", "1");
    QCOMPARE(TFRM_Main::StateIndex(editor->NodeOf(footman)), 1);
    Type(*editor, "uhpm", "420");
    QCOMPARE(TFRM_Main::StateIndex(editor->NodeOf(footman)), 0);
  }
};

// QTEST_MAIN creates the application and runs every slot. The moc include supplies the Q_OBJECT
// code for a class declared in a .cpp file.
QTEST_MAIN(TestMainWindow)
#include "MainWindowTest.moc"
