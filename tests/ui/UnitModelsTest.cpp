// The item models of the tree and the grid, their filters and the undoable commands, without the
// main window. Every model is watched by Qt's model tester while it changes.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>
#include <memory>

#include "Texts.h"
#include "UnitCommands.h"
#include "UnitGridModel.h"
#include "UnitTreeModel.h"

namespace {

std::unique_ptr<TUnit> MakeUnit(const char* baseId, const char* customId, const char* race,
                                std::initializer_list<std::pair<const char*, const char*>> values) {
  auto unit = std::make_unique<TUnit>();
  unit->BaseId = baseId;
  unit->CustomId = customId;
  unit->IsCustom = customId[0] != '\0';
  unit->Race = race;
  for (const auto& [field, value] : values) unit->AddProperty(field, value);
  return unit;
}

// Units of every race node, a race written in another case, and custom units after the standard
// ones.
void FillUnits(TUnitList& units) {
  units.Add(MakeUnit("hfoo", "", "human", {{"unam", "Footman"}, {"uhpm", "420"}}));
  units.Add(MakeUnit("ogru", "", "orc", {{"unam", "Grunt"}, {"uhpm", "700"}}));
  units.Add(MakeUnit("hkni", "", "human", {{"unam", "Knight"}, {"uhpm", "835"}}));
  units.Add(MakeUnit("earc", "", "nightelf", {{"unam", "Archer"}, {"uhpm", "245"}}));
  units.Add(MakeUnit("nogr", "", "Human", {{"unam", "Ogre"}, {"uhpm", "900"}}));
  units.Add(MakeUnit("hfoo", "h000", "human", {{"unam", "Footman"}, {"uhpm", "420"}}));
  units.Items(5)->SetValue("unam", "Captain");
}

TMetaData Catalogue() {
  TMetaData catalogue;
  catalogue.Items = {
      {"unam", "Name", "string", "Text - Name"},
      {"uhpm", "HP", "int", "Stats - Hit Points"},
      {"umvs", "spd", "float", "Movement - Speed"},
  };
  return catalogue;
}

// The model's tree, one line per node as the user reads it: races, then units indented, "*"
// after a unit with the marker.
QStringList Lines(const QAbstractItemModel& model) {
  QStringList lines;
  for (int r = 0; r < model.rowCount(); ++r) {
    const QModelIndex race = model.index(r, 0);
    lines.append(race.data().toString());
    for (int c = 0; c < model.rowCount(race); ++c) {
      const QModelIndex node = model.index(c, 0, race);
      lines.append("  " + node.data().toString() +
                   (TUnitTreeModel::StateIndexOf(node) == 1 ? " *" : ""));
    }
  }
  return lines;
}

// The grid as rows "caption|value|game value", with the colour of the value cell.
QStringList Rows(const QAbstractItemModel& model) {
  static const char* colours[] = {"button face", "red", "yellow", "window", "dimmed"};
  QStringList rows;
  for (int r = 0; r < model.rowCount(); ++r) {
    QString row = model.headerData(r, Qt::Vertical).toString();
    for (int c = 0; c < model.columnCount(); ++c) row += "|" + model.index(r, c).data().toString();
    rows.append(row + " " + colours[model.index(r, 0).data(TUnitGridModel::kColourRole).toInt()]);
  }
  return rows;
}

// Records what the commands tell the window.
class TRecordingTarget : public TCommandTarget {
 public:
  QStringList Told;
  void ValuesChanged(TUnit& unit, const std::string& fieldId) override {
    Told.append(ToQ("values " + unit.OwnId() + " " + (fieldId.empty() ? "all" : fieldId)));
  }
  void UnitListChanged(TUnit& unit, bool entered) override {
    Told.append(ToQ((entered ? "entered " : "left ") + unit.OwnId()));
  }
  QStringList Take() {
    QStringList told;
    told.swap(Told);
    return told;
  }
};

QString Values(const TUnitList& units) {
  QStringList lines;
  for (const auto& unit : units) {
    QString line = ToQ(unit->OwnId()) + ":";
    for (const auto& property : unit->Properties) line += " " + ToQ(property.Value);
    lines.append(line + (unit->IsModified() ? " *" : ""));
  }
  return lines.join(", ");
}

}  // namespace

class TestUnitModels : public QObject {
  Q_OBJECT

 private slots:
  void treeListsRacesAndUnitsInListOrder() {
    TImageList images;
    TUnitTreeModel model(images);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(Lines(model), (QStringList{"Human", "Orc", "Undead", "Night Elf", "Neutral"}));

    TUnitList units;
    FillUnits(units);
    model.Reset(&units);
    QCOMPARE(Lines(model),
             (QStringList{"Human", "  Footman (hfoo)", "  Knight (hkni)", "  Captain (h000) *",
                          "Orc", "  Grunt (ogru)", "Undead", "Night Elf", "  Archer (earc)",
                          "Neutral", "  Ogre (nogr)"}));
    for (const auto& unit : units) {
      const QModelIndex node = model.IndexOf(unit.get());
      QVERIFY(node.isValid());
      QCOMPARE(TUnitTreeModel::UnitOf(node), unit.get());
    }
    QCOMPARE(TUnitTreeModel::UnitOf(model.RaceIndex(TRaceNode::Orc)), nullptr);
    QCOMPARE(model.RaceIndex(TRaceNode::Orc).data().toString(), QString("Orc"));
    QVERIFY(!model.hasChildren(model.RaceIndex(TRaceNode::Undead)));

    // A unit that left the list is no longer in the tree after the next reset.
    TUnit* captain = units.Items(5);
    auto taken = units.Extract(5);
    model.Reset(&units);
    QVERIFY(!model.IndexOf(captain).isValid());
    QCOMPARE(model.rowCount(model.RaceIndex(TRaceNode::Human)), 2);
  }

  // The label and the marker are read from the unit, so a rename and an edit show as soon as the
  // model tells the views.
  void labelAndMarkerFollowTheUnit() {
    TImageList images;
    TUnitTreeModel model(images);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    TUnitList units;
    FillUnits(units);
    model.Reset(&units);
    TUnit* grunt = units.Items(1);
    const QModelIndex node = model.IndexOf(grunt);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    grunt->SetValue("unam", "Raider");
    model.UnitChanged(grunt);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>(), node);
    QCOMPARE(node.data().toString(), QString("Raider (ogru)"));
    QCOMPARE(TUnitTreeModel::StateIndexOf(node), 1);
    QCOMPARE(node.data(Qt::DecorationRole).value<QIcon>().cacheKey(), images.Icon(1).cacheKey());

    grunt->SetValue("unam", "Grunt");
    model.UnitChanged(grunt);
    QCOMPARE(TUnitTreeModel::StateIndexOf(node), 0);
    QCOMPARE(node.data(Qt::DecorationRole).value<QIcon>().cacheKey(), images.Icon(0).cacheKey());
  }

  void treeFilter_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("count");
    const QStringList all{
        "Human",          "  Footman (hfoo)", "  Knight (hkni)", "  Captain (h000) *", "Orc",
        "  Grunt (ogru)", "Undead",           "Night Elf",       "  Archer (earc)",    "Neutral",
        "  Ogre (nogr)"};
    QTest::newRow("empty") << "" << all << 6;
    QTest::newRow("by name") << "knight" << QStringList{"Human", "  Knight (hkni)"} << 1;
    QTest::newRow("by id") << "EARC" << QStringList{"Night Elf", "  Archer (earc)"} << 1;
    QTest::newRow("by custom id") << "h000" << QStringList{"Human", "  Captain (h000) *"} << 1;
    QTest::newRow("custom by its base")
        << "hfoo" << QStringList{"Human", "  Footman (hfoo)", "  Captain (h000) *"} << 2;
    QTest::newRow("across races") << "R" << QStringList{"Orc",       "  Grunt (ogru)",
                                                        "Night Elf", "  Archer (earc)",
                                                        "Neutral",   "  Ogre (nogr)"}
                                  << 3;
    QTest::newRow("nothing") << "zzz" << QStringList{} << 0;
  }

  void treeFilter() {
    QFETCH(QString, filter);
    QFETCH(QStringList, lines);
    QFETCH(int, count);
    TImageList images;
    TUnitTreeModel model(images);
    TUnitFilterModel filtered;
    filtered.setSourceModel(&model);
    QAbstractItemModelTester tester(&filtered,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    TUnitList units;
    FillUnits(units);
    model.Reset(&units);
    filtered.SetFilterText(FromQ(filter));
    QCOMPARE(Lines(filtered), lines);
    QCOMPARE(filtered.MatchCount(), count);
    // Clearing the filter gives the whole tree back.
    filtered.SetFilterText("");
    QCOMPARE(Lines(filtered), Lines(model));
  }

  // The filter keeps what it searches from one keystroke to the next: a rename and a rebuild must
  // make it read the units again.
  void treeFilterFollowsRenamesAndRebuilds() {
    TImageList images;
    TUnitTreeModel model(images);
    TUnitFilterModel filtered;
    filtered.setSourceModel(&model);
    QAbstractItemModelTester tester(&filtered,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    TUnitList units;
    FillUnits(units);
    model.Reset(&units);
    filtered.SetFilterText("grunt");
    QCOMPARE(Lines(filtered), (QStringList{"Orc", "  Grunt (ogru)"}));

    // Renamed while the filter is on: the node stays, with its new label, until the filter
    // changes.
    units.Items(1)->SetValue("unam", "Raider");
    model.UnitChanged(units.Items(1));
    QCOMPARE(Lines(filtered), (QStringList{"Orc", "  Raider (ogru) *"}));
    filtered.SetFilterText("raid");
    QCOMPARE(Lines(filtered), (QStringList{"Orc", "  Raider (ogru) *"}));
    filtered.SetFilterText("grunt");
    QCOMPARE(Lines(filtered), QStringList{});

    units.Add(MakeUnit("ogru", "o000", "orc", {{"unam", "Grunt"}}));
    model.Reset(&units);
    QCOMPARE(Lines(filtered), (QStringList{"Orc", "  Grunt (o000)"}));
  }

  void gridRowsColoursAndGameValues() {
    TUnitGridModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // A new grid: one row without a field, and no headers yet.
    QCOMPARE(Rows(model), QStringList{"| window"});
    QVERIFY(model.Descriptor(0) == nullptr);
    QCOMPARE(model.HeaderText(0), QString());

    const TMetaData catalogue = Catalogue();
    auto unit = MakeUnit("hfoo", "", "human", {{"unam", "Footman"}, {"uhpm", "420"}});
    unit->SetValue("uhpm", "500");
    model.Fill(catalogue, unit.get());
    QCOMPARE(Rows(model),
             (QStringList{"Text - Name|Footman window", "Stats - Hit Points|500 yellow",
                          "Movement - Speed|0 dimmed"}));
    QCOMPARE(model.HeaderText(0), QString("Property"));
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("Value"));
    QVERIFY(model.index(0, 0).flags().testFlag(Qt::ItemIsEditable));
    // A field that the unit lacks takes no edit.
    QVERIFY(!model.index(2, 0).flags().testFlag(Qt::ItemIsEditable));

    // The tooltip of a yellow cell, and only of a yellow one, names the game value.
    QCOMPARE(model.index(1, 0).data(Qt::ToolTipRole).toString(), QString("Game Value: 420"));
    QVERIFY(model.index(0, 0).data(Qt::ToolTipRole).isNull());
    QCOMPARE(model.index(2, 0).data(Qt::ToolTipRole).toString(), QString(kNoSuchFieldTip));

    // Typing: the cell keeps the text; invalid text is red even where the unit is modified.
    model.SetText(0, "Guard");
    model.SetText(1, "5x");
    QCOMPARE(Rows(model), (QStringList{"Text - Name|Guard window", "Stats - Hit Points|5x red",
                                       "Movement - Speed|0 dimmed"}));

    model.SetShowGameValue(true);
    model.SetShowFieldIds(true);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QString("Game Value"));
    QVERIFY(!model.index(1, 1).flags().testFlag(Qt::ItemIsEditable));
    QCOMPARE(Rows(model), (QStringList{"Text - Name (unam)|Guard|Footman window",
                                       "Stats - Hit Points (uhpm)|5x|420 red",
                                       "Movement - Speed (umvs)|0|0 dimmed"}));

    // After an undo or a reset behind the grid, the cells read the unit again.
    unit->Reset();
    model.Reload();
    QCOMPARE(Rows(model), (QStringList{"Text - Name (unam)|Footman|Footman window",
                                       "Stats - Hit Points (uhpm)|420|420 window",
                                       "Movement - Speed (umvs)|0|0 dimmed"}));

    model.SetShowGameValue(false);
    model.SetShowFieldIds(false);
    unit->SetValue("unam", "Guard");
    model.SetText(1, "777");
    model.Reload("unam");
    QCOMPARE(Rows(model), (QStringList{"Text - Name|Guard yellow", "Stats - Hit Points|777 window",
                                       "Movement - Speed|0 dimmed"}));

    // A fill of the same fields keeps the rows (and with them the view's place and editor);
    // without a unit the values are empty and nothing is yellow or dimmed.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.Fill(catalogue, nullptr);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(Rows(model), (QStringList{"Text - Name| window", "Stats - Hit Points| window",
                                       "Movement - Speed| window"}));
    model.Clear();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.HeaderText(2), QString("Game Value"));
  }

  void gridFilter_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("empty") << ""
                           << QStringList{"Text - Name", "Stats - Hit Points", "Movement - Speed"};
    QTest::newRow("caption") << "SPEED" << QStringList{"Movement - Speed"};
    QTest::newRow("field id") << "uhp" << QStringList{"Stats - Hit Points"};
    QTest::newRow("caption or id")
        << "n" << QStringList{"Text - Name", "Stats - Hit Points", "Movement - Speed"};
    QTest::newRow("none") << "unam " << QStringList{};
  }

  void gridFilter() {
    QFETCH(QString, filter);
    QFETCH(QStringList, captions);
    TUnitGridModel model;
    TFieldFilterModel filtered;
    filtered.setSourceModel(&model);
    QAbstractItemModelTester tester(&filtered,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    const TMetaData catalogue = Catalogue();
    auto unit = MakeUnit("hfoo", "", "human", {{"unam", "Footman"}, {"uhpm", "420"}});
    model.Fill(catalogue, unit.get());
    filtered.SetFilterText(FromQ(filter));
    QStringList shown;
    for (int r = 0; r < filtered.rowCount(); ++r)
      shown.append(filtered.headerData(r, Qt::Vertical).toString());
    QCOMPARE(shown, captions);
  }

  // Each command does, undoes and redoes its change on the model and tells the window each time.
  void commandsUndoAndRedoThroughTheStack() {
    TUnitList units;
    FillUnits(units);
    TRecordingTarget target;
    QUndoStack stack;
    TUnit* footman = units.Items(0);
    TUnit* captain = units.Items(5);
    const QString start = Values(units);

    footman->SetValue("uhpm", "500");  // as the grid does while the user types
    stack.push(new TEditValueCommand(target, *footman, "uhpm", "420", "500"));
    auto created = CreateCustomUnit(*captain, "h001", "Sergeant");
    TUnit* sergeant = created.get();
    stack.push(new TCreateUnitCommand(target, units, std::move(created)));
    stack.push(new TResetFieldCommand(target, *footman, "uhpm"));
    stack.push(new TResetUnitCommand(target, *captain));
    stack.push(new TDeleteUnitCommand(target, units, *units.Items(1)));
    QCOMPARE(target.Take(), (QStringList{"values hfoo uhpm", "entered h001", "values hfoo uhpm",
                                         "values h000 all", "left ogru"}));
    const QString end = Values(units);
    QCOMPARE(end, QString("hfoo: Footman 420, hkni: Knight 835, earc: Archer 245, nogr: Ogre 900, "
                          "h000: Footman 420, h001: Sergeant 420 *"));

    const QString afterCreate =
        "hfoo: Footman 500 *, ogru: Grunt 700, hkni: Knight 835, "
        "earc: Archer 245, nogr: Ogre 900, h000: Captain 420 *, "
        "h001: Sergeant 420 *";
    stack.undo();
    stack.undo();
    stack.undo();
    QCOMPARE(Values(units), QString(afterCreate));
    QCOMPARE(target.Take(), (QStringList{"entered ogru", "values h000 all", "values hfoo uhpm"}));
    stack.undo();
    QCOMPARE(target.Take(), QStringList{"left h001"});
    QCOMPARE(units.IndexOf(sergeant), -1);
    stack.undo();
    QCOMPARE(Values(units), start);
    QCOMPARE(target.Take(), QStringList{"values hfoo uhpm"});
    QVERIFY(!stack.canUndo());

    while (stack.canRedo()) stack.redo();
    QCOMPARE(Values(units), end);
    QCOMPARE(target.Take(), (QStringList{"values hfoo uhpm", "entered h001", "values hfoo uhpm",
                                         "values h000 all", "left ogru"}));
  }

  // The stack's clean state is what the window shows as unsaved changes.
  void cleanStateFollowsUndoAndRedo() {
    TUnitList units;
    FillUnits(units);
    TRecordingTarget target;
    QUndoStack stack;
    QVERIFY(stack.isClean());
    stack.push(new TResetUnitCommand(target, *units.Items(5)));
    QVERIFY(!stack.isClean());
    stack.setClean();  // a save
    stack.undo();
    QVERIFY(!stack.isClean());
    stack.redo();
    QVERIFY(stack.isClean());
    stack.clear();  // an Open
    QVERIFY(stack.isClean());
    QVERIFY(!stack.canUndo());
  }
};

QTEST_MAIN(TestUnitModels)
#include "UnitModelsTest.moc"
