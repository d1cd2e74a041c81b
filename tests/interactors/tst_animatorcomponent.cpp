// Behaviour of the animator component: installation in a view's rendering
// data, frame stepping at manual and metric speeds, and the speed factors.
// The timeline is never left to run: tests call the slots it is connected to.

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QElapsedTimer>
#include <QTimeLine>
#include <QtTest>

#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphComposite.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/NodeLinkDiagramComponent.h>

#include "NodesAndEdgesAnimatorConfigWidget.h"
#include "NodesAndEdgesAnimatorInteractor.h"
#include "IteratorItems.h"
#include "TestSupport.h"

using omx::edge;
using omx::node;

namespace {

// The real view, with its redraws counted and optionally slowed down.
class CountingView : public omx::NodeLinkDiagramComponent {
public:
  int draws = 0;
  int drawMillis = 0; // how long each redraw takes
  // Replaces the real drawing, so nothing is rendered. The empty loop keeps the call from
  // returning before drawMillis have passed, which makes a slow redraw without an event loop.
  void draw() override {
    ++draws;
    if (drawMillis > 0) {
      QElapsedTimer busy;
      busy.start();
      while (busy.elapsed() < drawMillis) {
      }
    }
  }
};

// The panel, with its connection counts in reach.
class ProbePanel : public NodesAndEdgesAnimatorConfigWidget {
public:
  // QObject::receivers() is protected, so only a subclass can offer it to the tests.
  int receiversOf(const char* signal) const { return receivers(signal); }
};

// Follows the view down to the rendering data in use at the moment of the call. Tests fetch it
// anew each time, since a pointer noted earlier would not show that a property had been exchanged.
omx::GlGraphInputData* dataOf(omx::NodeLinkDiagramComponent* view) {
  return view->getGlMainWidget()->getScene()->getGlGraphComposite()->getInputData();
}

// Four nodes holding 2, 4, 7 and 10 in "m", a fifth holding 4, and edges
// whose node-metric differences are 3 (4-7), 0 (4-4), 8 (10-2) and 8 (2-10).
struct MetricGraph {
  // Owns the nodes, edges and properties; m and w below are plain pointers into it and become
  // invalid when a test deletes the properties.
  std::unique_ptr<omx::Graph> graph{omx::newGraph()};
  node n[5];
  edge e[4];
  omx::DoubleProperty* m = nullptr;
  omx::DoubleProperty* w = nullptr;
  MetricGraph() {
    m = graph->getLocalProperty<omx::DoubleProperty>("m");
    const double values[5] = {2, 4, 7, 10, 4};
    for (int i = 0; i < 5; ++i) {
      n[i] = graph->addNode();
      m->setNodeValue(n[i], values[i]);
    }
    e[0] = graph->addEdge(n[1], n[2]);
    e[1] = graph->addEdge(n[1], n[4]);
    // This edge and the next join the same two nodes in opposite directions. A signed difference
    // would give 8 for one and -8 for the other, so equal factors for both show that the size
    // alone counts.
    e[2] = graph->addEdge(n[3], n[0]);
    e[3] = graph->addEdge(n[0], n[3]);
    w = graph->getLocalProperty<omx::DoubleProperty>("w");
    // Runs from 1 to 9 while "m" runs from 2 to 10, so using the bounds of the wrong metric
    // changes the factors.
    const double weights[4] = {1, 3, 5, 9};
    for (int i = 0; i < 4; ++i)
      w->setEdgeValue(e[i], weights[i]);
  }
};

// Every property name of the graph, in the order the graph lists them.
std::vector<std::string> propertyNames(const omx::Graph& graph) {
  return omx::test::items(graph.getPropertyNames());
}

// An entry holds the element, then a pair of speed factor and current position. The result -1
// marks an element without an entry; the factors computed from a metric in these tests lie between
// 0.1 and 1, so the two cannot be confused.
float factorOf(const MetricSpeeds<node>& speeds, node n) {
  for (const auto& entry : speeds)
    if (entry.first == n)
      return entry.second.first;
  return -1.0f;
}

float factorOf(const MetricSpeeds<edge>& speeds, edge e) {
  for (const auto& entry : speeds)
    if (entry.first == e)
      return entry.second.first;
  return -1.0f;
}

} // namespace

class TestAnimatorComponent : public QObject {
  Q_OBJECT

private:
  // The component is given a pointer to the panel and works on the view, and the view shows the
  // fixture's graph. Declared in this order, they are destroyed users first, the same order that
  // cleanup() follows by hand.
  std::unique_ptr<MetricGraph> fixture;
  std::unique_ptr<CountingView> view;
  std::unique_ptr<ProbePanel> panel;
  std::unique_ptr<NodesAndEdgesAnimatorInteractorComponent> component;

  // The property the view reads its animation frames from now: the component's own while it is
  // installed, the view's own before that and after clear().
  omx::IntegerProperty* frames() const { return dataOf(view.get())->getElementAnimationFrame(); }

  // Every node and edge of the fixture reads v.
  bool allRead(int v) const {
    // Looks at the nine elements of the fixture; nodes and edges that a test adds later are not
    // covered.
    for (node n : fixture->n)
      if (frames()->getNodeValue(n) != v)
        return false;
    for (edge e : fixture->e)
      if (frames()->getEdgeValue(e) != v)
        return false;
    return true;
  }

  // Sets up the panel completely before the one call that makes the component read it. Call it
  // after viewChanged(), which fills the combo boxes from the graph: a name that is not yet in a
  // list cannot be selected there.
  void selectMetric(const QString& nodes, const QString& edges, bool diff) {
    panel->nodesMetricComboBox->setCurrentText(nodes);
    panel->edgesMetricComboBox->setCurrentText(edges);
    panel->useDiffCheckBox->setChecked(diff);
    panel->metricRadioButton->setChecked(true);
    component->changeSpeedProperty();
  }

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }

  // Leaves the component uninstalled, so that a test can set the panel first and see whether
  // viewChanged() picks those settings up.
  void init() {
    fixture = std::make_unique<MetricGraph>();
    view = std::make_unique<CountingView>();
    view->setGraph(fixture->graph.get());
    panel = std::make_unique<ProbePanel>();
    component = std::make_unique<NodesAndEdgesAnimatorInteractorComponent>(panel.get());
  }

  void cleanup() {
    // The destructor leaves an installed property where it is: clear first.
    component->clear();
    // Goes before the panel and the view it works with; the graph goes last because the view was
    // given a raw pointer to it. A test may have deleted the view already, and reset() on an empty
    // pointer does nothing.
    component.reset();
    panel.reset();
    view.reset();
    fixture.reset();
  }

  // --- lifecycle --------------------------------------------------------

  void installsOwnPropertyWithZerosAndPausedTimeline() {
    omx::IntegerProperty* original = frames();
    QVERIFY(original);
    // Values other than 0 on nodes and on an edge: if the component reused this property or copied
    // it, allRead(0) would fail.
    original->setAllNodeValue(7);
    original->setEdgeValue(fixture->e[0], -5);

    component->viewChanged(view.get());

    QVERIFY(frames() != original);
    QCOMPARE(frames(), component->animationFrameProperty());
    QVERIFY(allRead(0));
    QCOMPARE(frames()->getGraph(), fixture->graph.get());
    QVERIFY2(!fixture->graph->existLocalProperty(""), "the own property is not added to the graph");
    QCOMPARE(component->view(), view.get());

    QTimeLine* timeline = component->timeLine();
    QVERIFY(timeline);
    QCOMPARE(timeline->parent(), component.get());
    // 60000 ms for 1500 frames is 40 ms a frame, or 25 frames a second. The update interval of 20
    // ms looks at the clock twice within that time.
    QCOMPARE(timeline->duration(), 60000);
    QCOMPARE(timeline->startFrame(), 0);
    QCOMPARE(timeline->endFrame(), 1500);
    QCOMPARE(timeline->easingCurve().type(), QEasingCurve::Linear);
    QCOMPARE(timeline->updateInterval(), 20);
    QCOMPARE(timeline->state(), QTimeLine::Paused);
    QCOMPARE(timeline->currentFrame(), 0);
    QCOMPARE(component->getLastFrame(), 0);
    // Comes from the slider, which stands at 0 in a new panel; a component that has not been
    // installed starts with 1.
    QCOMPARE(component->getFramesPerStep(), 0);
    QVERIFY(!component->isMetricSpeed());

    // The original keeps its values untouched.
    QCOMPARE(original->getNodeValue(fixture->n[2]), 7);
    QCOMPARE(original->getEdgeValue(fixture->e[0]), -5);
  }

  void clearRestoresExactlyThePreviousProperty() {
    omx::IntegerProperty* original = frames();
    // The whole set is compared, so a property left behind or lost would be noticed, not just a
    // wrong animation property.
    const std::set<omx::PropertyInterface*> before = dataOf(view.get())->properties();
    component->clear(); // nothing installed yet
    QCOMPARE(frames(), original);

    component->viewChanged(view.get());
    component->clear();
    QCOMPARE(frames(), original);
    QCOMPARE(dataOf(view.get())->properties(), before);
    QVERIFY(!component->animationFrameProperty());
    QCOMPARE(component->timeLine()->state(), QTimeLine::Paused); // clear() leaves the timeline alone

    // A second clear() has nothing left to give back and must not disturb the property already
    // restored.
    component->clear();
    QCOMPARE(frames(), original);
  }

  void playButtonDecidesWhetherTheTimelineRuns() {
    // Clicked before the installation, when no signal of the panel reaches the component yet, so
    // viewChanged() has to read the button's state itself. The clicks further down test the
    // connected signals instead.
    panel->playButton->click();
    QVERIFY(panel->playButton->isChecked());
    component->viewChanged(view.get());
    QCOMPARE(component->timeLine()->state(), QTimeLine::Running);

    panel->pauseButton->click();
    QCOMPARE(component->timeLine()->state(), QTimeLine::Paused);
    panel->playButton->click();
    QCOMPARE(component->timeLine()->state(), QTimeLine::Running);
    component->timeLine()->stop();
  }

  void repeatedViewChangedKeepsOneConnectionAndOneInstallation() {
    omx::IntegerProperty* original = frames();
    component->viewChanged(view.get());
    QTimeLine* first = component->timeLine();
    // A new timeline could be placed at the address of the old one, so comparing pointers would
    // prove nothing. The guard turns null when the first timeline is deleted.
    QPointer<QTimeLine> firstGuard(first);
    component->viewChanged(view.get());
    component->viewChanged(view.get());
    QVERIFY2(firstGuard.isNull(), "a new init() replaces the timeline");

    emit panel->speedChanges(2);
    // A doubled connection would run the slot twice and still end at 3, so the receiver counts
    // below are what reveal it.
    QCOMPARE(component->getFramesPerStep(), 3);
    QCOMPARE(panel->receiversOf(SIGNAL(speedChanges(int))), 1);
    QCOMPARE(panel->receiversOf(SIGNAL(changeSpeedProperty())), 1);
    // And the play button's: the first disconnect removes it, the second finds none.
    QVERIFY(disconnect(panel->playButton, SIGNAL(toggled(bool)), component.get(), SLOT(playClicked(bool))));
    QVERIFY(!disconnect(panel->playButton, SIGNAL(toggled(bool)), component.get(), SLOT(playClicked(bool))));

    // Installed once: clearing gives back the view's own property.
    component->clear();
    QCOMPARE(frames(), original);
  }

  void secondInitStepsFromFrameZeroOfTheNewTimeline() {
    component->viewChanged(view.get());
    component->nextFrame(40);
    QCOMPARE(component->getLastFrame(), 40);
    component->init();
    QCOMPARE(component->getLastFrame(), 0);
    QCOMPARE(component->timeLine()->currentFrame(), 0);
    component->nextFrame(1);
    // Frame 40 made one step and frame 1 makes the second: init() starts the frame numbers again
    // but keeps the step counter. Had lastFrame stayed at 40, frame 1 would lie behind it and make
    // no step.
    QCOMPARE(frames()->getNodeValue(fixture->n[0]), -2);
  }

  void viewChangedToNullOnlyForgetsTheView() {
    component->viewChanged(view.get());
    omx::IntegerProperty* own = frames();
    component->viewChanged(nullptr);
    QVERIFY(!component->view());
    // The component's property stays in the view's rendering data until clear(), although the
    // component no longer has a view.
    QCOMPARE(frames(), own);
    QCOMPARE(component->timeLine()->state(), QTimeLine::Paused);
  }

  void framesAfterClearOrWithoutViewDoNothing() {
    component->viewChanged(view.get());
    component->nextFrame(1);
    const int drawsBefore = view->draws;
    const int lastFrame = component->getLastFrame();
    component->clear();
    component->nextFrame(5);
    QCOMPARE(view->draws, drawsBefore);
    QCOMPARE(component->getLastFrame(), lastFrame);

    component->viewChanged(view.get());
    // The property is still installed here, but without a view a frame may neither draw nor write.
    // The zeros read at the end come from the new installation, not from the step made before
    // clear().
    component->viewChanged(nullptr);
    const int afterNull = view->draws;
    component->nextFrame(9);
    QCOMPARE(view->draws, afterNull);
    QVERIFY(allRead(0));
  }

  void clearAfterNullViewStillRestores() {
    omx::IntegerProperty* original = frames();
    component->viewChanged(view.get());
    component->viewChanged(nullptr);
    // The component must remember where it installed its property apart from view(), which is null
    // by now.
    component->clear();
    QCOMPARE(frames(), original);
    QVERIFY(!component->animationFrameProperty());
  }

  void clearAfterTheViewIsGoneOnlyDeletesTheOwnProperty() {
    component->viewChanged(view.get());
    component->viewChanged(nullptr);
    // Unlike the test above, the place to restore is gone too, so just the component's own
    // property is left to deal with.
    view.reset();
    component->clear(); // must not touch the deleted view
    QVERIFY(!component->animationFrameProperty());
  }

  void reinstallingOnAnotherViewGivesTheFirstOneItsPropertyBack() {
    omx::IntegerProperty* original = frames();
    CountingView other;
    other.setGraph(fixture->graph.get());
    omx::IntegerProperty* otherOriginal = dataOf(&other)->getElementAnimationFrame();

    component->viewChanged(view.get());
    component->viewChanged(&other);
    QCOMPARE(frames(), original);
    QCOMPARE(dataOf(&other)->getElementAnimationFrame(), component->animationFrameProperty());
    // other is a local and no longer exists when cleanup() runs, so the animator leaves it here.
    component->clear();
    QCOMPARE(dataOf(&other)->getElementAnimationFrame(), otherOriginal);
  }

  void copyConstructorSharesOnlyThePanel() {
    component->viewChanged(view.get());
    // Gives the source a view, filled maps and metric mode, so that the empty values checked in
    // the copy cannot have come from copying.
    selectMetric("m", "w", false);
    NodesAndEdgesAnimatorInteractorComponent copy(*component);
    QCOMPARE(copy.getConfigWidget(), panel.get());
    QVERIFY(!copy.view());
    QVERIFY(!copy.animationFrameProperty());
    QVERIFY(!copy.timeLine());
    QVERIFY(copy.nodeSpeeds().empty());
    QVERIFY(copy.edgeSpeeds().empty());
    QVERIFY(!copy.isMetricSpeed());
    // The source has 0 here, read from the slider; the copy starts from the default of 1.
    QCOMPARE(copy.getFramesPerStep(), 1);
    QCOMPARE(copy.getLastFrame(), 0);
    QCOMPARE(copy.getCurrentTextureFrame(), 0);
    QVERIFY(!copy.parent());
    QVERIFY(!copy.compute(nullptr));
    QVERIFY(!copy.draw(nullptr));
  }

  // --- frame stepping ----------------------------------------------------

  void manualSteps_data() {
    QTest::addColumn<int>("slider");
    QTest::addColumn<QList<int>>("frameSignals");
    QTest::addColumn<QList<int>>("values");     // every element's value after each signal
    QTest::addColumn<QList<int>>("lastFrames"); // lastFrame after each signal
    // The rows follow one rule: a frame makes a step when frame - lastFrame is at least the frames
    // per step. With 0 frames per step that holds for each new frame.
    QTest::newRow("slider 0 steps at every frame")
        << 0 << QList<int>{1, 2, 3} << QList<int>{-1, -2, -3} << QList<int>{1, 2, 3};
    // A slider below zero sets the size of the step to a power of two: 2^3 = 8 at each frame.
    QTest::newRow("slider -3 steps by 8")
        << -3 << QList<int>{1, 2} << QList<int>{-8, -16} << QList<int>{1, 2};
    QTest::newRow("slider -1 steps by 2") << -1 << QList<int>{1} << QList<int>{-2} << QList<int>{1};
    // Slider 2 means 3 frames per step. Frames 1 and 2 are too early, 3 steps, 4 and 5 are less
    // than 3 past it, and 6 steps again.
    QTest::newRow("slider 2 steps every third frame")
        << 2 << QList<int>{1, 2, 3, 4, 5, 6} << QList<int>{0, 0, -1, -1, -1, -2}
        << QList<int>{0, 0, 3, 3, 3, 6};
    // From 3 to 8 are 5 frames, enough for one step but not two. lastFrame moves by whole
    // multiples of 3, to 6 and not to 8, so the late signal does not shift the following steps.
    QTest::newRow("slider 2, a skipped frame steps once on the grid")
        << 2 << QList<int>{3, 8} << QList<int>{-1, -2} << QList<int>{3, 6};
    // From 6 to 13 are 7 frames, one full wait of 6 with 1 left over, so lastFrame becomes 12.
    QTest::newRow("slider 5 waits six frames") << 5 << QList<int>{5, 6, 13}
                                               << QList<int>{0, -1, -2} << QList<int>{0, 6, 12};
    // The frames per step are -3, so 7 - 10 = -3 still passes the comparison, while 3 - 7 = -4
    // does not and leaves lastFrame at 7.
    QTest::newRow("slider -3, up to 3 below lastFrame still steps")
        << -3 << QList<int>{10, 7, 3} << QList<int>{-8, -16, -16} << QList<int>{10, 7, 7};
    // With 0 frames per step, 4 - 4 = 0 is enough and the repeated frame steps again; 3 - 4 = -1
    // is not.
    QTest::newRow("slider 0, the same frame again steps")
        << 0 << QList<int>{4, 4, 3} << QList<int>{-1, -2, -2} << QList<int>{4, 4, 4};
  }

  void manualSteps() {
    QFETCH(int, slider);
    QFETCH(QList<int>, frameSignals);
    QFETCH(QList<int>, values);
    QFETCH(QList<int>, lastFrames);
    panel->speedSlider->setValue(slider); // by code: read at installation
    component->viewChanged(view.get());
    for (int i = 0; i < frameSignals.size(); ++i) {
      const int drawsBefore = view->draws;
      const QString rate = panel->fpsLabel->text();
      component->nextFrame(frameSignals[i]);
      QVERIFY2(allRead(values[i]), qPrintable(QString("after frame %1").arg(frameSignals[i])));
      QCOMPARE(component->getLastFrame(), lastFrames[i]);
      // Read off the expected values: a step changes them, and before the first signal they are 0.
      const bool stepped = i == 0 ? values[i] != 0 : values[i] != values[i - 1];
      // One redraw for a step and none for a frame that is skipped; the rate label, too, may
      // change just with a redraw.
      QCOMPARE(view->draws, drawsBefore + (stepped ? 1 : 0));
      if (!stepped)
        QCOMPARE(panel->fpsLabel->text(), rate);
    }
  }

  void timerFinishedRestartsTheGrid() {
    panel->speedSlider->setValue(2);
    component->viewChanged(view.get());
    component->nextFrame(1499);
    // 1499 is 3 * 499 + 2, so the last step on the grid falls on 1497.
    QCOMPARE(component->getLastFrame(), 1497);
    component->timerFinished();
    QCOMPARE(component->getLastFrame(), 0);
    // The play button was not pressed and the timeline was paused until now, so timerFinished()
    // starts it whatever the button says.
    QCOMPARE(component->timeLine()->state(), QTimeLine::Running);
    QCOMPARE(component->timeLine()->currentFrame(), 0);
    // Stops the real timeline from sending frames of its own among those the test sends by hand.
    component->timeLine()->setPaused(true);
    component->nextFrame(2); // below the grid of the new pass: no step
    QVERIFY(allRead(-1));
    // Works because lastFrame went back to 0: measured from 1497, frame 3 would be far behind and
    // never step. The counter goes on from -1 to -2.
    component->nextFrame(3);
    QVERIFY2(allRead(-2), "the second pass steps at the same frames as the first");
  }

  void timerFinishedWhileRunningStartsAgain() {
    panel->playButton->click();
    component->viewChanged(view.get());
    component->nextFrame(30);
    // QTimeLine::start() warns and does nothing on a timeline that is running, so timerFinished()
    // has to cope with this state as well as with a finished one.
    component->timerFinished();
    QCOMPARE(component->timeLine()->state(), QTimeLine::Running);
    QCOMPARE(component->timeLine()->currentFrame(), 0);
    QCOMPARE(component->getLastFrame(), 0);
    component->timeLine()->stop();
  }

  void sliderChangesApplyFromTheNextFrame() {
    panel->speedSlider->setValue(5);
    component->viewChanged(view.get());
    component->nextFrame(1);
    QVERIFY(allRead(0));
    component->speedChanges(0);
    QCOMPARE(component->getFramesPerStep(), 0);
    component->nextFrame(2);
    QVERIFY(allRead(-1));
    component->speedChanges(5);
    QCOMPARE(component->getFramesPerStep(), 6);
    // Five frames after the last step at 2, one short of the new wait of 6.
    component->nextFrame(7);
    QVERIFY(allRead(-1));
    component->nextFrame(8);
    QVERIFY(allRead(-2));
    // The wait is counted from the last step, 2 + 6 = 8. Multiples of 6 counted from frame 0 would
    // have put lastFrame at 6.
    QCOMPARE(component->getLastFrame(), 8);
  }

  void speedTable_data() {
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("framesPerStep");
    // Positive speeds wait one frame more than they say; zero and below
    // step at every frame, doubling the step for each unit below zero.
    QTest::newRow("INT_MIN") << INT_MIN << INT_MIN;
    QTest::newRow("-40") << -40 << -40;
    QTest::newRow("-3") << -3 << -3;
    QTest::newRow("-1") << -1 << -1;
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1") << 1 << 2;
    QTest::newRow("2") << 2 << 3;
    QTest::newRow("5") << 5 << 6;
    QTest::newRow("1000") << 1000 << 1001;
    QTest::newRow("INT_MAX - 1") << INT_MAX - 1 << INT_MAX;
    // Adding the one frame here would overflow a signed int, which is undefined, so the largest
    // value is kept as it is.
    QTest::newRow("INT_MAX stays, without overflow") << INT_MAX << INT_MAX;
  }

  void speedTable() {
    QFETCH(int, speed);
    QFETCH(int, framesPerStep);
    // Called without a view: the slot just sets the number and needs no installation.
    component->speedChanges(speed);
    QCOMPARE(component->getFramesPerStep(), framesPerStep);
  }

  void veryNegativeSpeedCapsTheStep() {
    component->viewChanged(view.get());
    component->speedChanges(-40);
    component->nextFrame(1);
    // Doubling 40 times does not fit an int, so the step stops growing at 2^30 = 1073741824.
    QVERIFY(allRead(-(1 << 30)));
    component->speedChanges(INT_MIN);
    component->nextFrame(2);
    QVERIFY2(allRead(INT_MIN), "2^30 + 2^30 wraps to INT_MIN, negated without overflow");
  }

  void metricStepsAccumulatePositions() {
    // With bounds 0 and 0.9 a value v gets the factor v + 0.1.
    auto* half = fixture->graph->getLocalProperty<omx::DoubleProperty>("half");
    half->setAllNodeValue(0.9);
    half->setNodeValue(fixture->n[0], 0.4);
    half->setNodeValue(fixture->n[1], 0.0);
    component->viewChanged(view.get());
    selectMetric("half", "w", false);
    // 0.4 / 0.9 * 0.9 + 0.1 = 0.5. The 0.0 on the second node is what sets the lower bound.
    QCOMPARE(factorOf(component->nodeSpeeds(), fixture->n[0]), 0.5f);
    QCOMPARE(factorOf(component->nodeSpeeds(), fixture->n[2]), 1.0f);

    // The positions are -0.5, -1.0, -1.5 and -2.0. The fraction is cut off towards zero, giving 0,
    // -1, -1, -2; rounding down would give -1 at the first frame already.
    const QList<int> halfSpeed{0, -1, -1, -2};
    const QList<int> fullSpeed{-1, -2, -3, -4};
    for (int i = 0; i < 4; ++i) {
      component->nextFrame(i + 1);
      QCOMPARE(frames()->getNodeValue(fixture->n[0]), halfSpeed[i]);
      QCOMPARE(frames()->getNodeValue(fixture->n[2]), fullSpeed[i]);
    }

    component->speedChanges(-3);
    selectMetric("half", "w", false); // rebuild: positions back to 0
    component->nextFrame(5);
    component->nextFrame(6);
    // With a step of 8 this node moves by 4 a frame, from 0 to -4 and -8. Without the rebuild it
    // would go on from -2 and reach -10.
    QCOMPARE(frames()->getNodeValue(fixture->n[0]), -8);
    QCOMPARE(frames()->getNodeValue(fixture->n[2]), -16);
  }

  void elementsAddedAfterARebuildAreNotWritten() {
    component->viewChanged(view.get());
    selectMetric("m", "w", false);
    // The maps were built before these two elements existed. Metric steps write just the elements
    // in the maps, so the marks 42 and 43 set below must survive.
    const node late = fixture->graph->addNode();
    const edge lateEdge = fixture->graph->addEdge(late, fixture->n[0]);
    frames()->setNodeValue(late, 42);
    frames()->setEdgeValue(lateEdge, 43);
    component->nextFrame(1);
    component->nextFrame(2);
    QCOMPARE(frames()->getNodeValue(late), 42);
    QCOMPARE(frames()->getEdgeValue(lateEdge), 43);
    QCOMPARE(frames()->getNodeValue(fixture->n[3]), -2);
  }

  void metricToManualKeepsTheCounter() {
    component->viewChanged(view.get());
    component->nextFrame(1);
    component->nextFrame(2);
    QVERIFY(allRead(-2));
    selectMetric("m", "w", false);
    component->nextFrame(3);
    // The metric step moved the positions in the maps and left the manual counter at the 2 steps
    // made before.
    QCOMPARE(component->getCurrentTextureFrame(), 2);
    panel->manuelRadioButton->setChecked(true);
    component->changeSpeedProperty();
    QVERIFY(!component->isMetricSpeed());
    QVERIFY2(!component->nodeSpeeds().empty(), "manual mode keeps the maps");
    component->nextFrame(4);
    // Manual mode writes the counter, now 3, to all elements and so replaces the differing metric
    // positions.
    QVERIFY(allRead(-3));
  }

  void nonFiniteAndHugePositionsGiveDefinedValues() {
    auto* wild = fixture->graph->getLocalProperty<omx::DoubleProperty>("wild");
    wild->setNodeValue(fixture->n[0], std::numeric_limits<double>::quiet_NaN());
    wild->setNodeValue(fixture->n[1], std::numeric_limits<double>::infinity());
    wild->setNodeValue(fixture->n[2], -1e300);
    wild->setNodeValue(fixture->n[3], 1e300);
    component->viewChanged(view.get());
    selectMetric("wild", "wild", false);
    // Steps of 2^30 bring the positions past the int range within a few frames.
    component->speedChanges(-30);
    for (int f = 1; f <= 4; ++f)
      component->nextFrame(f);
    // NaN positions read 0; finite positions that left the int range clamp.
    QCOMPARE(frames()->getNodeValue(fixture->n[0]), 0);
    QCOMPARE(frames()->getNodeValue(fixture->n[1]), 0);
    // Positions run downwards from 0, so a positive value would mean that a conversion had wrapped
    // round.
    for (node n : fixture->n)
      QVERIFY(frames()->getNodeValue(n) <= 0);

    // Factor 1.0 at 2^30 frames a step leaves the int range on the third step.
    selectMetric("m", "w", false);
    for (int f = 5; f <= 7; ++f)
      component->nextFrame(f);
    // Three steps give -3 * 2^30 = -3221225472, which is below INT_MIN and is held there.
    QCOMPARE(frames()->getNodeValue(fixture->n[3]), INT_MIN);
  }

  // --- metric speeds ----------------------------------------------------

  void nodeFactors() {
    component->viewChanged(view.get());
    selectMetric("m", "w", false);
    const auto& speeds = component->nodeSpeeds();
    QCOMPARE(speeds.size(), size_t(5));
    // The entries are sorted by element, and the strict order also shows that no element occurs
    // twice.
    for (size_t i = 1; i < speeds.size(); ++i)
      QVERIFY(speeds[i - 1].first < speeds[i].first);
    QCOMPARE(factorOf(speeds, fixture->n[0]), 0.1f);
    // The value 4 between 2 and 10: (4 - 2) / 8 * 0.9 + 0.1 = 0.325. The lowest value gets 0.1
    // rather than 0, so its element still moves.
    QCOMPARE(factorOf(speeds, fixture->n[1]), static_cast<float>(0.325));
    QCOMPARE(factorOf(speeds, fixture->n[2]), static_cast<float>(0.6625));
    QCOMPARE(factorOf(speeds, fixture->n[3]), 1.0f);
    for (const auto& entry : speeds)
      QCOMPARE(entry.second.second, 0.0f);
    // Edges by "w", 1..9: its own bounds, not the node bounds.
    QCOMPARE(factorOf(component->edgeSpeeds(), fixture->e[0]), 0.1f);
    // The weight 3 lies 2 above the lowest of 1, in a range of 8, which gives 0.325. Bounds of 2
    // and 10 would give 0.2125.
    QCOMPARE(factorOf(component->edgeSpeeds(), fixture->e[1]), static_cast<float>(2.0 / 8 * 0.9 + 0.1));
    QCOMPARE(factorOf(component->edgeSpeeds(), fixture->e[3]), 1.0f);
  }

  void factorsAreRoundedOnlyAtTheEnd() {
    // 1001 values evenly between 2 and 10: computing in float, or with float
    // constants, gives another nearest float for many of them.
    std::unique_ptr<omx::Graph> g(omx::newGraph());
    auto* metric = g->getLocalProperty<omx::DoubleProperty>("spread");
    std::vector<double> values;
    for (int i = 0; i <= 1000; ++i) {
      values.push_back(2.0 + 8.0 * i / 1000);
      metric->setNodeValue(g->addNode(), values.back());
    }
    CountingView v;
    v.setGraph(g.get());
    component->viewChanged(&v);
    selectMetric("spread", "spread", false);
    const auto& speeds = component->nodeSpeeds();
    QCOMPARE(speeds.size(), values.size());
    // Indexing both lists alike relies on the nodes being numbered in the order they were added
    // and the entries being sorted by node.
    for (size_t i = 0; i < values.size(); ++i) {
      const float expected = static_cast<float>(((values[i] - 2.0) / (10.0 - 2.0)) * 0.9 + 0.1);
      // Uses == because QCOMPARE compares floats with a tolerance, which would let a neighbouring
      // float pass.
      QVERIFY2(speeds[i].second.first == expected, qPrintable(QString("value %1").arg(values[i], 0, 'g', 17)));
    }
    // Both the view and the graph are locals, so the animator has to leave them before the test
    // returns.
    component->clear();
  }

  void differenceFactors() {
    component->viewChanged(view.get());
    selectMetric("m", "w", true);
    const auto& speeds = component->edgeSpeeds();
    QCOMPARE(speeds.size(), size_t(4));
    // A difference of 3 between the bounds 0 and 8: 3 / 8 * 0.9 + 0.1 = 0.4375. By "w", which is
    // still selected, this edge would get 0.1.
    QCOMPARE(factorOf(speeds, fixture->e[0]), 0.4375f);
    QCOMPARE(factorOf(speeds, fixture->e[1]), 0.1f);
    QCOMPARE(factorOf(speeds, fixture->e[2]), 1.0f);
    QCOMPARE(factorOf(speeds, fixture->e[3]), 1.0f);
  }

  void equalValuesGiveFullSpeed_data() {
    QTest::addColumn<bool>("diff");
    QTest::newRow("edge metric") << false;
    QTest::newRow("difference") << true;
  }

  void equalValuesGiveFullSpeed() {
    QFETCH(bool, diff);
    auto* flat = fixture->graph->getLocalProperty<omx::DoubleProperty>("flat");
    flat->setAllNodeValue(3.0);
    flat->setAllEdgeValue(3.0);
    component->viewChanged(view.get());
    // With all values at 3 the highest equals the lowest, and scaling would divide by zero. In
    // difference mode each edge gives 3 - 3 = 0, the same case.
    selectMetric("flat", "flat", diff);
    for (const auto& entry : component->nodeSpeeds())
      QCOMPARE(entry.second, std::make_pair(1.0f, 0.0f));
    QCOMPARE(component->edgeSpeeds().size(), size_t(4));
    for (const auto& entry : component->edgeSpeeds())
      QCOMPARE(entry.second, std::make_pair(1.0f, 0.0f));
  }

  void missingNamesRunAtFullSpeedAndAddNothing() {
    // The lists were filled while "m" and "w" existed; then the graph lost them.
    component->viewChanged(view.get());
    panel->edgesMetricComboBox->setCurrentText("w");
    panel->useDiffCheckBox->setChecked(true);
    // Nothing refreshes the combo boxes after this, so they still offer names the graph no longer
    // has.
    fixture->graph->delLocalProperty("m");
    fixture->graph->delLocalProperty("w");
    // The graph deleted both properties, so the pointers would dangle.
    fixture->m = fixture->w = nullptr;
    const std::vector<std::string> before = propertyNames(*fixture->graph);
    panel->metricRadioButton->setChecked(true);
    component->changeSpeedProperty();
    // getLocalProperty() creates a property that is missing, as these tests use it themselves, so
    // looking a metric up that way would show here as a new name.
    QCOMPARE(propertyNames(*fixture->graph), before);
    QVERIFY(!fixture->graph->existProperty("m"));
    QCOMPARE(component->nodeSpeeds().size(), size_t(5));
    for (const auto& entry : component->nodeSpeeds())
      QCOMPARE(entry.second.first, 1.0f);
    QCOMPARE(component->edgeSpeeds().size(), size_t(4));
    for (const auto& entry : component->edgeSpeeds())
      QCOMPARE(entry.second.first, 1.0f);
  }

  void nameOfAnotherTypeRunsAtFullSpeed() {
    component->viewChanged(view.get());
    fixture->graph->delLocalProperty("m");
    fixture->m = nullptr;
    // The name exists again but holds integers, so it must not be used as a double metric.
    // Difference mode is on, so the edges depend on this node property as well and also fall back
    // to 1.0.
    fixture->graph->getLocalProperty<omx::IntegerProperty>("m");
    selectMetric("m", "w", true);
    QCOMPARE(component->nodeSpeeds().size(), size_t(5));
    for (const auto& entry : component->nodeSpeeds())
      QCOMPARE(entry.second.first, 1.0f);
    for (const auto& entry : component->edgeSpeeds())
      QCOMPARE(entry.second.first, 1.0f);
  }

  void emptyListsRunAtFullSpeedAndAddNothing() {
    std::unique_ptr<omx::Graph> bare(omx::newGraph());
    const node a = bare->addNode();
    CountingView bareView;
    bareView.setGraph(bare.get());
    // Taken after setGraph(), because the view adds its rendering properties to the graph then.
    const std::vector<std::string> before = propertyNames(*bare);
    panel->metricRadioButton->setChecked(true);
    // Metric mode was chosen beforehand, so the installation alone has to build the maps;
    // changeSpeedProperty() is not called here.
    component->viewChanged(&bareView);
    QCOMPARE(panel->nodesMetricComboBox->count(), 0);
    QVERIFY(!bare->existLocalProperty(""));
    QCOMPARE(propertyNames(*bare), before);
    QCOMPARE(component->nodeSpeeds().size(), size_t(1));
    QCOMPARE(component->nodeSpeeds()[0].first, a);
    QCOMPARE(component->nodeSpeeds()[0].second.first, 1.0f);
    QVERIFY(component->edgeSpeeds().empty());
    component->clear();
  }

  // --- switching graphs ---------------------------------------------------

  void switchingGraphs_data() {
    QTest::addColumn<bool>("metric");
    QTest::addColumn<bool>("clearFirst"); // as a host does: uninstall, rebind, install
    QTest::newRow("metric mode") << true << true;
    // The view changes its graph while the component's property is still in its rendering data,
    // without a clear() in between.
    QTest::newRow("metric mode, rebound while installed") << true << false;
    QTest::newRow("manual mode") << false << true;
  }

  // The fixture ("m", "w") and a second graph whose one double property is
  // "x": 0 and 4 on its two nodes, 1 on its edge. Switching back and forth
  // leaves both graphs' property names exactly as they were, and each run
  // uses the shown graph's own names.
  void switchingGraphs() {
    QFETCH(bool, metric);
    QFETCH(bool, clearFirst);
    std::unique_ptr<omx::Graph> other(omx::newGraph());
    const node p = other->addNode();
    const node q = other->addNode();
    const edge pq = other->addEdge(p, q);
    auto* x = other->getLocalProperty<omx::DoubleProperty>("x");
    // The other node keeps the default of 0, so the bounds of "x" on the nodes are 0 and 4.
    x->setNodeValue(q, 4.0);
    x->setEdgeValue(pq, 1.0);
    // A property of another type that must not be offered as the metric: the combo boxes have to
    // end up on "x".
    other->getLocalProperty<omx::IntegerProperty>("count");
    // The view adds its rendering properties to a graph it is first given.
    view->setGraph(other.get());
    view->setGraph(fixture->graph.get());
    const std::vector<std::string> fixtureNames = propertyNames(*fixture->graph);
    const std::vector<std::string> otherNames = propertyNames(*other);

    component->viewChanged(view.get());
    if (metric)
      selectMetric("w", "w", false);
    else
      panel->manuelRadioButton->setChecked(true);
    // Comes back to the second graph at the end, so a graph that was left and shown again is
    // covered too. The test selects no metric in the loop; viewChanged() has to refill the lists
    // and rebuild the maps.
    for (omx::Graph* shown : {other.get(), fixture->graph.get(), other.get()}) {
      if (clearFirst)
        component->clear();
      view->setGraph(shown);
      component->viewChanged(view.get());
      component->nextFrame(1);
      QCOMPARE(propertyNames(*fixture->graph), fixtureNames);
      QCOMPARE(propertyNames(*other), otherNames);
    }
    QCOMPARE(panel->nodesMetricComboBox->currentText(), QString("x"));
    QCOMPARE(panel->edgesMetricComboBox->currentText(), QString("x"));
    QCOMPARE(component->isMetricSpeed(), metric);
    if (metric) {
      QCOMPARE(factorOf(component->nodeSpeeds(), p), 0.1f);
      QCOMPARE(factorOf(component->nodeSpeeds(), q), 1.0f);
      // The only edge is both the lowest and the highest value, so it runs at full speed.
      QCOMPARE(factorOf(component->edgeSpeeds(), pq), 1.0f);
    }
    component->clear();
    // The view outlives this test but the second graph does not, so the view gets the fixture's
    // graph back.
    view->setGraph(fixture->graph.get());
  }

  // The view is given another graph while the animator is installed, and the
  // first graph is then deleted: clear() leaves the second graph's rendering
  // data as it is and touches nothing of the first (the sanitizer build
  // reports any use of the deleted graph or its properties).
  void clearAfterTheFirstGraphIsDeleted() {
    std::unique_ptr<omx::Graph> first(omx::newGraph());
    first->addNode();
    CountingView v;
    v.setGraph(first.get());
    panel->metricRadioButton->setChecked(true);
    component->viewChanged(&v);
    QVERIFY(component->animationFrameProperty());
    QCOMPARE(component->animationFrameProperty()->getGraph(), first.get());

    // Puts the second graph's own property into the rendering data, so the component's is no
    // longer the one in use there and clear() has nothing to restore.
    v.setGraph(fixture->graph.get());
    omx::IntegerProperty* secondsOwn = dataOf(&v)->getElementAnimationFrame();
    QVERIFY(secondsOwn != component->animationFrameProperty());
    first.reset();

    component->clear();
    QVERIFY(!component->animationFrameProperty());
    QCOMPARE(dataOf(&v)->getElementAnimationFrame(), secondsOwn);
    // The second graph must still have the property under its name, not just the view's rendering
    // data.
    QCOMPARE(fixture->graph->getProperty(omx::GlGraphInputData::ANIMATION_FRAME_PROPERTY), secondsOwn);
    component->clear();
    QCOMPARE(dataOf(&v)->getElementAnimationFrame(), secondsOwn);
  }

  void boundsComeFromTheMetricsOwnGraph() {
    // The view draws a subgraph; the metric belongs to the root, where one
    // more node holds 100, so the drawn nodes' factors stay low.
    omx::Graph* sub = fixture->graph->addSubGraph("part");
    for (int i = 0; i < 4; ++i)
      sub->addNode(fixture->n[i]);
    const node extra = fixture->graph->addNode();
    // Outside the subgraph, but it raises the upper bound of "m" from 10 to 100.
    fixture->m->setNodeValue(extra, 100.0);
    fixture->m->setNodeValue(fixture->n[0], 0.0);
    CountingView subView;
    subView.setGraph(sub);
    component->viewChanged(&subView);
    selectMetric("m", "w", false);
    const auto& speeds = component->nodeSpeeds();
    QCOMPARE(speeds.size(), size_t(4));
    QCOMPARE(factorOf(speeds, fixture->n[0]), 0.1f);
    // 10 / 100 * 0.9 + 0.1 = 0.19. With bounds from the drawn nodes alone, 10 would be the highest
    // value and the factor 1.0.
    QCOMPARE(factorOf(speeds, fixture->n[3]), static_cast<float>(10.0 / 100.0 * 0.9 + 0.1));
    component->clear();
  }

  void manualRunKeepsMapsAndMetricRunRebuilds() {
    component->viewChanged(view.get());
    selectMetric("m", "w", false);
    component->nextFrame(1);
    panel->manuelRadioButton->setChecked(true);
    component->changeSpeedProperty();
    // Entry 3 is the node with factor 1.0, moved by the one metric step. Its position is kept
    // through manual mode and goes back to 0 when metric mode is chosen again.
    QVERIFY(component->nodeSpeeds()[3].second.second < 0.0f);
    selectMetric("m", "w", false);
    for (const auto& entry : component->nodeSpeeds())
      QCOMPARE(entry.second.second, 0.0f);
  }

  void graphWithoutEdgesFillsOnlyNodes() {
    std::unique_ptr<omx::Graph> g(omx::newGraph());
    g->addNode();
    g->addNode();
    CountingView v;
    v.setGraph(g.get());
    component->viewChanged(&v);
    selectMetric("", "", false);
    QCOMPARE(component->nodeSpeeds().size(), size_t(2));
    QVERIFY(component->edgeSpeeds().empty());
    component->clear();
  }

  void withoutViewNothingIsComputed() {
    panel->metricRadioButton->setChecked(true);
    component->changeSpeedProperty();
    // The radio button alone does not switch the mode: without a view there is no graph to take
    // speeds from.
    QVERIFY(!component->isMetricSpeed());
    QVERIFY(component->nodeSpeeds().empty());
  }

  // --- redraw rate -------------------------------------------------------

  void rateOfAFastRedraw() {
    component->viewChanged(view.get());
    component->nextFrame(1);
    // A redraw that does nothing takes less than a millisecond (at most one
    // on a slow machine): the text is 0 then, never a division by zero.
    const QString text = panel->fpsLabel->text();
    QVERIFY2(text == "0" || text == "1000", qPrintable(text));
  }

  void rateOfASlowRedraw() {
    view->drawMillis = 260;
    component->viewChanged(view.get());
    component->nextFrame(1);
    bool ok = false;
    const int rate = panel->fpsLabel->text().toInt(&ok);
    QVERIFY(ok);
    // 1000 / 260 gives 3 in whole numbers. The lower limit of 1 allows for a slow machine, up to a
    // full second for the redraw.
    QVERIFY2(rate >= 1 && rate <= 3, qPrintable(panel->fpsLabel->text()));
  }
};

// Supplies a main() that creates the QApplication first, which the panel and the views need before
// they can be built.
QTEST_MAIN(TestAnimatorComponent)
#include "tst_animatorcomponent.moc"
