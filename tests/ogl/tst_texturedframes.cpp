// Textured nodes and edges as the renderer draws them from frames kept
// scaled to their drawn size: the frame must be the one of the element's
// current value, at the element's size, turned along the edge, and never a
// left-over of another texture.

#include <memory>

#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <ormel/Camera.h>
#include <ormel/GlGraphInputData.h>
#include "render/GlGraphRenderer.h"
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>
#include <ormel/TextureManager.h>

#include "TestSupport.h"
#include "render/PainterRendering.h"

namespace {

const QColor ahead(220, 0, 0);     // the first half of the frame along the edge
const QColor behind(0, 0, 220);    // the second half
const QColor leftSide(0, 200, 0);  // the frame's top half: the left of the way along
const QColor background(Qt::white);

// The world box [-10, 10]^2 fitted into an image of side pixels: the origin
// at the centre, side / 20 * 0.95 pixels per unit.
struct Scene {
  explicit Scene(int side = 80) : side(side), graph(omx::newGraph()), data(graph.get()) {
    camera.setSceneBox(QRectF(-10, -10, 20, 20));
    camera.setCenter(QPointF(0, 0));
  }

  double pixelsPerUnit() const { return side / 20.0 * 0.95; }
  QPointF pixel(double x, double y) const {
    return QPointF(side / 2.0 + x * pixelsPerUnit(), side / 2.0 + y * pixelsPerUnit());
  }

  omx::node addNode(float x, float y, float size) {
    const omx::node n = graph->addNode();
    data.getElementLayout()->setNodeValue(n, {x, y, 0});
    data.getElementSize()->setNodeValue(n, {size, size, size});
    return n;
  }

  QImage render() const {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    omx::renderWithPainter(data, camera, painter, image.size());
    return image;
  }

  int side;
  std::unique_ptr<omx::Graph> graph;
  omx::GlGraphInputData data;
  omx::Camera camera;
};

// Whether the pixel nearest to p has colour c, with a little room for the
// smoothing of the scaled frame.
bool near(const QImage& image, const QPointF& p, const QColor& c) {
  const QColor got = image.pixelColor(p.toPoint());
  return qAbs(got.red() - c.red()) < 40 && qAbs(got.green() - c.green()) < 40 &&
         qAbs(got.blue() - c.blue()) < 40;
}

} // namespace

class TestTexturedFrames : public QObject {
  Q_OBJECT

private:
  QTemporaryDir dir_;

  // A sheet of square frames of 16 pixels, frame i filled with colours[i].
  std::string writeSheet(const QString& name, const QList<QColor>& colours) {
    QImage sheet(16 * colours.size(), 16, QImage::Format_ARGB32);
    QPainter painter(&sheet);
    for (int i = 0; i < colours.size(); ++i)
      painter.fillRect(16 * i, 0, 16, 16, colours[i]);
    painter.end();
    const QString path = dir_.filePath(name);
    if (!sheet.save(path))
      qFatal("cannot write %s", qPrintable(path));
    return path.toStdString();
  }

  // One frame: its top half leftSide, its bottom half ahead then behind.
  std::string writeArrowFrame() {
    QImage frame(16, 16, QImage::Format_ARGB32);
    QPainter painter(&frame);
    painter.fillRect(0, 0, 16, 8, leftSide);
    painter.fillRect(0, 8, 8, 8, ahead);
    painter.fillRect(8, 8, 8, 8, behind);
    painter.end();
    const QString path = dir_.filePath("arrow.png");
    if (!frame.save(path))
      qFatal("cannot write %s", qPrintable(path));
    return path.toStdString();
  }

private slots:
  void initTestCase() {
    omx::test::failOnUnexpectedMessages();
    QVERIFY(dir_.isValid());
  }

  void cleanup() { omx::TextureManager::instance().clear(); }

  void edgeShowsTheFrameAlongItsWay_data() {
    QTest::addColumn<QPointF>("direction");
    QTest::newRow("right") << QPointF(1, 0);
    QTest::newRow("down") << QPointF(0, 1);
    QTest::newRow("left") << QPointF(-1, 0);
    QTest::newRow("up") << QPointF(0, -1);
    QTest::newRow("diagonal") << QPointF(M_SQRT1_2, M_SQRT1_2);
  }

  // From the source, the frame's first half comes first and its top lies on
  // the left of the way, in every direction.
  void edgeShowsTheFrameAlongItsWay() {
    QFETCH(QPointF, direction);
    Scene scene;
    const double length = 8.0;
    const omx::node from = scene.addNode(0, 0, 0.01f);
    const omx::node to = scene.addNode(float(direction.x() * length), float(direction.y() * length), 0.01f);
    const omx::edge e = scene.graph->addEdge(from, to);
    scene.data.getElementSize()->setEdgeValue(e, {3, 3, 3});
    scene.data.getElementTexture()->setEdgeValue(e, writeArrowFrame());

    const QImage image = scene.render();
    // The left of the way in y-down coordinates: the direction turned back
    // by a quarter.
    const QPointF left(direction.y(), -direction.x());
    const auto at = [&](double along, double across) {
      const QPointF p = direction * along + left * across;
      return scene.pixel(p.x(), p.y());
    };
    QVERIFY2(near(image, at(2, -0.75), ahead), "the first half of the frame near the source");
    QVERIFY2(near(image, at(6, -0.75), behind), "the second half near the target");
    QVERIFY2(near(image, at(2, 0.75), leftSide), "the frame's top on the left, near the source");
    QVERIFY2(near(image, at(6, 0.75), leftSide), "the frame's top on the left, near the target");
    QVERIFY2(near(image, at(4, -2.5), background), "nothing beyond the band's right side");
    QVERIFY2(near(image, at(4, 2.5), background), "nothing beyond the band's left side");
  }

  // A band of three pixels shows a frame of fine stripes near their mix,
  // grey all along, not as whichever stripes its pixels happen to meet
  // (black and white in turn: a broken line).
  void thinBandShowsTheFrameSmoothly() {
    QImage frame(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        frame.setPixel(x, y, (y / 2) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const QString path = dir_.filePath("stripes.png");
    QVERIFY(frame.save(path));
    Scene scene(200);
    const omx::node from = scene.addNode(-8, -5, 0.01f);
    const omx::node to = scene.addNode(8, 5, 0.01f);
    const omx::edge e = scene.graph->addEdge(from, to);
    const float width = float(3.0 / scene.pixelsPerUnit());
    scene.data.getElementSize()->setEdgeValue(e, {width, width, width});
    scene.data.getElementTexture()->setEdgeValue(e, path.toStdString());
    const QImage image = scene.render();
    int lightest = 0, darkest = 255;
    for (double t = 0.2; t <= 0.8; t += 0.01) {
      const int grey = qGray(image.pixel(scene.pixel(-8 + 16 * t, -5 + 10 * t).toPoint()));
      lightest = std::max(lightest, grey);
      darkest = std::min(darkest, grey);
    }
    QVERIFY2(darkest > 40 && lightest < 215,
             qPrintable(QString("greys from %1 to %2 along the band").arg(darkest).arg(lightest)));
  }

  void nodeShowsItsFrameAtItsSize_data() {
    QTest::addColumn<int>("side");
    QTest::addColumn<float>("size");
    QTest::newRow("small") << 80 << 3.0f;
    QTest::newRow("larger than any kept frame") << 400 << 16.0f;
  }

  void nodeShowsItsFrameAtItsSize() {
    QFETCH(int, side);
    QFETCH(float, size);
    Scene scene(side);
    const omx::node n = scene.addNode(0, 0, size);
    scene.data.getElementTexture()->setNodeValue(n, writeSheet("one.png", {ahead}));
    const QImage image = scene.render();
    const double half = size / 2.0;
    QVERIFY(near(image, scene.pixel(0, 0), ahead));
    QVERIFY(near(image, scene.pixel(half * 0.6, -half * 0.6), ahead));
    QVERIFY(near(image, scene.pixel(-half * 0.6, half * 0.6), ahead));
    QVERIFY(near(image, scene.pixel(half * 1.25, 0), background));
    QVERIFY(near(image, scene.pixel(0, -half * 1.25), background));
  }

  // Redraws of the same element at the same size, its value changing between
  // them, and a second element of that size with another texture.
  void everyRedrawShowsTheCurrentFrame() {
    Scene scene;
    const omx::node a = scene.addNode(-4, 0, 3);
    const omx::node b = scene.addNode(4, 0, 3);
    const QList<QColor> colours{Qt::red, Qt::green, Qt::blue};
    scene.data.getElementTexture()->setNodeValue(a, writeSheet("three.png", colours));
    scene.data.getElementTexture()->setNodeValue(b, writeSheet("other.png", {Qt::yellow, Qt::cyan}));
    omx::IntegerProperty* frames = scene.data.getElementAnimationFrame();
    for (int value : {0, -1, -2, -3, -1}) {
      frames->setNodeValue(a, value);
      frames->setNodeValue(b, value);
      const QImage image = scene.render();
      QVERIFY2(near(image, scene.pixel(-4, 0), colours[-value % 3]), qPrintable(QString::number(value)));
      QVERIFY2(near(image, scene.pixel(4, 0), -value % 2 == 0 ? QColor(Qt::yellow) : QColor(Qt::cyan)),
               qPrintable(QString::number(value)));
    }
  }

  // The same path, read again after the manager forgot it, shows the new file.
  void aTextureReadAgainIsNotAnOldOne() {
    Scene scene;
    const omx::node n = scene.addNode(0, 0, 3);
    scene.data.getElementTexture()->setNodeValue(n, writeSheet("again.png", {Qt::red}));
    QVERIFY(near(scene.render(), scene.pixel(0, 0), Qt::red));
    omx::TextureManager::instance().clear();
    writeSheet("again.png", {Qt::blue});
    QVERIFY(near(scene.render(), scene.pixel(0, 0), Qt::blue));
  }
};

QTEST_MAIN(TestTexturedFrames)
#include "tst_texturedframes.moc"
