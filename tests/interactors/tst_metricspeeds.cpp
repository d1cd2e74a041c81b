// The animator's metric-speed entries, kept as parallel arrays whose ids are
// implicit while they run consecutively, and the frame steps that write them
// to the elements, whatever the drawn graph's ids look like.

#include <memory>
#include <vector>

#include <QCheckBox>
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
#include <ormel/NodeLinkDiagramComponent.h>

#include "NodesAndEdgesAnimatorConfigWidget.h"
#include "NodesAndEdgesAnimatorInteractor.h"
#include "TestSupport.h"

using omx::edge;
using omx::node;

namespace {

class SilentView : public omx::NodeLinkDiagramComponent {
public:
  void draw() override {}
};

} // namespace

class TestMetricSpeeds : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }

  void entriesKeepTheirElements_data() {
    QTest::addColumn<QList<unsigned>>("ids");
    QTest::addColumn<bool>("consecutive");
    QTest::newRow("none") << QList<unsigned>{} << true;
    QTest::newRow("from 0") << QList<unsigned>{0, 1, 2, 3} << true;
    QTest::newRow("from 7") << QList<unsigned>{7, 8, 9} << true;
    QTest::newRow("one") << QList<unsigned>{5} << true;
    QTest::newRow("a gap after two") << QList<unsigned>{0, 1, 3, 4, 9} << false;
    QTest::newRow("a gap at once") << QList<unsigned>{2, 6} << false;
  }

  void entriesKeepTheirElements() {
    QFETCH(QList<unsigned>, ids);
    QFETCH(bool, consecutive);
    MetricSpeeds<node> speeds;
    // Filled twice: a clear() leaves nothing of the first filling behind.
    for (unsigned offset : {100u, 0u}) {
      speeds.clear();
      speeds.reserve(static_cast<std::size_t>(ids.size()));
      for (int i = 0; i < ids.size(); ++i)
        speeds.append(node(ids[i] + offset), 0.25f * static_cast<float>(i + 1));
    }
    QCOMPARE(speeds.size(), std::size_t(ids.size()));
    QCOMPARE(speeds.empty(), ids.isEmpty());
    QCOMPARE(speeds.consecutive(), consecutive);
    std::size_t i = 0;
    for (const auto& entry : speeds) {
      QCOMPARE(entry.first, node(ids[int(i)]));
      QCOMPARE(entry.second, std::make_pair(0.25f * static_cast<float>(i + 1), 0.0f));
      QCOMPARE(speeds[i].first, entry.first);
      QCOMPARE(speeds.element(i), entry.first);
      ++i;
    }
    QCOMPARE(i, speeds.size());
  }

  void stepsWriteTheRightElements_data() {
    QTest::addColumn<QList<unsigned>>("deletedNodes");
    QTest::addColumn<QList<unsigned>>("deletedEdges");
    QTest::addColumn<int>("firstDrawn"); // -1: the root; else a subgraph of the nodes from that id
    QTest::newRow("ids from 0") << QList<unsigned>{} << QList<unsigned>{} << -1;
    QTest::newRow("a deleted node and edge") << QList<unsigned>{2} << QList<unsigned>{5} << -1;
    QTest::newRow("a subgraph from id 3") << QList<unsigned>{} << QList<unsigned>{} << 3;
    QTest::newRow("a subgraph with a gap") << QList<unsigned>{5} << QList<unsigned>{} << 3;
  }

  // Nodes 0..7 holding 0, 3, 6, 9, 0, 3, 6, 9 in "m": factors 0.1, 0.4, 0.7
  // and 1.0, so that after three steps they read 0, -1, -2 and -3; edges
  // from node i to i + 1 holding the metric of their source in "m" too.
  void stepsWriteTheRightElements() {
    QFETCH(QList<unsigned>, deletedNodes);
    QFETCH(QList<unsigned>, deletedEdges);
    QFETCH(int, firstDrawn);

    std::unique_ptr<omx::Graph> root(omx::newGraph());
    auto* m = root->getLocalProperty<omx::DoubleProperty>("m");
    for (unsigned i = 0; i < 8; ++i)
      m->setNodeValue(root->addNode(), 3.0 * (i % 4));
    for (unsigned i = 0; i + 1 < 8; ++i)
      m->setEdgeValue(root->addEdge(node(i), node(i + 1)), 3.0 * (i % 4));
    for (unsigned id : deletedEdges)
      root->delEdge(edge(id));
    for (unsigned id : deletedNodes)
      root->delNode(node(id));
    omx::Graph* drawn = root.get();
    if (firstDrawn >= 0) {
      drawn = root->addSubGraph("part");
      for (unsigned i = unsigned(firstDrawn); i < 8; ++i)
        drawn->addNode(node(i));
      for (unsigned i = 0; i + 1 < 8; ++i)
        if (drawn->isElement(node(i)) && drawn->isElement(node(i + 1)) && root->isElement(edge(i)))
          drawn->addEdge(edge(i));
    }

    SilentView view;
    view.setGraph(drawn);
    NodesAndEdgesAnimatorConfigWidget panel;
    panel.speedSlider->setValue(0);
    panel.metricRadioButton->setChecked(true);
    NodesAndEdgesAnimatorInteractorComponent component(&panel);
    component.viewChanged(&view);
    panel.nodesMetricComboBox->setCurrentText("m");
    panel.edgesMetricComboBox->setCurrentText("m");
    component.changeSpeedProperty();
    for (int frame = 1; frame <= 3; ++frame)
      component.nextFrame(frame);

    omx::IntegerProperty* frames = component.animationFrameProperty();
    QVERIFY(frames);
    const int expected[4] = {0, -1, -2, -3};
    for (unsigned i = 0; i < 8; ++i) {
      // Elements that the drawn graph lacks keep the 0 of the installation.
      const int nodeValue = drawn->isElement(node(i)) ? expected[i % 4] : 0;
      QVERIFY2(frames->getNodeValue(node(i)) == nodeValue,
               qPrintable(QString("node %1 reads %2").arg(i).arg(frames->getNodeValue(node(i)))));
      if (i + 1 < 8) {
        const int edgeValue = drawn->isElement(edge(i)) ? expected[i % 4] : 0;
        QVERIFY2(frames->getEdgeValue(edge(i)) == edgeValue,
                 qPrintable(QString("edge %1 reads %2").arg(i).arg(frames->getEdgeValue(edge(i)))));
      }
    }
    component.clear();
  }
};

QTEST_MAIN(TestMetricSpeeds)
#include "tst_metricspeeds.moc"
