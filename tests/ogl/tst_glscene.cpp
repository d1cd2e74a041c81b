/*
 * Checks the box a scene computes around its graph, the camera state left by setting a graph, and
 * the background fill. Each test builds its own small graph, writes positions and sizes through
 * the graph's properties, hands the scene a raw pointer and compares the result with figures
 * worked out by hand. The graph is declared before the scene, so it is destroyed after it.
 */
#include <cmath>
#include <memory>

#include <QPainter>
#include <QtTest>

#include <ormel/GlGraphInputData.h>
#include <ormel/GlScene.h>
#include <ormel/Graph.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>

#include "TestSupport.h"
#include "render/PainterRendering.h"

class TestGlScene : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }

  void boundingBoxCoversNodesAndBends() {
    std::unique_ptr<omx::Graph> g(omx::newGraph());
    const omx::node a = g->addNode();
    const omx::node b = g->addNode();
    const omx::edge e = g->addEdge(a, b);
    auto* layout = g->getProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
    auto* size = g->getProperty<omx::SizeProperty>(omx::GlGraphInputData::SIZE_PROPERTY);
    layout->setNodeValue(a, {0, 0, 0});
    layout->setNodeValue(b, {10, 4, 0});
    size->setNodeValue(a, {2, 4, 1});
    size->setNodeValue(b, {1, 1, 1});
    layout->setEdgeValue(e, {{5, -8, 0}});

    omx::GlScene scene(g.get());
    // Node a spans -1 to 1 by -2 to 2 and b spans 9.5 to 10.5 by 3.5 to 4.5; only the bend at y -8
    // accounts for the top edge.
    QCOMPARE(scene.boundingBox(), QRectF(QPointF(-1, -8), QPointF(10.5, 4.5)));
  }

  // QtTest pairs this with the slot of the same name less "_data" and runs that once a row; the
  // column names must match its QFETCH calls.
  void boundingBoxCoversSelfLoops_data() {
    QTest::addColumn<QPointF>("neighbour");
    QTest::addColumn<QRectF>("box");
    // A node of side 1 at the origin, its loop 0.8 across and 0.1 wide,
    // centred 0.74 out from the node's centre, away from its one neighbour
    // (a node of side 1 too): it reaches 0.74 + 0.45 = 1.19 out.
    QTest::newRow("neighbour to the left") << QPointF(-10, 0) << QRectF(QPointF(-10.5, -0.5), QPointF(1.19, 0.5));
    // With y growing downwards, the loop goes up to -1.19. Sideways it reaches 0.4 + 0.05 = 0.45,
    // inside the node's own 0.5.
    QTest::newRow("neighbour below") << QPointF(0, 10) << QRectF(QPointF(-0.5, -1.19), QPointF(0.5, 10.5));
  }

  // Fit shows the whole of a self-loop, on whichever side it is drawn.
  void boundingBoxCoversSelfLoops() {
    QFETCH(QPointF, neighbour);
    QFETCH(QRectF, box);
    std::unique_ptr<omx::Graph> g(omx::newGraph());
    const omx::node a = g->addNode();
    const omx::node b = g->addNode();
    // Gives a its one neighbour, which decides the side the loop is drawn on.
    g->addEdge(b, a);
    const omx::edge loop = g->addEdge(a, a);
    auto* layout = g->getProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
    auto* size = g->getProperty<omx::SizeProperty>(omx::GlGraphInputData::SIZE_PROPERTY);
    layout->setNodeValue(b, {float(neighbour.x()), float(neighbour.y()), 0});
    size->setAllNodeValue({1, 1, 1});
    size->setAllEdgeValue({0.1f, 0.1f, 0.1f});
    size->setEdgeValue(loop, {0.1f, 0.1f, 0.1f});

    omx::GlScene scene(g.get());
    const QRectF found = scene.boundingBox();
    // Sizes are floats, and 0.1f is off from 0.1 by about 1.5e-9, too much for QCOMPARE on
    // doubles.
    QVERIFY2(std::abs(found.left() - box.left()) < 1e-6 && std::abs(found.top() - box.top()) < 1e-6 &&
                 std::abs(found.right() - box.right()) < 1e-6 && std::abs(found.bottom() - box.bottom()) < 1e-6,
             qPrintable(QString("(%1, %2) to (%3, %4)")
                            .arg(found.left())
                            .arg(found.top())
                            .arg(found.right())
                            .arg(found.bottom())));
  }

  void emptyDrawingGivesAUnitBox() {
    std::unique_ptr<omx::Graph> g(omx::newGraph());
    QCOMPARE(omx::GlScene(g.get()).boundingBox(), QRectF(-0.5, -0.5, 1, 1));
    // A null graph must give the same box as an empty one, centred on the origin.
    QCOMPARE(omx::GlScene(nullptr).boundingBox(), QRectF(-0.5, -0.5, 1, 1));
  }

  void setGraphCentresTheCamera() {
    std::unique_ptr<omx::Graph> g(omx::newGraph());
    const omx::node a = g->addNode();
    g->getProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY)
        ->setNodeValue(a, {20, 30, 0});

    omx::GlScene scene;
    // A zoom other than 1 beforehand, so that the check below proves setGraph resets it.
    scene.getCamera().setZoom(3.0);
    scene.setGraph(g.get());
    QCOMPARE(scene.getGlGraphComposite()->getGraph(), g.get());
    QCOMPARE(scene.getCamera().center(), QPointF(20, 30));
    QCOMPARE(scene.getCamera().zoom(), 1.0);
    // No size was set: the default side of 1 gives 20 - 0.5 and 30 - 0.5.
    QCOMPARE(scene.getCamera().sceneBox(), QRectF(19.5, 29.5, 1, 1));
  }

  void drawFillsTheBackground() {
    omx::GlScene scene;
    scene.setBackgroundColor(QColor(10, 20, 30));
    QImage image(16, 12, QImage::Format_ARGB32_Premultiplied);
    // White differs from the background, so a pixel left unpainted fails the comparison.
    image.fill(Qt::white);
    QPainter painter(&image);
    omx::drawScene(scene, painter, image.size());
    painter.end();
    QCOMPARE(image.pixelColor(0, 0), QColor(10, 20, 30));
    // The last pixel of a 16 x 12 image: with the first, it shows the fill spans both corners.
    QCOMPARE(image.pixelColor(15, 11), QColor(10, 20, 30));
  }
};

QTEST_MAIN(TestGlScene)
#include "tst_glscene.moc"
