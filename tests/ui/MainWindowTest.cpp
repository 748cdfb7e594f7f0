// The editor's windows on a small data folder: start-up, tree, grid, editing and drawing.
#include <QAction>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>

#include "Conversions.h"
#include "Errors.h"
#include "LoadForm.h"
#include "StartUp.h"
#include "TestSupport.h"

namespace {

struct TReport {
  QString text;
  int position;
  int maximum;
  bool operator==(const TReport&) const = default;
};

// Records what the loading window shows each time it is painted.
class TPaintRecorder : public QObject {
 public:
  QList<TReport> Painted;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched == FRM_Load) {
      const TReport shown{FRM_Load->Label2->text(), FRM_Load->Position(), FRM_Load->Maximum()};
      if (Painted.isEmpty() || !(Painted.back() == shown)) Painted.append(shown);
    }
    return false;
  }
};

QString Path(const QString& name) {
  return ToQ(TestDataDir()) + name;
}

}  // namespace

class TestMainWindow : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { kestrin::SetDecimalSeparator('.'); }
  void cleanupTestCase() { ReleaseLoadForm(); }

  void loadingWindowShowsEveryReportInOrder() {
    TFRM_Load& load = CreateLoadForm();
    load.RepaintInterval = 0;
    TPaintRecorder recorder;
    load.installEventFilter(&recorder);
    TEditor editor = StartEditor();
    load.removeEventFilter(&recorder);
    load.RepaintInterval = 15;

    QList<TReport> expected{{"Initilizing Variables...", 0, 0}, {"Loading UnitMetaData.txt", 0, 0}};
    // The first line's position 1 meets the maximum 0 of the report before: the bar shows 0.
    expected.append({"Loading " + Path("Meta.txt"), 0, 7});
    for (int line = 2; line < 7; ++line) expected.append({"Loading " + Path("Meta.txt"), line, 7});
    expected.append({"Loading " + Path("Units.ini"), 0, 0});
    for (int section = 0; section < 8; ++section) {
      expected.append({"Loading " + Path("Units.ini"), section, 8});
    }
    QStringList painted, wanted;
    for (const auto& r : recorder.Painted)
      painted << QString("%1 %2/%3").arg(r.text).arg(r.position).arg(r.maximum);
    for (const auto& r : expected)
      wanted << QString("%1 %2/%3").arg(r.text).arg(r.position).arg(r.maximum);
    // The first paint may still show the window's initial text.
    if (!painted.isEmpty() && painted.front().startsWith("CURRENT OPERATION"))
      painted.removeFirst();
    QCOMPARE(painted, wanted);
    QVERIFY(!load.isVisible());
  }

  void loadingWindowLayout() {
    TFRM_Load& load = CreateLoadForm();
    QCOMPARE(load.windowTitle(), QString("Loading"));
    QCOMPARE(load.size(), QSize(527, 172));
    QVERIFY(!(load.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                                    Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint)));
    QCOMPARE(load.Label1->text(), QString("Loading Data, Please Wait."));
    QCOMPARE(load.Label1->pos(), QPoint(104, 24));
    QCOMPARE(load.Label1->height(), 32);
    QCOMPARE(load.Label1->width(), std::max(326, load.Label1->sizeHint().width()));
    QCOMPARE(load.Label1->font().pixelSize(), 27);
    QCOMPARE(load.Label2->pos(), QPoint(104, 72));
    QCOMPARE(load.ProgressBar1->geometry(), QRect(80, 104, 369, 16));
    load.SetProgress("a rather longer text than before", 1, 2);
    QCOMPARE(load.Label2->width(), load.Label2->sizeHint().width());
  }

  // The position arrives before the maximum, so it is held to the range of the report before.
  void loadingBarClampsToThePreviousRange() {
    struct Case {
      int position, maximum, shownPosition;
    };
    const Case steps[] = {
        {0, 0, 0},  {5, 10, 0},  {7, 10, 7}, {15, 20, 10}, {15, 20, 15},
        {30, 5, 5}, {-3, 10, 0}, {4, 0, 0},  {2, 3, 0},    {3, 3, 3},
    };
    TFRM_Load& load = CreateLoadForm();
    load.SetProgress("", 0, 100);
    for (const Case& step : steps) {
      load.SetProgress("step", step.position, step.maximum);
      QCOMPARE(load.Position(), step.shownPosition);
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
    QCOMPARE(FRM_Main, editor.Form.get());
    QCOMPARE(editor->font().family(), QString("MS Sans Serif"));
    QCOMPARE(editor->font().pixelSize(), 11);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.Form.get()));
    QCOMPARE(editor->tvUnits->width(), 177);
    QCOMPARE(editor->Splitter1->handleWidth(), 3);
    QCOMPARE(editor->sgUnits->geometry().left(), 177 + 3);
    QCOMPARE(editor->sgUnits->geometry().right(), editor->width() - 1);
    QVERIFY(editor->SelectedUnit == nullptr);
    QVERIFY(editor.Dialogs->Shown.isEmpty());
  }

  void failedStartShowsTheMessageAndFails() {
    TScriptedDialogs errors;
    const std::string emptyDir = TestDataDir() + "no such folder/";
    QCOMPARE(RunKestrin(*qApp, errors, emptyDir), 1);
    QCOMPARE(errors.Shown, QStringList{"Error Cannot open file " + ToQ(emptyDir)});
    QVERIFY(FRM_Main == nullptr);
    // The loading window stays where it was; the program is ending anyway.
    QVERIFY(FRM_Load->isVisible());
    FRM_Load->hide();
  }

  void menusAndTheirCaptions() {
    TEditor editor = StartEditor();
    QStringList captions;
    for (QAction* menu : editor->MainMenu1->actions()) {
      captions << menu->text();
      for (QAction* item : menu->menu()->actions()) {
        captions << "  " + (item->isSeparator() ? QString("-") : item->text());
        QVERIFY(item->shortcut().isEmpty());
        QVERIFY(item->isEnabled());
      }
    }
    QCOMPARE(captions,
             (QStringList{"&File", "  &New", "  &Open", "  &Save", "  -", "  &Exit", "Custom Unit",
                          "  &Create New Unit", "  &Delete Selected Unit", "&Help", "  &About"}));

    const QStringList treeBefore = TreeLines(*editor);
    editor->New1->trigger();
    editor->About1->trigger();
    QCOMPARE(editor.Dialogs->Shown, QStringList());
    QCOMPARE(TreeLines(*editor), treeBefore);

    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.Form.get()));
    Type(*editor, "uhpm", "1");  // nothing asks about unsaved work
    editor->Exit1->trigger();
    QVERIFY(!editor->isVisible());
    QCOMPARE(editor.Dialogs->Shown, QStringList());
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
    QVERIFY(!editor->Save->testOption(QFileDialog::DontConfirmOverwrite));
  }

  void treeGroupsAndLabelsUnits() {
    TEditor editor = StartEditor();
    QCOMPARE(TreeLines(*editor),
             (QStringList{"Human", "  Footman (hfoo)", "  0 (hnon)", "Orc", "  Grunt (ogru)",
                          "Undead", "  Skeleton (uske)", "Night Elf", "  Archer (earc)", "Neutral",
                          "  Kobold (nkob)", "  Captain (hcap)",
                          "  " + QString::fromUtf8("Sentinelle élue (nelf)")}));
    QVERIFY(editor->tvUnits->currentItem() == nullptr);
    for (int r = 0; r < editor->tvUnits->topLevelItemCount(); ++r) {
      QTreeWidgetItem* race = editor->tvUnits->topLevelItem(r);
      QVERIFY(!race->isExpanded());
      QVERIFY(TFRM_Main::NodeUnit(race) == nullptr);
    }
    QCOMPARE(editor->tvUnits->indentation(), 19);
    QVERIFY(editor->tvUnits->isHeaderHidden());
    QCOMPARE(editor->tvUnits->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(TFRM_Main::NodeUnit(editor->NodeOf(UnitById(*editor, "ogru"))),
             UnitById(*editor, "ogru"));
  }

  void markerImages() {
    TEditor editor = StartEditor();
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
    QCOMPARE(editor->GridRowCount(), 2);
    QCOMPARE(editor->sgUnits->columnCount(), 2);
    QCOMPARE(GridLines(*editor), (QStringList{"||", "||"}));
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
    for (const auto& field : editor->Catalogue->Items) {
      widest = std::max(widest, metrics.horizontalAdvance(ToQ(field.Caption)));
    }
    QCOMPARE(editor->ColWidths(0), widest + 4);
    QCOMPARE(editor->ColWidths(1), editor->sgUnits->width() - editor->ColWidths(0));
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
    editor->sgUnits->setCurrentCell(row - 1, 1);
    auto* cellEditor = qobject_cast<QLineEdit*>(
        editor->sgUnits->indexWidget(editor->sgUnits->model()->index(row - 1, 1)));
    QVERIFY(cellEditor != nullptr);  // the editor is shown on the current cell at once
    QCOMPARE(cellEditor->text(), QString("420"));

    cellEditor->selectAll();
    QTest::keyClicks(cellEditor, "5");
    QCOMPARE(footman->GetValue("uhpm"), std::string("5"));
    QCOMPARE(editor->Cells(1, row), QString("5"));
    QCOMPARE(TFRM_Main::StateIndex(editor->NodeOf(footman)), 1);
    QTest::keyClicks(cellEditor, "00");
    QCOMPARE(footman->GetValue("uhpm"), std::string("500"));
    QCOMPARE(editor->CellColour(1, row), TCellColour::Yellow);

    cellEditor->selectAll();
    QTest::keyClicks(cellEditor, "420");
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
    QCOMPARE(ToQ(sentinel->GetValue("unam")), QString::fromUtf8("Garde forestière"));
  }

  void cellColoursAsChosen() {
    struct Case {
      const char* field;
      const char* text;
      TCellColour colour;
    };
    const Case cases[] = {
        {"uhpm", "420", TCellColour::Window},  {"uhpm", "500", TCellColour::Yellow},
        {"uhpm", "abc", TCellColour::Red},     {"uhpm", "5.5", TCellColour::Red},
        {"uhpm", "", TCellColour::Yellow},     {"uhpm", " - ", TCellColour::Yellow},
        {"uhpr", "0.25", TCellColour::Window}, {"uhpr", "0.250", TCellColour::Yellow},
        {"uhpr", "1,5", TCellColour::Red},     {"usca", "-2", TCellColour::Yellow},
        {"utar", "any", TCellColour::Yellow},  {"unam", "", TCellColour::Yellow},
    };
    TEditor editor = StartEditor();
    TUnit* footman = UnitById(*editor, "hfoo");
    TUnit* skeleton = UnitById(*editor, "uske");
    SelectUnit(*editor, skeleton);
    Type(*editor, "ugol", "x");
    QCOMPARE(editor->CellColour(1, FieldRow(*editor, "ugol")), TCellColour::Red);
    Type(*editor, "ugol", "12");
    QCOMPARE(editor->CellColour(1, FieldRow(*editor, "ugol")), TCellColour::Window);
    QVERIFY(!skeleton->IsModified());
    QCOMPARE(TFRM_Main::StateIndex(editor->NodeOf(skeleton)), 0);

    SelectUnit(*editor, footman);
    for (const Case& c : cases) {
      const int row = FieldRow(*editor, c.field);
      const QString before = editor->Cells(1, row);
      Type(*editor, c.field, c.text);
      QVERIFY2(editor->CellColour(1, row) == c.colour, (QString(c.field) + " " + c.text).toUtf8());
      Type(*editor, c.field, before);
    }
    for (int row = 0; row < editor->GridRowCount(); ++row) {
      QCOMPARE(editor->CellColour(0, row), TCellColour::ButtonFace);
    }
    QCOMPARE(editor->CellColour(1, 0), TCellColour::ButtonFace);
  }

  void invalidValueBlocksTheSelectionChange() {
    TEditor editor = StartEditor();
    TUnit* footman = UnitById(*editor, "hfoo");
    TUnit* grunt = UnitById(*editor, "ogru");
    SelectUnit(*editor, footman);
    Type(*editor, "uhpr", "fast");
    const QStringList grid = GridLines(*editor);

    SelectUnit(*editor, grunt);
    QCOMPARE(editor.Dialogs->TakeShown(),
             QStringList{"Message One or more values are invalid.  Please fix it."});
    QCOMPARE(editor->SelectedUnit, footman);
    QCOMPARE(GridLines(*editor), grid);
    QCOMPARE(editor->tvUnits->currentItem(), editor->NodeOf(grunt));

    // Choosing the highlighted node again raises nothing; after the fix another node is needed.
    Type(*editor, "uhpr", "");
    SelectUnit(*editor, grunt);
    QCOMPARE(editor->SelectedUnit, footman);
    SelectUnit(*editor, UnitById(*editor, "uske"));
    QCOMPARE(editor->SelectedUnit, UnitById(*editor, "uske"));
    QVERIFY(editor.Dialogs->Shown.isEmpty());
  }

  void raceNodeSelectionChangesNothing() {
    TEditor editor = StartEditor();
    TUnit* footman = UnitById(*editor, "hfoo");
    SelectUnit(*editor, footman);
    const QStringList grid = GridLines(*editor);
    editor->tvUnits->setCurrentItem(editor->tvUnits->topLevelItem(1));
    QCOMPARE(editor->SelectedUnit, footman);
    QCOMPARE(editor->SelectedNode, editor->NodeOf(footman));
    QCOMPARE(GridLines(*editor), grid);
    QVERIFY(editor.Dialogs->Shown.isEmpty());
  }

  void resizeRefillsTheGrid() {
    TEditor editor = StartEditor();
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.Form.get()));
    editor->resize(700, 500);
    QCOMPARE(editor->GridRowCount(), 2);  // nothing selected: nothing to fill

    SelectUnit(*editor, UnitById(*editor, "uske"));
    Type(*editor, "ugol", "77");  // a skeleton has no gold cost: the cell alone holds the text
    editor->resize(800, 560);
    QCOMPARE(editor->Cells(1, FieldRow(*editor, "ugol")), QString("0"));
    QCOMPARE(editor->ColWidths(1), editor->sgUnits->width() - editor->ColWidths(0));

    // Narrower than the caption column: the values stay reachable.
    editor->Splitter1->setSizes({600, 100});
    editor->resize(801, 560);
    QVERIFY(editor->ColWidths(1) > 0);
  }

  void editAfterARebuildMarksTheUnitsNewNode() {
    TEditor editor = StartEditor();
    TUnit* footman = UnitById(*editor, "hfoo");
    SelectUnit(*editor, footman);
    editor->FillUnitTree();
    QVERIFY(editor->tvUnits->currentItem() == nullptr);
    Type(*editor, "uhpm", "1");
    QCOMPARE(TFRM_Main::StateIndex(editor->NodeOf(footman)), 1);
    Type(*editor, "uhpm", "420");
    QCOMPARE(TFRM_Main::StateIndex(editor->NodeOf(footman)), 0);
  }
};

QTEST_MAIN(TestMainWindow)
#include "MainWindowTest.moc"
