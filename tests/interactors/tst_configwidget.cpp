/*
 * Checks a Qt settings panel from outside: its generated form, its meta-object, how its lists are
 * filled from a graph, and which signals user input sends out. Qt Test gives each test function,
 * and each data row of it, a fresh panel through init() and cleanup(), so no state passes from one
 * case to the next. The helpers before the class build graphs, flatten lists and layouts into
 * strings, and record translation lookups, so that whole structures can be compared at once. Most
 * behaviour tests follow one order: prepare the panel, attach a signal spy, act, then count the
 * emissions.
 */
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMetaMethod>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTranslator>
#include <QWindow>
#include <QtTest>

#include <memory>

#include <ormel/DoubleProperty.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>

#include "NodesAndEdgesAnimatorConfigWidget.h"
#include "TestSupport.h"

namespace {

// Used in two roles: the translation context of the form's texts, and the object name that an
// unnamed widget receives from setupUi.
const char* const formContext = "NodesAndEdgesAnimatorConfigWidgetData";

// A graph with double properties and integer properties of the given names.
std::unique_ptr<omx::Graph> graphWith(const QStringList& doubles, const QStringList& integers = {}) {
  // Ownership passes to the smart pointer at once, so the graph is freed when the calling test
  // returns, which is before cleanup() deletes the panel.
  std::unique_ptr<omx::Graph> graph(omx::newGraph());
  graph->addNode();
  // The returned property is ignored: the calls are made for their effect of leaving a property of
  // that name and type in the graph.
  for (const QString& name : doubles)
    graph->getLocalProperty<omx::DoubleProperty>(name.toStdString());
  for (const QString& name : integers)
    graph->getLocalProperty<omx::IntegerProperty>(name.toStdString());
  return graph;
}

// Returns the texts in display order, so one comparison covers the content, the order and the
// length of a list.
QStringList items(const QComboBox* comboBox) {
  QStringList result;
  for (int i = 0; i < comboBox->count(); ++i)
    result << comboBox->itemText(i);
  return result;
}

// The name of a layout item: the object name of its widget or layout, or the
// form member name of a spacer.
QString itemName(const NodesAndEdgesAnimatorConfigWidget& panel, QLayoutItem* item) {
  // itemAtPosition() gives null for an empty cell. A printable placeholder turns that into an
  // ordinary mismatch instead of a crash.
  if (item == nullptr)
    return QStringLiteral("<none>");
  // widget() and layout() return null for the other kinds of item, so each test falls through to
  // the next until only spacers remain.
  if (QWidget* widget = item->widget())
    return widget->objectName();
  if (QLayout* layout = item->layout())
    return layout->objectName();
  // A spacer is not a QObject and has no object name, so it can be identified only by comparing
  // its address with the form's members.
  const std::pair<QSpacerItem*, const char*> spacers[] = {
      {panel.spacerItem, "spacerItem"},
      {panel.spacerItem1, "spacerItem1"},
      {panel.spacerItem2, "spacerItem2"},
      {panel.spacerItem3, "spacerItem3"},
  };
  for (const auto& [spacer, name] : spacers)
    if (item == spacer)
      return QString::fromLatin1(name);
  return QStringLiteral("<unknown spacer>");
}

// Shows the panel on the offscreen platform, which warns that it cannot pass
// the panel's size hints on to a window system.
bool showPanel(QWidget* panel) {
  // The expectation has to be registered before show(), because the warning is raised while the
  // window is being shown.
  omx::test::expectMessage(QtWarningMsg, QStringLiteral("This plugin does not support propagateSizeHints()"));
  panel->show();
  // Returns false when the window is not exposed in time. QVERIFY cannot be used in a function
  // that returns bool, so callers wrap this result in their own QVERIFY.
  return QTest::qWaitForWindowExposed(panel);
}

using omx::test::clickPoint;

// Records every lookup and answers with a marked text, so that a test sees
// which texts go through translation, with which context.
class RecordingTranslator : public QTranslator {
public:
  // Holds copies of the strings, so the records stay valid whatever happens to the pointers handed
  // to translate().
  struct Lookup {
    QString context;
    QString sourceText;
    // Stores only whether a disambiguation was passed; its text is dropped.
    bool hasDisambiguation;
    int n;
  };

  QString translate(const char* context, const char* sourceText, const char* disambiguation,
                    int n) const override {
    // The argument n is -1 when the caller gives no plural count, which is what the form's lookups
    // are expected to show.
    lookups.append({QString::fromUtf8(context), QString::fromUtf8(sourceText), disambiguation != nullptr, n});
    // The prefix makes a translated text differ from its source: "fps" comes back as "tr:fps".
    return QStringLiteral("tr:") + QString::fromUtf8(sourceText);
  }
  // A QTranslator with no loaded file counts as empty, and installTranslator() returns false for
  // an empty one. Without this override the installation check in
  // textsAreTranslatedInTheFormContext() would fail.
  bool isEmpty() const override { return false; }

  // Mutable because translate() is const in QTranslator and still has to append here.
  mutable QVector<Lookup> lookups;
};

// The form's texts in the order retranslateUi sets them.
const std::pair<const char*, const char*> formTexts[] = {
    {"label_3", "An animated Texture is a texture whose size is of the form : Width = N * Height or "
                "Height = N * Width (128.512 is a texture with 4 frames for example)"},
    {"metricRadioButton", "Metric auto speed"},
    {"pauseButton", ""},
    {"playButton", ""},
    {"useDiffCheckBox", "Use diff between nodes for edges metric"},
    {"label", "Animation speed :"},
    {"label_4", "Perf :"},
    {"fpsLabel", "0"},
    {"label_6", "fps"},
    {"label_2", "Warning : for this interactor animated textures must be set in viewTexture property."},
    {"nodesMetricLabel", "Nodes metric :"},
    {"edgesMetricLabel", "Edges metric :"},
    {"manuelRadioButton", "Manual speed"},
    {"label_5", "You have some animated textures in default texture directory of ormel"},
};

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in declaration order. A
// slot ending in _data supplies the rows for the test of the same name, while initTestCase(),
// init() and cleanup() are hooks and not tests. A new test therefore has to be declared among
// these slots to run at all.
class TestConfigWidget : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void init();
  void cleanup();

  void formNamesAndSizesTheWidget_data();
  void formNamesAndSizesTheWidget();
  void newPanelState();
  void destructionFreesBothGroups();

  void gridHoldsOneColumnOfSeventeenRows_data();
  void gridHoldsOneColumnOfSeventeenRows();
  void rowLayoutsHoldTheirItemsInOrder_data();
  void rowLayoutsHoldTheirItemsInOrder();
  void focusFollowsCreationOrder();
  void retranslateUiResetsEveryText_data();
  void retranslateUiResetsEveryText();
  void textsAreTranslatedInTheFormContext();

  void metaObjectMethods_data();
  void metaObjectMethods();
  void metaCastAnswers_data();
  void metaCastAnswers();

  void listsHoldTheDoubleProperties_data();
  void listsHoldTheDoubleProperties();
  void nullGraphEmptiesTheLists();
  void refillKeepsThePreviousSelection_data();
  void refillKeepsThePreviousSelection();
  void listSelectionAsksForNewSpeeds_data();
  void listSelectionAsksForNewSpeeds();

  void draggingTheHandleEmitsEachPosition();
  void keyboardMovesTheSliderSilently_data();
  void keyboardMovesTheSliderSilently();
  void playAndPauseFormASwitch();
  void speedModeClicksAskForNewSpeeds_data();
  void speedModeClicksAskForNewSpeeds();
  void differenceBoxEmitsOnlyOnClicks_data();
  void differenceBoxEmitsOnlyOnClicks();

private:
  // The sole owner of the panel under test. It may be reset early, as destructionFreesBothGroups()
  // does, because resetting it again in cleanup() does nothing.
  std::unique_ptr<NodesAndEdgesAnimatorConfigWidget> panel;
};

void TestConfigWidget::initTestCase() {
  // Runs once, before the first panel is created, so the setting is in place for all the tests
  // that follow.
  omx::test::failOnUnexpectedMessages();
}

void TestConfigWidget::init() {
  // Runs before every data row as well as every plain test, so expectations may rely on start
  // values such as slider position 0. The null parent leaves the smart pointer as the only owner.
  panel = std::make_unique<NodesAndEdgesAnimatorConfigWidget>(nullptr);
}

void TestConfigWidget::cleanup() {
  // Called after a failed test too, so a panel left in an odd state does not reach the next case.
  panel.reset();
}

void TestConfigWidget::formNamesAndSizesTheWidget_data() {
  QTest::addColumn<QString>("presetName");
  QTest::addColumn<QString>("expectedName");
  // A null name stands for a widget that was never named; the form then supplies its own name. In
  // the second row the existing name must survive setupUi.
  QTest::newRow("unnamed widget") << QString() << QString::fromLatin1(formContext);
  QTest::newRow("named widget") << QStringLiteral("myPanel") << QStringLiteral("myPanel");
}

void TestConfigWidget::formNamesAndSizesTheWidget() {
  QFETCH(QString, presetName);
  QFETCH(QString, expectedName);
  // A plain QWidget is used here, so the form is tested apart from the panel class that inherits
  // it.
  QWidget widget;
  widget.setObjectName(presetName);
  Ui::NodesAndEdgesAnimatorConfigWidgetData form;
  form.setupUi(&widget);
  QCOMPARE(widget.objectName(), expectedName);
  QCOMPARE(widget.size(), QSize(279, 405));
  // The outer grid must be installed on the widget itself, while the two buttons belong to the
  // frame, which has a grid of its own.
  QCOMPARE(widget.layout(), form.gridLayout);
  QCOMPARE(form.pauseButton->parentWidget(), form.frame);
  QCOMPARE(form.playButton->parentWidget(), form.frame);
  QCOMPARE(form.frame->layout(), form.gridLayout1);
  // The framed pair: play on the left, pause on its right.
  QCOMPARE(form.gridLayout1->itemAtPosition(0, 0)->widget(), form.playButton);
  QCOMPARE(form.gridLayout1->itemAtPosition(0, 1)->widget(), form.pauseButton);
}

void TestConfigWidget::newPanelState() {
  QCOMPARE(panel->objectName(), QString::fromLatin1(formContext));
  QCOMPARE(panel->parentWidget(), nullptr);

  QVERIFY(panel->manuelRadioButton->isChecked());
  QVERIFY(!panel->metricRadioButton->isChecked());
  // The casts give the braced list a single element type; with labels, combo boxes and a check box
  // mixed, the compiler could not deduce one. These five controls are disabled because manual
  // speed is the initial mode.
  for (QWidget* metricControl : {static_cast<QWidget*>(panel->nodesMetricLabel),
                                 static_cast<QWidget*>(panel->nodesMetricComboBox),
                                 static_cast<QWidget*>(panel->useDiffCheckBox),
                                 static_cast<QWidget*>(panel->edgesMetricLabel),
                                 static_cast<QWidget*>(panel->edgesMetricComboBox)})
    QVERIFY2(!metricControl->isEnabled(), qPrintable(metricControl->objectName()));
  QVERIFY(!panel->useDiffCheckBox->isChecked());
  // The lists stay empty until initComboBoxs() is given a graph.
  QCOMPARE(panel->nodesMetricComboBox->count(), 0);
  QCOMPARE(panel->edgesMetricComboBox->count(), 0);

  QCOMPARE(panel->speedSlider->value(), 0);
  QCOMPARE(panel->speedSlider->minimum(), -3);
  QCOMPARE(panel->speedSlider->maximum(), 5);
  QCOMPARE(panel->speedSlider->pageStep(), 1);
  QCOMPARE(panel->speedSlider->orientation(), Qt::Horizontal);
  QCOMPARE(panel->fpsLabel->text(), QStringLiteral("0"));

  QVERIFY(panel->pauseButton->isCheckable());
  QVERIFY(panel->playButton->isCheckable());
  // The panel starts in the paused state, so exactly one of the two buttons is checked from the
  // beginning.
  QVERIFY(panel->pauseButton->isChecked());
  QVERIFY(!panel->playButton->isChecked());
  // A pixmap is requested because an icon built from a missing file is not itself null; only
  // rendering it reveals that nothing loads.
  QVERIFY2(!panel->playButton->icon().pixmap(32).isNull(), "the play icon does not resolve");
  QVERIFY2(!panel->pauseButton->icon().pixmap(32).isNull(), "the pause icon does not resolve");

  // The toolkit hands out -2, -3, ... in the order the buttons were added.
  QButtonGroup* playPauseGroup = panel->playButton->group();
  // A failed QVERIFY returns from the test, which protects the dereferences below.
  QVERIFY(playPauseGroup != nullptr);
  QCOMPARE(panel->pauseButton->group(), playPauseGroup);
  // This group is a child of the panel and is deleted with it by QObject ownership.
  QCOMPARE(playPauseGroup->parent(), panel.get());
  QVERIFY(playPauseGroup->exclusive());
  QCOMPARE(playPauseGroup->id(panel->playButton), -2);
  QCOMPARE(playPauseGroup->id(panel->pauseButton), -3);

  QVERIFY(panel->buttonGroup != nullptr);
  // In contrast to the play/pause group, this one has no parent, so nothing deletes it
  // automatically. The panel has to do so itself, which destructionFreesBothGroups() checks.
  QCOMPARE(panel->buttonGroup->parent(), nullptr);
  QVERIFY(panel->buttonGroup->exclusive());
  // The order of buttons() is the order of adding, which also explains the ids below. The extra
  // parentheses keep the comma inside the braces from splitting the macro's arguments.
  QCOMPARE(panel->buttonGroup->buttons(),
           (QList<QAbstractButton*>{panel->manuelRadioButton, panel->metricRadioButton}));
  QCOMPARE(panel->buttonGroup->id(panel->manuelRadioButton), -2);
  QCOMPARE(panel->buttonGroup->id(panel->metricRadioButton), -3);
}

void TestConfigWidget::destructionFreesBothGroups() {
  // A QPointer turns null when its object is destroyed, so it can be examined after the panel is
  // gone.
  QPointer<QButtonGroup> speedModeGroup = panel->buttonGroup;
  QPointer<QButtonGroup> playPauseGroup = panel->playButton->group();
  // Both must be set first; otherwise the null checks after the reset would pass without proving
  // anything.
  QVERIFY(speedModeGroup && playPauseGroup);
  panel.reset();
  QVERIFY2(speedModeGroup.isNull(), "buttonGroup outlives the panel");
  QVERIFY2(playPauseGroup.isNull(), "the play/pause group outlives the panel");
}

void TestConfigWidget::gridHoldsOneColumnOfSeventeenRows_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<QString>("item");
  // The index in this array is the expected grid row, from top to bottom. The loop bound below
  // must match the number of entries.
  const char* const rows[] = {"label_2",     "label_3",           "label_5",         "line_4",
                              "label",       "speedSlider",       "line",            "manuelRadioButton",
                              "metricRadioButton", "line_2",      "hboxLayout2",     "useDiffCheckBox",
                              "hboxLayout3", "spacerItem2",       "hboxLayout1",     "line_3",
                              "hboxLayout"};
  for (int row = 0; row < 17; ++row)
    QTest::addRow("row %d", row) << row << QString::fromLatin1(rows[row]);
}

void TestConfigWidget::gridHoldsOneColumnOfSeventeenRows() {
  QFETCH(int, row);
  QFETCH(QString, item);
  QGridLayout* grid = panel->gridLayout;
  QCOMPARE(grid->rowCount(), 17);
  QCOMPARE(grid->columnCount(), 1);
  // With 17 rows in one column, 17 items leave no room for an extra item sharing a cell unless
  // some row is empty, and the per-row name check catches that.
  QCOMPARE(grid->count(), 17);

  QLayoutItem* found = grid->itemAtPosition(row, 0);
  QCOMPARE(itemName(*panel, found), item);
  int foundRow = -1, column = -1, rowSpan = 0, columnSpan = 0;
  // itemAtPosition() returns a spanning item for every row it covers, so the spans are checked
  // separately to show that the item occupies just this cell.
  grid->getItemPosition(grid->indexOf(found), &foundRow, &column, &rowSpan, &columnSpan);
  QCOMPARE(rowSpan, 1);
  QCOMPARE(columnSpan, 1);
}

void TestConfigWidget::rowLayoutsHoldTheirItemsInOrder_data() {
  QTest::addColumn<QString>("layout");
  QTest::addColumn<QStringList>("items");
  // The spacers on both sides of the frame are part of the expected order, so swapping spacerItem
  // and spacerItem1 would fail.
  QTest::newRow("play and pause row") << "hboxLayout" << QStringList{"spacerItem", "frame", "spacerItem1"};
  QTest::newRow("rate read-out") << "hboxLayout1"
                                 << QStringList{"label_4", "fpsLabel", "label_6", "spacerItem3"};
  QTest::newRow("node metric row") << "hboxLayout2" << QStringList{"nodesMetricLabel", "nodesMetricComboBox"};
  QTest::newRow("edge metric row") << "hboxLayout3" << QStringList{"edgesMetricLabel", "edgesMetricComboBox"};
}

void TestConfigWidget::rowLayoutsHoldTheirItemsInOrder() {
  QFETCH(QString, layout);
  QFETCH(QStringList, items);
  // The search by object name is recursive, so it also finds layouts nested inside the panel's
  // grid.
  auto* row = panel->findChild<QHBoxLayout*>(layout);
  QVERIFY(row != nullptr);
  QStringList found;
  for (int i = 0; i < row->count(); ++i)
    found << itemName(*panel, row->itemAt(i));
  QCOMPARE(found, items);
}

void TestConfigWidget::focusFollowsCreationOrder() {
  QStringList chain;
  // The focus chain is a ring, so the walk starts after the panel and ends on reaching it again.
  // Labels and other widgets without the tab focus bit are skipped, but disabled controls are
  // kept, since only the policy is tested.
  for (QWidget* w = panel->nextInFocusChain(); w != panel.get(); w = w->nextInFocusChain())
    if (w->focusPolicy() & Qt::TabFocus)
      chain << w->objectName();
  // This is not the visual order: manuelRadioButton sits one grid row above metricRadioButton, yet
  // it comes last here and metricRadioButton first.
  QCOMPARE(chain, (QStringList{"metricRadioButton", "pauseButton", "playButton", "useDiffCheckBox",
                               "nodesMetricComboBox", "speedSlider", "edgesMetricComboBox",
                               "manuelRadioButton"}));
}

void TestConfigWidget::retranslateUiResetsEveryText_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<QString>("text");
  // The control's object name doubles as the row tag, so a failure names the widget concerned.
  for (const auto& [control, text] : formTexts)
    QTest::newRow(control) << QString::fromLatin1(control) << QString::fromLatin1(text);
}

void TestConfigWidget::retranslateUiResetsEveryText() {
  QFETCH(QString, control);
  QFETCH(QString, text);
  auto* widget = panel->findChild<QWidget*>(control);
  QVERIFY(widget != nullptr);
  // Labels and buttons have no common class with a text() method, so the text is read and written
  // through the Qt property of that name.
  QCOMPARE(widget->property("text").toString(), text);
  // The text is altered first; without this the final comparison would hold even if
  // retranslateUi() did nothing.
  widget->setProperty("text", QStringLiteral("changed"));
  panel->retranslateUi(panel.get());
  QCOMPARE(widget->property("text").toString(), text);
}

void TestConfigWidget::textsAreTranslatedInTheFormContext() {
  RecordingTranslator translator;
  QVERIFY(QCoreApplication::installTranslator(&translator));
  // Drops any lookups made during installation, so that those of retranslateUi() are the only ones
  // compared.
  translator.lookups.clear();
  panel->retranslateUi(panel.get());
  // No check stands between the call above and this removal, so an early return cannot leave the
  // translator installed.
  QCoreApplication::removeTranslator(&translator);

  QStringList expected;
  // Empty texts are expected to be set without a lookup. Of the 14 entries, the two for
  // pauseButton and playButton drop out and 12 lookups remain, including the "0" of fpsLabel.
  for (const auto& [control, text] : formTexts)
    if (*text != '\0')
      expected << QString::fromLatin1(text);
  QStringList looked;
  for (const RecordingTranslator::Lookup& lookup : translator.lookups) {
    looked << lookup.sourceText;
    QCOMPARE(lookup.context, QString::fromLatin1(formContext));
    QVERIFY(!lookup.hasDisambiguation);
    QCOMPARE(lookup.n, -1);
  }
  // Compares the order as well as the content, so formTexts has to follow the order of the calls
  // in retranslateUi().
  QCOMPARE(looked, expected);
  // Shows that the translator's answer really reaches the widget, not just that it was asked.
  QCOMPARE(panel->label->text(), QStringLiteral("tr:Animation speed :"));
  QCOMPARE(panel->playButton->text(), QString());
  QCOMPARE(panel->pauseButton->text(), QString());
}

void TestConfigWidget::metaObjectMethods_data() {
  QTest::addColumn<int>("index");
  QTest::addColumn<QByteArray>("signature");
  QTest::addColumn<int>("type");
  QTest::addColumn<int>("access");
  // The enum values are stored as int because a column type must be known to Qt's meta-type
  // system. Indices follow declaration order with signals before slots, so adding or moving a
  // signal or slot shifts these rows.
  QTest::newRow("0") << 0 << QByteArray("speedChanges(int)") << int(QMetaMethod::Signal)
                     << int(QMetaMethod::Public);
  QTest::newRow("1") << 1 << QByteArray("changeSpeedProperty()") << int(QMetaMethod::Signal)
                     << int(QMetaMethod::Public);
  QTest::newRow("2") << 2 << QByteArray("speedChangesSlot(int)") << int(QMetaMethod::Slot)
                     << int(QMetaMethod::Protected);
  QTest::newRow("3") << 3 << QByteArray("buttonGroupClicked(QAbstractButton*)") << int(QMetaMethod::Slot)
                     << int(QMetaMethod::Protected);
  QTest::newRow("4") << 4 << QByteArray("currentIndexChanged(int)") << int(QMetaMethod::Slot)
                     << int(QMetaMethod::Protected);
  QTest::newRow("5") << 5 << QByteArray("checkBoxClicked()") << int(QMetaMethod::Slot)
                     << int(QMetaMethod::Protected);
}

void TestConfigWidget::metaObjectMethods() {
  QFETCH(int, index);
  QFETCH(QByteArray, signature);
  QFETCH(int, type);
  QFETCH(int, access);
  const QMetaObject& meta = NodesAndEdgesAnimatorConfigWidget::staticMetaObject;
  QCOMPARE(meta.className(), "NodesAndEdgesAnimatorConfigWidget");
  QCOMPARE(meta.superClass(), &QWidget::staticMetaObject);
  // methodOffset() is the number of inherited methods, so the difference counts just those the
  // class adds, and the index below is relative to the same offset.
  QCOMPARE(meta.methodCount() - meta.methodOffset(), 6);
  const QMetaMethod method = meta.method(meta.methodOffset() + index);
  QCOMPARE(method.methodSignature(), signature);
  QCOMPARE(int(method.methodType()), type);
  QCOMPARE(int(method.access()), access);
}

void TestConfigWidget::metaCastAnswers_data() {
  QTest::addColumn<QByteArray>("className");
  QTest::addColumn<QString>("answer");
  QTest::newRow("own class") << QByteArray("NodesAndEdgesAnimatorConfigWidget") << "panel";
  // The form is a second base class, so a correct cast gives the address of that subobject, which
  // differs from the panel's own address.
  QTest::newRow("form base") << QByteArray("Ui::NodesAndEdgesAnimatorConfigWidgetData") << "form";
  QTest::newRow("widget base") << QByteArray("QWidget") << "panel";
  QTest::newRow("object base") << QByteArray("QObject") << "panel";
  // Only names known to the meta-object are answered. The generated class is expected to be
  // unknown even though it is related to the form.
  QTest::newRow("generated form class") << QByteArray("Ui_NodesAndEdgesAnimatorConfigWidgetData") << "none";
  QTest::newRow("unrelated class") << QByteArray("QPushButton") << "none";
}

void TestConfigWidget::metaCastAnswers() {
  QFETCH(QByteArray, className);
  QFETCH(QString, answer);
  QObject* object = panel.get();
  // Stays null for the "none" rows, which is what qt_metacast() returns for an unknown name.
  void* expected = nullptr;
  if (answer == QLatin1String("panel"))
    expected = panel.get();
  else if (answer == QLatin1String("form"))
    expected = static_cast<Ui::NodesAndEdgesAnimatorConfigWidgetData*>(panel.get());
  QCOMPARE(object->qt_metacast(className.constData()), expected);
}

void TestConfigWidget::listsHoldTheDoubleProperties_data() {
  QTest::addColumn<QStringList>("doubles");
  QTest::addColumn<QStringList>("integers");
  QTest::addColumn<QStringList>("listed");
  // Listing order is ascending byte order, not the order of creation.
  QTest::newRow("three doubles and an integer")
      << QStringList{"zeta", "beta", "Alpha"} << QStringList{"count"} << QStringList{"Alpha", "beta", "zeta"};
  QTest::newRow("integers only") << QStringList{} << QStringList{"count", "degree"} << QStringList{};
  QTest::newRow("no property") << QStringList{} << QStringList{} << QStringList{};
}

void TestConfigWidget::listsHoldTheDoubleProperties() {
  QFETCH(QStringList, doubles);
  QFETCH(QStringList, integers);
  QFETCH(QStringList, listed);
  const std::unique_ptr<omx::Graph> graph = graphWith(doubles, integers);
  // The spy has to exist before the lists are filled, because the signals of interest are emitted
  // during the filling. Spies built from a signal string are resolved at run time, hence the
  // isValid() check.
  QSignalSpy changes(panel.get(), SIGNAL(changeSpeedProperty()));
  QVERIFY(changes.isValid());

  panel->initComboBoxs(graph.get());

  QCOMPARE(items(panel->nodesMetricComboBox), listed);
  QCOMPARE(items(panel->edgesMetricComboBox), listed);
  // value(0) gives an empty string for an empty list instead of asserting, which matches the
  // current text of an empty combo box.
  QCOMPARE(panel->nodesMetricComboBox->currentText(), listed.value(0));
  QCOMPARE(panel->edgesMetricComboBox->currentText(), listed.value(0));
  // Each list's first item becomes current once, and each such change asks
  // the animator for new speeds.
  QCOMPARE(changes.count(), listed.isEmpty() ? 0 : 2);
}

void TestConfigWidget::nullGraphEmptiesTheLists() {
  const std::unique_ptr<omx::Graph> graph = graphWith({"a", "b"});
  panel->initComboBoxs(graph.get());
  // Confirms that there is something to empty; otherwise the zero counts below would already hold
  // for a new panel.
  QCOMPARE(panel->nodesMetricComboBox->count(), 2);

  panel->initComboBoxs(nullptr);
  QCOMPARE(panel->nodesMetricComboBox->count(), 0);
  QCOMPARE(panel->edgesMetricComboBox->count(), 0);
  QCOMPARE(panel->nodesMetricComboBox->currentText(), QString());
  QCOMPARE(panel->edgesMetricComboBox->currentText(), QString());
}

void TestConfigWidget::refillKeepsThePreviousSelection_data() {
  QTest::addColumn<QString>("nodesChoice");
  QTest::addColumn<QString>("edgesChoice");
  QTest::addColumn<QStringList>("doubles");
  QTest::addColumn<QStringList>("integers");
  QTest::addColumn<QString>("nodesCurrent");
  QTest::addColumn<QString>("edgesCurrent");
  QTest::newRow("both names still there")
      << "b" << "c" << QStringList{"a", "b", "c"} << QStringList{} << "b" << "c";
  // Each list falls back on its own: "b" is gone, so the node list goes to the first item "a",
  // while the edge list keeps "c".
  QTest::newRow("node name gone") << "b" << "c" << QStringList{"a", "c"} << QStringList{} << "a" << "c";
  QTest::newRow("edge name now an integer")
      << "b" << "c" << QStringList{"a", "b"} << QStringList{"c"} << "b" << "a";
  // A matching name is not enough: "b" still exists but as an integer property, so both lists are
  // empty and have no current text.
  QTest::newRow("no double left") << "b" << "c" << QStringList{} << QStringList{"b"} << "" << "";
}

void TestConfigWidget::refillKeepsThePreviousSelection() {
  QFETCH(QString, nodesChoice);
  QFETCH(QString, edgesChoice);
  QFETCH(QStringList, doubles);
  QFETCH(QStringList, integers);
  QFETCH(QString, nodesCurrent);
  QFETCH(QString, edgesCurrent);
  const std::unique_ptr<omx::Graph> first = graphWith({"a", "b", "c"});
  panel->initComboBoxs(first.get());
  // The choices "b" and "c" are not the first item, so a kept selection can be told apart from the
  // fallback to index 0.
  panel->nodesMetricComboBox->setCurrentText(nodesChoice);
  panel->edgesMetricComboBox->setCurrentText(edgesChoice);

  const std::unique_ptr<omx::Graph> second = graphWith(doubles, integers);
  panel->initComboBoxs(second.get());
  // The rows list their double names in ascending order already, so the input can serve as the
  // expected listing.
  QCOMPARE(items(panel->nodesMetricComboBox), doubles);
  QCOMPARE(panel->nodesMetricComboBox->currentText(), nodesCurrent);
  QCOMPARE(panel->edgesMetricComboBox->currentText(), edgesCurrent);
}

void TestConfigWidget::listSelectionAsksForNewSpeeds_data() {
  QTest::addColumn<QString>("list");
  QTest::newRow("nodes") << "nodesMetricComboBox";
  QTest::newRow("edges") << "edgesMetricComboBox";
}

void TestConfigWidget::listSelectionAsksForNewSpeeds() {
  QFETCH(QString, list);
  const std::unique_ptr<omx::Graph> graph = graphWith({"a", "b"});
  panel->initComboBoxs(graph.get());
  auto* comboBox = panel->findChild<QComboBox*>(list);
  QVERIFY(comboBox != nullptr);
  // Attached after the filling, so the two signals that initComboBoxs() causes are not counted.
  QSignalSpy changes(panel.get(), SIGNAL(changeSpeedProperty()));
  QVERIFY(changes.isValid());
  // Filling leaves index 0 current, so 1 is a real change; setting 0 again would emit nothing.
  comboBox->setCurrentIndex(1);
  QCOMPARE(changes.count(), 1);
}

void TestConfigWidget::draggingTheHandleEmitsEachPosition() {
  QVERIFY(showPanel(panel.get()));
  QSlider* slider = panel->speedSlider;
  // Mouse events are sent to the native window, which exists once the panel has been shown.
  // Positions are therefore in panel coordinates, which is why the handle's centre is mapped
  // below.
  QWindow* window = panel->windowHandle();
  QVERIFY(window != nullptr);

  const omx::test::SliderGeometry geometry = omx::test::sliderGeometry(slider);
  const QRect handle = geometry.handle;
  QVERIFY(!handle.isEmpty());
  const auto pixelOf = [&](int value) { return geometry.pixelOf(value); };

  QSignalSpy moves(panel.get(), SIGNAL(speedChanges(int)));
  QVERIFY(moves.isValid());
  const QPoint start = slider->mapTo(panel.get(), handle.center());
  QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
  // The pixel distance between values 0 and 3; taking a difference cancels any offset shared by
  // both positions.
  const int distance = pixelOf(3) - pixelOf(0);
  // Moving one pixel at a time makes the handle pass through 1 and 2. A single jump to the end
  // would report just 3.
  for (int dx = 1; dx <= distance; ++dx)
    QTest::mouseMove(window, start + QPoint(dx, 0));
  QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, start + QPoint(distance, 0));

  QList<int> positions;
  for (const QList<QVariant>& arguments : moves)
    positions << arguments.at(0).toInt();
  // One entry per value also shows that the many moves within a value, and the release, emit
  // nothing further.
  QCOMPARE(positions, (QList<int>{1, 2, 3}));
  QCOMPARE(slider->value(), 3);
}

void TestConfigWidget::keyboardMovesTheSliderSilently_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("value");
  QTest::newRow("right arrow") << int(Qt::Key_Right) << 1;
  QTest::newRow("left arrow") << int(Qt::Key_Left) << -1;
  // Page up moves by the page step, which is 1 in this panel, so it gives the same result as the
  // right arrow.
  QTest::newRow("page up") << int(Qt::Key_PageUp) << 1;
  QTest::newRow("home stops at the minimum") << int(Qt::Key_Home) << -3;
  QTest::newRow("end stops at the maximum") << int(Qt::Key_End) << 5;
}

void TestConfigWidget::keyboardMovesTheSliderSilently() {
  QFETCH(int, key);
  QFETCH(int, value);
  QSignalSpy moves(panel.get(), SIGNAL(speedChanges(int)));
  QVERIFY(moves.isValid());
  // The event goes straight to the slider, so the panel need not be shown.
  QTest::keyClick(panel->speedSlider, Qt::Key(key));
  QCOMPARE(panel->speedSlider->value(), value);
  // The value has changed, yet no speedChanges is expected: that signal belongs to dragging, as
  // draggingTheHandleEmitsEachPosition() shows.
  QCOMPARE(moves.count(), 0);
}

void TestConfigWidget::playAndPauseFormASwitch() {
  QVERIFY(showPanel(panel.get()));
  // Watching the play button alone is enough, because in an exclusive group checking pause
  // unchecks play and so emits toggled(false) here.
  QSignalSpy playToggled(panel->playButton, SIGNAL(toggled(bool)));
  QVERIFY(playToggled.isValid());

  // Pause is already checked at the start, so this click changes nothing.
  QTest::mouseClick(panel->pauseButton, Qt::LeftButton);
  QCOMPARE(playToggled.count(), 0);
  QVERIFY(panel->pauseButton->isChecked());
  QVERIFY(!panel->playButton->isChecked());

  QTest::mouseClick(panel->playButton, Qt::LeftButton);
  QCOMPARE(playToggled.count(), 1);
  QCOMPARE(playToggled.at(0).at(0).toBool(), true);
  QVERIFY(panel->playButton->isChecked());
  QVERIFY(!panel->pauseButton->isChecked());

  // In an exclusive group a click cannot uncheck the checked button, so the count stays at 1.
  QTest::mouseClick(panel->playButton, Qt::LeftButton);
  QCOMPARE(playToggled.count(), 1);
  QVERIFY(panel->playButton->isChecked());

  QTest::mouseClick(panel->pauseButton, Qt::LeftButton);
  QCOMPARE(playToggled.count(), 2);
  QCOMPARE(playToggled.at(1).at(0).toBool(), false);
  QVERIFY(panel->pauseButton->isChecked());
}

void TestConfigWidget::speedModeClicksAskForNewSpeeds_data() {
  QTest::addColumn<QString>("button");
  QTest::newRow("manual speed, already checked") << "manuelRadioButton";
  QTest::newRow("metric auto speed") << "metricRadioButton";
}

void TestConfigWidget::speedModeClicksAskForNewSpeeds() {
  QFETCH(QString, button);
  QVERIFY(showPanel(panel.get()));
  auto* radioButton = panel->findChild<QRadioButton*>(button);
  QVERIFY(radioButton != nullptr);
  QSignalSpy changes(panel.get(), SIGNAL(changeSpeedProperty()));
  QVERIFY(changes.isValid());

  // An explicit position is passed because a radio button accepts clicks only inside its style's
  // click rectangle, and the default centre of a stretched button may lie outside it.
  QTest::mouseClick(radioButton, Qt::LeftButton, Qt::NoModifier, clickPoint(radioButton));
  // The request follows the click and not a change of state: the manual button is already checked
  // and still causes one. Switching to metric changes two buttons but also gives just one.
  QCOMPARE(changes.count(), 1);
  QVERIFY(radioButton->isChecked());
  QCOMPARE(panel->buttonGroup->checkedButton(), radioButton);
}

void TestConfigWidget::differenceBoxEmitsOnlyOnClicks_data() {
  QTest::addColumn<bool>("byClick");
  QTest::addColumn<int>("requests");
  QTest::newRow("clicked") << true << 1;
  QTest::newRow("checked from code") << false << 0;
}

void TestConfigWidget::differenceBoxEmitsOnlyOnClicks() {
  QFETCH(bool, byClick);
  QFETCH(int, requests);
  QVERIFY(showPanel(panel.get()));
  // The interactor enables the box in metric mode; a disabled box takes no click.
  panel->useDiffCheckBox->setEnabled(true);
  QSignalSpy changes(panel.get(), SIGNAL(changeSpeedProperty()));
  QVERIFY(changes.isValid());

  // Both branches end with the box checked, so the signal count is the only difference.
  // setChecked() emits toggled() but not clicked(), hence no request from code.
  if (byClick)
    QTest::mouseClick(panel->useDiffCheckBox, Qt::LeftButton, Qt::NoModifier,
                      clickPoint(panel->useDiffCheckBox));
  else
    panel->useDiffCheckBox->setChecked(true);
  QVERIFY(panel->useDiffCheckBox->isChecked());
  QCOMPARE(changes.count(), requests);
}

// Supplies main() with an application object and runs the class. The moc include after it is
// needed because a class with Q_OBJECT is defined in a source file, so its meta-object code has to
// be compiled here.
QTEST_MAIN(TestConfigWidget)
#include "tst_configwidget.moc"
