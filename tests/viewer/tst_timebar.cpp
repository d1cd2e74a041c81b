// The time bar in the window: it shows only for a graph with times, its
// slider and steps move the time, playing advances at the rate on a timer
// and stops at the end, the window width widens what shows, the keys and
// the Time menu, the label over the view, the counts in the status bar,
// positions that stay put, and metric speeds that follow timed values.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphComposite.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>
#include <ormel/Graph.h>
#include <ormel/Interactor.h>
#include <ormel/Iterator.h>
#include <ormel/LayoutProperty.h>
#include <ormel/NodeLinkDiagramComponent.h>
#include <ormel/PluginLibraryLoader.h>

#include "AnimatorPanel.h"
#include "GraphOpener.h"
#include "MainWindow.h"
#include "SampleGraph.h"
#include "TestSupport.h"
#include "TimeBar.h"
#include "TimeLabel.h"
#include "Timeline.h"

using omx::viewer::MainWindow;
using omx::viewer::TimeBar;

namespace {

const QString Growing = QStringLiteral(ORMEL_VIEWER_FIXTURES "/time/growing.gexf");

// The status bar's counts, up to the redraw time.
QString shownCounts(MainWindow& window) {
  for (QLabel* label : window.statusBar()->findChildren<QLabel*>()) {
    const QString text = label->text();
    const int end = text.indexOf(" shown.");
    if (end > 0)
      return text.left(end + 7);
  }
  return QString();
}

std::vector<omx::node> nodesOf(const omx::Graph* graph) {
  std::vector<omx::node> nodes;
  std::unique_ptr<omx::Iterator<omx::node>> it(graph->getNodeIterator());
  while (it->hasNext())
    nodes.push_back(it->next());
  return nodes;
}

} // namespace

class tst_TimeBar : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void showsOnlyForAGraphWithTimes();
  void scrubAndStep_data();
  void scrubAndStep();
  void ticksAdvanceAtTheRate_data();
  void ticksAdvanceAtTheRate();
  void playAdvancesOnATimer();
  void playingStopsAtTheEnd();
  void windowWidensWhatShows_data();
  void windowWidensWhatShows();
  void positionsStayPut();
  void keysAndMenu();
  void labelOverTheView();
  void metricFollowsTimedValues();
  void rateAndWindowAreKept();

private:
  // The window on the growing fixture, the animator active.
  bool openGrowing(MainWindow& window);
  QTemporaryDir settings_;
};

void tst_TimeBar::initTestCase() {
  omx::test::failOnUnexpectedMessages();
  QStandardPaths::setTestModeEnabled(true);
  QVERIFY(settings_.isValid());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
  std::string error;
  QVERIFY2(omx::PluginLibraryLoader::loadPluginLibrary(ANIMATOR_PLUGIN_FILE, &error), error.c_str());
}

bool tst_TimeBar::openGrowing(MainWindow& window) {
  // No rate or window kept from another test.
  QSettings().remove("time");
  window.addInteractors();
  QString error;
  if (window.openFile(Growing, &error) != MainWindow::OpenResult::Opened) {
    qWarning("%s", qPrintable(error));
    return false;
  }
  return window.timeline() != nullptr;
}

void tst_TimeBar::showsOnlyForAGraphWithTimes() {
  MainWindow window;
  window.setGraph(omx::viewer::SampleGraph::create(), "sample");
  window.resize(640, 480);
  window.show();
  TimeBar* bar = window.timeBar();
  QVERIFY(!window.timeline());
  QVERIFY(!bar->parentWidget()->isVisibleTo(&window));
  QVERIFY(!bar->playAction()->isEnabled());

  QVERIFY(openGrowing(window));
  QVERIFY(bar->parentWidget()->isVisibleTo(&window));
  QVERIFY(bar->playAction()->isEnabled());
  QCOMPARE(bar->findChild<QLabel*>("timeText")->text(), QString("0"));
  QCOMPARE(shownCounts(window), QString("1 of 3 nodes, 0 of 1 edges shown."));

  window.setGraph(omx::viewer::SampleGraph::create(), "sample");
  QVERIFY(!window.timeline());
  QVERIFY(!bar->parentWidget()->isVisibleTo(&window));
  QCOMPARE(shownCounts(window), QString());
}

void tst_TimeBar::scrubAndStep_data() {
  QTest::addColumn<int>("slider");
  QTest::addColumn<int>("steps"); // after the slider, at rate 2; negative: back
  QTest::addColumn<QString>("time");
  QTest::addColumn<QString>("counts");
  QTest::newRow("start") << 0 << 0 << "0" << "1 of 3 nodes, 0 of 1 edges shown.";
  QTest::newRow("middle") << 500 << 0 << "5" << "2 of 3 nodes, 1 of 1 edges shown.";
  QTest::newRow("all three") << 700 << 0 << "7" << "3 of 3 nodes, 1 of 1 edges shown.";
  QTest::newRow("end") << 1000 << 0 << "10" << "2 of 3 nodes, 1 of 1 edges shown.";
  QTest::newRow("steps forward") << 0 << 2 << "4" << "2 of 3 nodes, 1 of 1 edges shown.";
  QTest::newRow("step back") << 700 << -1 << "5" << "2 of 3 nodes, 1 of 1 edges shown.";
  QTest::newRow("no step before the start") << 0 << -1 << "0" << "1 of 3 nodes, 0 of 1 edges shown.";
  QTest::newRow("no step past the end") << 900 << 3 << "10" << "2 of 3 nodes, 1 of 1 edges shown.";
}

void tst_TimeBar::scrubAndStep() {
  QFETCH(int, slider);
  QFETCH(int, steps);
  QFETCH(QString, time);
  QFETCH(QString, counts);
  MainWindow window;
  QVERIFY(openGrowing(window));
  TimeBar* bar = window.timeBar();
  bar->setRate(2);
  auto* scrubber = bar->findChild<QSlider*>("timeSlider");
  QVERIFY(scrubber);
  QSignalSpy moved(bar, &TimeBar::timeChanged);
  QVERIFY(moved.isValid());
  // The slider set as a drag sets it.
  scrubber->setSliderPosition(slider);
  for (int i = 0; i < qAbs(steps); ++i)
    (steps > 0 ? bar->stepForwardAction() : bar->stepBackAction())->trigger();
  QCOMPARE(bar->findChild<QLabel*>("timeText")->text(), time);
  QCOMPARE(window.timeline()->axis().format(window.timeline()->time()), time);
  QCOMPARE(shownCounts(window), counts);
  if (slider != 0 || steps > 0)
    QVERIFY(!moved.isEmpty());
}

void tst_TimeBar::ticksAdvanceAtTheRate_data() {
  QTest::addColumn<double>("from");
  QTest::addColumn<double>("rate");
  QTest::addColumn<int>("ticks");
  QTest::addColumn<QString>("time");
  // A tick is 40 ms: 2.5 a second is 0.1 a tick.
  QTest::newRow("four ticks") << 0.0 << 2.5 << 4 << "0.4";
  // Sums of ticks would gather rounding over the seconds.
  QTest::newRow("5 s from 0.5") << 0.5 << 1.5 << 125 << "8";
  QTest::newRow("10 s of 0.3") << 1.0 << 0.3 << 250 << "4";
  QTest::newRow("clamped at the end") << 9.0 << 20.0 << 5 << "10";
}

void tst_TimeBar::ticksAdvanceAtTheRate() {
  QFETCH(double, from);
  QFETCH(double, rate);
  QFETCH(int, ticks);
  QFETCH(QString, time);
  MainWindow window;
  QVERIFY(openGrowing(window));
  TimeBar* bar = window.timeBar();
  bar->setTime(from);
  bar->setRate(rate);
  for (int i = 0; i < ticks; ++i)
    bar->advance();
  QCOMPARE(bar->timeText(), time);
}

// Playing, the bar's timer ticks; pausing stops it.
void tst_TimeBar::playAdvancesOnATimer() {
  MainWindow window;
  QVERIFY(openGrowing(window));
  TimeBar* bar = window.timeBar();
  bar->setTime(0.4);
  bar->setRate(2.5);
  QSignalSpy moved(bar, &TimeBar::timeChanged);
  QVERIFY(moved.isValid());
  bar->setPlaying(true);
  QVERIFY(bar->isPlaying());
  QVERIFY(bar->playAction()->isChecked());
  QVERIFY(moved.wait(2000));
  QVERIFY(moved.wait(2000));
  bar->setPlaying(false);
  QVERIFY(!bar->playAction()->isChecked());
  QVERIFY(moved.size() >= 2);
  // Every tick went the same way: 0.1 on from the one before.
  for (int i = 0; i < moved.size(); ++i)
    QCOMPARE(moved.at(i).at(0).toDouble(), 0.4 + 0.1 * (i + 1));
  const double stopped = bar->time();
  QTest::qWait(3 * TimeBar::TickMilliseconds);
  QCOMPARE(bar->time(), stopped);
}

void tst_TimeBar::playingStopsAtTheEnd() {
  MainWindow window;
  QVERIFY(openGrowing(window));
  TimeBar* bar = window.timeBar();
  bar->setRate(100);
  QSignalSpy playing(bar, &TimeBar::playingChanged);
  QVERIFY(playing.isValid());
  bar->playAction()->trigger();
  QTRY_VERIFY(!bar->isPlaying());
  QCOMPARE(bar->time(), 10.0);
  QCOMPARE(playing.size(), 2);
  QCOMPARE(playing.at(0).at(0).toBool(), true);
  QCOMPARE(playing.at(1).at(0).toBool(), false);
  // Played again from the end, it starts over.
  bar->setRate(1);
  bar->setPlaying(true);
  QCOMPARE(bar->time(), 0.0);
  bar->setPlaying(false);
}

void tst_TimeBar::windowWidensWhatShows_data() {
  QTest::addColumn<double>("time");
  QTest::addColumn<double>("width");
  QTest::addColumn<QString>("counts");
  QTest::newRow("at 10") << 10.0 << 0.0 << "2 of 3 nodes, 1 of 1 edges shown.";
  QTest::newRow("from 7 to 10") << 10.0 << 3.0 << "3 of 3 nodes, 1 of 1 edges shown.";
  QTest::newRow("from 1 to 2") << 2.0 << 1.0 << "1 of 3 nodes, 0 of 1 edges shown.";
  QTest::newRow("from 0 to 3") << 3.0 << 3.0 << "2 of 3 nodes, 0 of 1 edges shown.";
}

void tst_TimeBar::windowWidensWhatShows() {
  QFETCH(double, time);
  QFETCH(double, width);
  QFETCH(QString, counts);
  MainWindow window;
  QVERIFY(openGrowing(window));
  TimeBar* bar = window.timeBar();
  bar->setTime(time);
  bar->setWindow(width);
  QCOMPARE(window.timeline()->window(), width);
  QCOMPARE(shownCounts(window), counts);
}

// One layout over all time: moving the time moves no node and no camera,
// and a node out of sight keeps its place.
void tst_TimeBar::positionsStayPut() {
  MainWindow window;
  QVERIFY(openGrowing(window));
  window.resize(640, 480);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  omx::GlGraphInputData* data =
      window.view()->getGlMainWidget()->getScene()->getGlGraphComposite()->getInputData();
  omx::LayoutProperty* layout = data->getElementLayout();
  QVERIFY(layout);
  omx::Graph* graph = window.graph();
  std::vector<omx::Coord> placed;
  for (omx::node n : nodesOf(graph))
    placed.push_back(layout->getNodeValue(n));
  QCOMPARE(placed.size(), std::size_t(3));
  // Where the user zoomed and panned to, which a fit would undo.
  omx::Camera& camera = window.view()->getGlMainWidget()->getScene()->getCamera();
  camera.setZoom(2.5);
  camera.setCenter(camera.center() + QPointF(7, -3));
  const QPointF center = camera.center();
  const double zoom = camera.zoom();
  // c shows from 6 to 8 only: hidden, shown, hidden again.
  for (double t : {7.0, 0.0, 9.0, 2.5}) {
    window.timeBar()->setTime(t);
    QCOMPARE(data->getElementLayout(), layout);
    std::vector<omx::Coord> now;
    for (omx::node n : nodesOf(graph))
      now.push_back(layout->getNodeValue(n));
    QVERIFY2(now == placed, qPrintable(QString("moved at %1").arg(t)));
    QCOMPARE(camera.center(), center);
    QCOMPARE(camera.zoom(), zoom);
  }
}

// T plays and pauses time, '.' and ',' step it; the Time menu lists them.
void tst_TimeBar::keysAndMenu() {
  MainWindow window;
  QVERIFY(openGrowing(window));
  window.resize(640, 480);
  window.show();
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  TimeBar* bar = window.timeBar();
  bar->setRate(2);
  QTest::keyClick(&window, Qt::Key_Period);
  QCOMPARE(bar->time(), 2.0);
  QTest::keyClick(&window, Qt::Key_Period);
  QTest::keyClick(&window, Qt::Key_Comma);
  QCOMPARE(bar->time(), 2.0);
  QTest::keyClick(&window, Qt::Key_T);
  QVERIFY(bar->isPlaying());
  QTest::keyClick(&window, Qt::Key_T);
  QVERIFY(!bar->isPlaying());

  auto* menu = window.menuBar()->findChild<QMenu*>("timeMenu");
  QVERIFY(menu);
  QStringList listed;
  for (QAction* action : menu->actions())
    if (!action->shortcut().isEmpty())
      listed << action->shortcut().toString();
  QCOMPARE(listed, (QStringList{"T", ",", "."}));
}

void tst_TimeBar::labelOverTheView() {
  MainWindow window;
  QVERIFY(openGrowing(window));
  window.resize(640, 480);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  auto* label = window.view()->getGlMainWidget()->findChild<omx::viewer::TimeLabel*>("timeLabelOverlay");
  QVERIFY(label);
  window.timeBar()->setTime(6.5);
  QCOMPARE(label->text(), QString("6.5"));
  QVERIFY(label->isVisible());
  QCOMPARE(window.timeLabelText(), QString("6.5"));
  window.timeBar()->setTimeShown(false);
  QVERIFY(!label->isVisible());
  QCOMPARE(window.timeLabelText(), QString());
  window.timeBar()->setTime(7);
  QVERIFY(!label->isVisible());
  window.timeBar()->setTimeShown(true);
  QCOMPARE(label->text(), QString("7"));
  QVERIFY(label->isVisible());
}

// In metric mode on a timed attribute, the metric holds its values at the
// current time.
void tst_TimeBar::metricFollowsTimedValues() {
  MainWindow window;
  QVERIFY(openGrowing(window));
  omx::viewer::AnimatorPanel panel(window.activeInteractor()->configurationWidget());
  QString error;
  QVERIFY2(panel.chooseMetric("activity", &error), qPrintable(error));
  auto* activity = window.graph()->getProperty<omx::DoubleProperty>("activity");
  QVERIFY(activity);
  const omx::node a = nodesOf(window.graph()).front();
  window.timeBar()->setTime(2);
  QCOMPARE(activity->getNodeValue(a), 1.0);
  window.timeBar()->setTime(6);
  QCOMPARE(activity->getNodeValue(a), 4.0);

  // A save writes the attribute's own values, not those of the moment.
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString saved = dir.filePath("saved.gexf");
  QCOMPARE(window.saveFile(saved), QString());
  QCOMPARE(activity->getNodeValue(a), 4.0);
  for (const QString& path : {Growing, saved}) {
    omx::viewer::GraphOpener opener([](omx::Graph*, const QString&) { return true; });
    QCOMPARE(opener.open(path), omx::viewer::GraphOpener::Result::Opened);
    const std::unique_ptr<omx::Graph> read = opener.takeGraph();
    auto* readActivity = read->getProperty<omx::DoubleProperty>("activity");
    QVERIFY(readActivity);
    QVERIFY2(readActivity->getNodeValue(nodesOf(read.get()).front()) == 0.0, qPrintable(path));
  }
}

// The rate and the window a user sets come back in the next window, for a
// graph of the same kind of axis.
void tst_TimeBar::rateAndWindowAreKept() {
  {
    MainWindow first;
    QVERIFY(openGrowing(first));
    first.timeBar()->setRate(3);
    first.timeBar()->setWindow(2);
  }
  MainWindow next;
  next.addInteractors();
  QString error;
  QCOMPARE(next.openFile(Growing, &error), MainWindow::OpenResult::Opened);
  QCOMPARE(next.timeBar()->rate(), 3.0);
  QCOMPARE(next.timeBar()->window(), 2.0);
  QCOMPARE(next.timeline()->window(), 2.0);
  QCOMPARE(shownCounts(next), QString("1 of 3 nodes, 0 of 1 edges shown."));
}

QTEST_MAIN(tst_TimeBar)
#include "tst_timebar.moc"
