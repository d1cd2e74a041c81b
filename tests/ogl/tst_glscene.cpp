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
    QCOMPARE(scene.boundingBox(), QRectF(QPointF(-1, -8), QPointF(10.5, 4.5)));
  }

  void emptyDrawingGivesAUnitBox() {
    std::unique_ptr<omx::Graph> g(omx::newGraph());
    QCOMPARE(omx::GlScene(g.get()).boundingBox(), QRectF(-0.5, -0.5, 1, 1));
    QCOMPARE(omx::GlScene(nullptr).boundingBox(), QRectF(-0.5, -0.5, 1, 1));
  }

  void setGraphCentresTheCamera() {
    std::unique_ptr<omx::Graph> g(omx::newGraph());
    const omx::node a = g->addNode();
    g->getProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY)
        ->setNodeValue(a, {20, 30, 0});

    omx::GlScene scene;
    scene.getCamera().setZoom(3.0);
    scene.setGraph(g.get());
    QCOMPARE(scene.getGlGraphComposite()->getGraph(), g.get());
    QCOMPARE(scene.getCamera().center(), QPointF(20, 30));
    QCOMPARE(scene.getCamera().zoom(), 1.0);
    QCOMPARE(scene.getCamera().sceneBox(), QRectF(19.5, 29.5, 1, 1));
  }

  void drawFillsTheBackground() {
    omx::GlScene scene;
    scene.setBackgroundColor(QColor(10, 20, 30));
    QImage image(16, 12, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    omx::drawScene(scene, painter, image.size());
    painter.end();
    QCOMPARE(image.pixelColor(0, 0), QColor(10, 20, 30));
    QCOMPARE(image.pixelColor(15, 11), QColor(10, 20, 30));
  }
};

QTEST_MAIN(TestGlScene)
#include "tst_glscene.moc"
