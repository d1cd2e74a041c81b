// The work that the next picture's bands and threads are planned from: the
// pixels that painted elements cover count.

#include <memory>

#include <QImage>
#include <QtTest>

#include <ormel/GlGraphInputData.h>
#include <ormel/GlScene.h>
#include <ormel/Graph.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/ViewSettings.h>

#include "TestSupport.h"
#include "render/EdgeShapes.h"
#include "render/ElementSelection.h"
#include "render/FrameBins.h"
#include "render/FramePlan.h"
#include "render/PictureContext.h"

class TestFramePlan : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }

  void paintedNodesCountTheirPixels_data() {
    QTest::addColumn<double>("share"); // of the view's side a node may take
    QTest::addColumn<int>("work");
    // One band: a call, and a work for each 16 pixels of the node.
    QTest::newRow("100 x 100 pixels") << 0.25 << 16 + 100 * 100 / 16;
    QTest::newRow("200 x 200 pixels") << 0.5 << 16 + 200 * 200 / 16;
  }

  // A single square node, far larger in the world than the view, held to
  // a share of the 400 x 400 view's side and drawn in its middle.
  void paintedNodesCountTheirPixels() {
    QFETCH(double, share);
    QFETCH(int, work);
    std::unique_ptr<omx::Graph> graph(omx::newGraph());
    omx::GlGraphInputData data(graph.get());
    const omx::node n = graph->addNode();
    data.getElementLayout()->setNodeValue(n, {0, 0, 0});
    data.getElementSize()->setNodeValue(n, {1000, 1000, 1000});
    omx::GlScene scene(graph.get());
    omx::GlGraphInputData& drawn = *scene.getGlGraphComposite()->getInputData();
    omx::ViewSettings settings = drawn.viewSettings();
    settings.maxNodeShare = share;
    settings.labels = false;
    drawn.setViewSettings(settings);

    const QSizeF viewport(400, 400);
    omx::ParallelEdgesTable parallel;
    omx::PictureContext context;
    QVERIFY(omx::makePicture(drawn, scene.getCamera(), viewport, parallel, context));
    omx::ElementSelection selection;
    const omx::Selection selected = selection.select(context, scene.getCamera(), viewport, 1);
    const QImage image(viewport.toSize(), QImage::Format_ARGB32_Premultiplied);
    const omx::FramePlan plan(image, 1, 1);
    QCOMPARE(int(plan.bands().size()), 1);
    omx::FrameBins bins;
    const omx::FrameBins::Totals totals = bins.bin(context, selection.order(), selected, plan);
    QCOMPARE(int(totals.nodes), 1);
    QCOMPARE(int(totals.work), work);
  }
};

QTEST_MAIN(TestFramePlan)
#include "tst_frameplan.moc"
