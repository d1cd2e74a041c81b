// One simulated hour of the animator at its fastest setting: 90,000 frame
// signals, as 60 passes of the looping timeline, at slider -3 in metric mode
// on a graph of 10,000 elements. The frames are handed to the component
// directly, so the hour takes seconds. Memory must stay flat after the first
// pass, and every element must still advance, at its own speed, at the end.

#include <malloc.h>

#include <cmath>
#include <cstddef>
#include <memory>

#include <QComboBox>
#include <QRadioButton>
#include <QSlider>
#include <QtTest>

#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphComposite.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/Interactor.h>
#include <ormel/InteractorComposite.h>
#include <ormel/NodeLinkDiagramComponent.h>
#include <ormel/PluginLister.h>

#include "NodesAndEdgesAnimatorConfigWidget.h"
#include "NodesAndEdgesAnimatorInteractor.h"
#include "TestSupport.h"

#ifdef ORMEL_SANITIZE
// The sanitizer runtime's count of live heap bytes; GCC ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

using omx::edge;
using omx::node;

namespace {

constexpr int nodeCount = 5000;
constexpr int edgeCount = 5000;
constexpr int framesPerPass = 1500; // the timeline's frames 1 to 1500 in 60 s
constexpr int passes = 60;          // one hour
constexpr int fastestSlider = -3;   // every frame signal steps, by 2^3

// A view whose redraw only counts: drawing 10,000 elements 90,000 times is
// the renderer's business, not this test's.
class CountingView : public omx::NodeLinkDiagramComponent {
public:
  long long draws = 0;
  void draw() override { ++draws; }
};

// Bytes the program holds on the heap right now.
std::size_t heapInUse() {
#ifdef ORMEL_SANITIZE
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

omx::GlGraphInputData* dataOf(omx::NodeLinkDiagramComponent* view) {
  return view->getGlMainWidget()->getScene()->getGlGraphComposite()->getInputData();
}

} // namespace

class TestSoak : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }
  void oneHourAtFullSpeed();
};

void TestSoak::oneHourAtFullSpeed() {
  std::unique_ptr<omx::Graph> graph(omx::newGraph());
  auto* nodeMetric = graph->getLocalProperty<omx::DoubleProperty>("load");
  auto* edgeMetric = graph->getLocalProperty<omx::DoubleProperty>("traffic");
  std::vector<node> nodes;
  for (int i = 0; i < nodeCount; ++i) {
    nodes.push_back(graph->addNode());
    nodeMetric->setNodeValue(nodes.back(), i % 100);
  }
  for (int i = 0; i < edgeCount; ++i)
    edgeMetric->setEdgeValue(graph->addEdge(nodes[i], nodes[(i * 7 + 1) % nodeCount]), i % 37);

  CountingView view;
  view.setGraph(graph.get());
  std::unique_ptr<omx::Interactor> interactor(dynamic_cast<omx::Interactor*>(
      omx::PluginLister::getPluginObject("NodesAndEdgesAnimatorInteractor")));
  QVERIFY(interactor);
  interactor->construct();
  std::unique_ptr<NodesAndEdgesAnimatorConfigWidget> panel(
      qobject_cast<NodesAndEdgesAnimatorConfigWidget*>(interactor->configurationWidget()));
  NodesAndEdgesAnimatorInteractorComponent* component = nullptr;
  for (auto* c : *dynamic_cast<omx::InteractorComposite*>(interactor.get()))
    if (auto* animator = qobject_cast<NodesAndEdgesAnimatorInteractorComponent*>(c))
      component = animator;
  QVERIFY(component);

  // The user has set the fastest speed and metric mode with both metrics.
  panel->speedSlider->setValue(fastestSlider);
  interactor->setView(&view);
  interactor->install(view.widget());
  panel->metricRadioButton->click();
  panel->nodesMetricComboBox->setCurrentText("load");
  panel->edgesMetricComboBox->setCurrentText("traffic");
  QVERIFY(component->isMetricSpeed());
  QCOMPARE(component->getFramesPerStep(), fastestSlider);
  QCOMPARE(component->nodeSpeeds().size(), std::size_t(nodeCount));
  QCOMPARE(component->edgeSpeeds().size(), std::size_t(edgeCount));
  omx::IntegerProperty* frames = dataOf(&view)->getElementAnimationFrame();
  QCOMPARE(frames, component->animationFrameProperty());

  const auto pass = [&] {
    for (int frame = 1; frame <= framesPerPass; ++frame)
      component->nextFrame(frame);
    component->timerFinished();
  };

  // The first pass warms up whatever is made once; from then on a step may
  // not take memory it keeps.
  std::vector<int> before(nodeCount + edgeCount);
  pass();
  const std::size_t heapAfterWarmUp = heapInUse();
  for (int i = 1; i < passes - 1; ++i)
    pass();
  for (int i = 0; i < nodeCount; ++i)
    before[i] = frames->getNodeValue(nodes[i]);
  {
    std::unique_ptr<omx::Iterator<edge>> edges(graph->getEdgeIterator());
    for (int i = nodeCount; edges->hasNext(); ++i)
      before[i] = frames->getEdgeValue(edges->next());
  }
  pass();
  const std::size_t heapAtEnd = heapInUse();

  QCOMPARE(view.draws, static_cast<long long>(passes) * framesPerPass);
  const long long grown = static_cast<long long>(heapAtEnd) - static_cast<long long>(heapAfterWarmUp);
  qInfo("heap in use after the first minute: %zu bytes; after the hour: %zu bytes", heapAfterWarmUp, heapAtEnd);
  QVERIFY2(grown <= 16 * 1024, qPrintable(QStringLiteral("the heap grew by %1 bytes in 88,500 steps").arg(grown)));

  // Still advancing in the last minute: every element by its own factor
  // times 8 a step, 1500 steps, within what float positions keep of that
  // after an hour.
  const auto checkAdvance = [&](const auto& speeds, auto valueOf, int offset) {
    for (std::size_t i = 0; i < speeds.size(); ++i) {
      const auto entry = speeds[i];
      const double factor = entry.second.first;
      const int advanced = before[offset + int(i)] - valueOf(entry.first);
      const double expected = factor * 8 * framesPerPass;
      if (std::fabs(advanced - expected) > 0.01 * expected + 1)
        return QStringLiteral("element %1 with factor %2 advanced %3 frames in the last minute, not %4")
            .arg(entry.first.id)
            .arg(factor)
            .arg(advanced)
            .arg(expected);
      // And in all: the hour's position is within 1 % of the exact one.
      const double exact = factor * 8 * passes * framesPerPass;
      if (std::fabs(-double(entry.second.second) - exact) > 0.01 * exact)
        return QStringLiteral("element %1 with factor %2 is at %3 after an hour, not %4")
            .arg(entry.first.id)
            .arg(factor)
            .arg(double(entry.second.second))
            .arg(-exact);
    }
    return QString();
  };
  const QString nodeProblem =
      checkAdvance(component->nodeSpeeds(), [&](node n) { return frames->getNodeValue(n); }, 0);
  QVERIFY2(nodeProblem.isEmpty(), qPrintable(nodeProblem));
  const QString edgeProblem =
      checkAdvance(component->edgeSpeeds(), [&](edge e) { return frames->getEdgeValue(e); }, nodeCount);
  QVERIFY2(edgeProblem.isEmpty(), qPrintable(edgeProblem));

  // The host closes; the interactor goes before the panel it lent out.
  interactor->uninstall();
  interactor->setView(nullptr);
  QVERIFY(dataOf(&view)->getElementAnimationFrame() != frames);
  interactor.reset();
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
