#include <climits>
#include <functional>
#include <memory>

#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <ormel/AnimatedTexture.h>
#include <ormel/Camera.h>
#include <ormel/ColorProperty.h>
#include <ormel/DoubleProperty.h>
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

using omx::GlGraphInputData;

Q_DECLARE_METATYPE(GlGraphInputData::PropertyName)
Q_DECLARE_METATYPE(omx::Coord)
Q_DECLARE_METATYPE(std::vector<omx::Coord>)

namespace {

const QColor palette[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta};
const QColor nodeColour(200, 120, 0);
const QColor edgeColour(90, 0, 160);

// The world box [-10, 10]^2 fitted into a 40 x 40 image: 1.9 pixels per unit,
// the origin at pixel (20, 20).
const QSize imageSize(40, 40);

omx::Color toColor(const QColor& c) {
  return omx::Color{std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()),
                    std::uint8_t(c.alpha())};
}

// A graph, its rendering data and a camera on the box above.
struct Scene {
  Scene() : graph(omx::newGraph()), data(graph.get()) {
    camera.setSceneBox(QRectF(-10, -10, 20, 20));
    camera.setCenter(QPointF(0, 0));
  }

  omx::node addNode(const omx::Coord& at, float side, const QColor& colour = nodeColour) {
    const omx::node n = graph->addNode();
    data.getElementLayout()->setNodeValue(n, at);
    data.getElementSize()->setNodeValue(n, {side, side, 1});
    data.getElementColor()->setNodeValue(n, toColor(colour));
    return n;
  }

  QImage render(const QSize& size = imageSize) const {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    omx::renderWithPainter(data, camera, painter, image.size());
    return image;
  }

  // The same picture by the shared pass, in bands, on several threads.
  QImage renderInBands(const QSize& size = imageSize, int threads = 4) const {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    omx::GlGraphRenderer::render(data, camera, image, image.size(), threads, Qt::white);
    return image;
  }

  std::unique_ptr<omx::Graph> graph;
  GlGraphInputData data;
  omx::Camera camera;
};

} // namespace

class TestGlGraphRenderer : public QObject {
  Q_OBJECT

private:
  QTemporaryDir dir_;

  // Writes a sheet of `frames` square 8-pixel frames, frame i in palette[i].
  std::string writeSheet(Qt::Orientation orientation, int frames) {
    const QSize size = orientation == Qt::Horizontal ? QSize(8 * frames, 8) : QSize(8, 8 * frames);
    QImage sheet(size, QImage::Format_ARGB32);
    QPainter painter(&sheet);
    for (int i = 0; i < frames; ++i) {
      const QRect frame = orientation == Qt::Horizontal ? QRect(8 * i, 0, 8, 8) : QRect(0, 8 * i, 8, 8);
      painter.fillRect(frame, palette[i]);
    }
    painter.end();
    const QString path = dir_.filePath(
        QString("%1-%2.png").arg(orientation == Qt::Horizontal ? "h" : "v").arg(frames));
    if (!sheet.save(path))
      qFatal("cannot write %s", qPrintable(path));
    return path.toStdString();
  }

private slots:
  void initTestCase() {
    omx::test::failOnUnexpectedMessages();
    QVERIFY(dir_.isValid());
  }

  void cleanup() { omx::TextureManager::instance().clear(); }

  void nodeShowsFrameOfItsValue_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expectedFrame");
    for (const auto& [orientation, n] : {std::pair{Qt::Horizontal, 5}, std::pair{Qt::Vertical, 3}}) {
      const char* name = orientation == Qt::Horizontal ? "horizontal" : "vertical";
      const auto row = [&](const char* what, int value, int expected) {
        QTest::addRow("%s %d, %s", name, n, what) << int(orientation) << n << value << expected;
      };
      row("0", 0, 0);
      row("-1", -1, 1);
      row("-N", -n, 0);
      row("-(N+1)", -(n + 1), 1);
      row("N+2", n + 2, 2);
      row("INT_MIN", INT_MIN, int((2147483648u) % unsigned(n)));
      row("INT_MAX", INT_MAX, INT_MAX % n);
    }
  }

  void nodeShowsFrameOfItsValue() {
    QFETCH(int, orientation);
    QFETCH(int, frames);
    QFETCH(int, value);
    QFETCH(int, expectedFrame);

    Scene scene;
    const omx::node n = scene.addNode({0, 0, 0}, 10);
    scene.data.getElementTexture()->setNodeValue(n, writeSheet(Qt::Orientation(orientation), frames));
    // The role is what counts, not the property of the conventional name.
    scene.graph->getProperty<omx::IntegerProperty>(omx::GlGraphInputData::ANIMATION_FRAME_PROPERTY)
        ->setAllNodeValue(2);
    omx::IntegerProperty own(scene.graph.get());
    own.setAllNodeValue(value);
    scene.data.setElementAnimationFrame(&own);

    QCOMPARE(scene.render().pixelColor(20, 20), palette[expectedFrame]);
  }

  void untexturedNodeShowsItsColour() {
    Scene scene;
    scene.addNode({0, 0, 0}, 10);
    const QImage image = scene.render();
    QCOMPARE(image.pixelColor(20, 20), nodeColour);
    QCOMPARE(image.pixelColor(20, 13), nodeColour); // 7 px above the centre: still inside
    QCOMPARE(image.pixelColor(2, 2), QColor(Qt::white));
  }

  void drawingOrder() {
    Scene scene;
    // Node 0 is drawn below node 1, and both above the edge through them.
    const omx::node under = scene.addNode({0, 0, 0}, 10, palette[0]);
    const omx::node over = scene.addNode({0, 0, 0}, 4, palette[1]);
    const omx::node far = scene.addNode({8, 0, 0}, 1, palette[2]);
    const omx::edge e = scene.graph->addEdge(under, far);
    scene.graph->addEdge(over, far);
    scene.data.getElementSize()->setEdgeValue(e, {3, 3, 3});
    scene.data.getElementColor()->setAllEdgeValue(toColor(edgeColour));

    const QImage image = scene.render();
    QCOMPARE(image.pixelColor(20, 20), palette[1]);
    QCOMPARE(image.pixelColor(26, 20), palette[0]); // node 0, beyond node 1
    QCOMPARE(image.pixelColor(33, 20), edgeColour); // the edge, beyond node 0
  }

  // An element reaching over many bands is drawn in its place in element
  // order among the small ones it overlaps, as the painter draws it: the one
  // of higher id on top, whichever is the larger.
  void largeAndSmallOverlapInIdOrder_data() {
    QTest::addColumn<bool>("nodes"); // or edges
    QTest::addColumn<bool>("smallFirst"); // the small element has the lower id
    QTest::addColumn<int>("threads");
    for (const int threads : {1, 4})
      for (const bool nodes : {true, false})
        for (const bool smallFirst : {false, true})
          QTest::addRow("%s %s, %d thread(s)", nodes ? "node" : "edge",
                        smallFirst ? "small under large" : "large under small", threads)
              << nodes << smallFirst << threads;
  }

  void largeAndSmallOverlapInIdOrder() {
    QFETCH(bool, nodes);
    QFETCH(bool, smallFirst);
    QFETCH(int, threads);
    // 300 pixels for the box of 20 units: about 14 pixels a unit, the
    // origin at the middle.
    const QSize size(300, 300);
    Scene scene;
    const QColor small = palette[1];
    const auto addEdge = [&](const omx::Coord& from, const omx::Coord& to, float width) {
      const omx::edge e = scene.graph->addEdge(scene.addNode(from, 0.2f), scene.addNode(to, 0.2f));
      scene.data.getElementSize()->setEdgeValue(e, {width, width, width});
      return e;
    };
    std::function<void()> addLarge, addSmall;
    if (nodes) {
      // 200 pixels across, and 28.
      addLarge = [&] { scene.addNode({0, 0, 0}, 14.0f, palette[0]); };
      addSmall = [&] { scene.addNode({0, 0, 0}, 2.0f, small); };
    } else {
      // A textured edge 28 pixels thick down the whole view; a plain one 14
      // pixels thick across its middle.
      addLarge = [&] {
        const omx::edge e = addEdge({0, -8, 0}, {0, 8, 0}, 2.0f);
        scene.data.getElementTexture()->setEdgeValue(e, writeSheet(Qt::Horizontal, 4));
      };
      addSmall = [&] {
        scene.data.getElementColor()->setEdgeValue(addEdge({-4, 0, 0}, {4, 0, 0}, 1.0f), toColor(small));
      };
    }
    if (smallFirst) {
      addSmall();
      addLarge();
    } else {
      addLarge();
      addSmall();
    }
    const QImage expected = scene.render(size);
    QCOMPARE(expected.pixelColor(150, 150) == small, !smallFirst);
    QCOMPARE(scene.renderInBands(size, threads), expected);
  }

  void edges_data() {
    QTest::addColumn<omx::Coord>("from");
    QTest::addColumn<std::vector<omx::Coord>>("bends");
    QTest::addColumn<omx::Coord>("to");
    QTest::addColumn<bool>("textured");
    QTest::addColumn<QPoint>("inside");
    QTest::addColumn<QPoint>("outside");
    const std::vector<omx::Coord> none;
    // 8 world units from the centre are 15.2 pixels; the band is 5.7 pixels thick.
    QTest::newRow("plain") << omx::Coord{-8, 0, 0} << none << omx::Coord{8, 0, 0} << false
                           << QPoint(27, 20) << QPoint(27, 15);
    QTest::newRow("textured, along x") << omx::Coord{-8, 0, 0} << none << omx::Coord{8, 0, 0}
                                       << true << QPoint(27, 20) << QPoint(27, 15);
    QTest::newRow("textured, along y") << omx::Coord{0, -8, 0} << none << omx::Coord{0, 8, 0}
                                       << true << QPoint(20, 27) << QPoint(15, 27);
    QTest::newRow("textured, diagonal") << omx::Coord{-8, 8, 0} << none << omx::Coord{8, -8, 0}
                                        << true << QPoint(26, 14) << QPoint(26, 26);
    QTest::newRow("textured, bent") << omx::Coord{-8, -8, 0}
                                    << std::vector<omx::Coord>{{8, -8, 0}} << omx::Coord{8, 8, 0}
                                    << true << QPoint(35, 26) << QPoint(20, 20);
    QTest::newRow("plain, bent") << omx::Coord{-8, -8, 0} << std::vector<omx::Coord>{{8, -8, 0}}
                                 << omx::Coord{8, 8, 0} << false << QPoint(35, 26)
                                 << QPoint(20, 20);
  }

  void edges() {
    QFETCH(omx::Coord, from);
    QFETCH(std::vector<omx::Coord>, bends);
    QFETCH(omx::Coord, to);
    QFETCH(bool, textured);
    QFETCH(QPoint, inside);
    QFETCH(QPoint, outside);

    Scene scene;
    const omx::node a = scene.addNode(from, 0.5f);
    const omx::node b = scene.addNode(to, 0.5f);
    const omx::edge e = scene.graph->addEdge(a, b);
    scene.data.getElementLayout()->setEdgeValue(e, bends);
    scene.data.getElementSize()->setEdgeValue(e, {3, 3, 3});
    scene.data.getElementColor()->setEdgeValue(e, toColor(edgeColour));
    scene.data.getElementAnimationFrame()->setEdgeValue(e, -5);
    if (textured)
      scene.data.getElementTexture()->setEdgeValue(e, writeSheet(Qt::Horizontal, 4));

    const QImage image = scene.render();
    QCOMPARE(image.pixelColor(inside), textured ? palette[1] : edgeColour);
    QCOMPARE(image.pixelColor(outside), QColor(Qt::white));
  }

  // A long edge whose box covers the view is handed to the bands only when
  // its line, as thick as it is drawn, comes into the view; the picture is
  // the painter's either way.
  void edgeMeetsTheViewByItsLine_data() {
    QTest::addColumn<omx::Coord>("from");
    QTest::addColumn<std::vector<omx::Coord>>("bends");
    QTest::addColumn<omx::Coord>("to");
    QTest::addColumn<bool>("textured");
    QTest::addColumn<int>("drawn");
    const std::vector<omx::Coord> none;
    // The view shows [-10.5, 10.5]^2; lines x + y = c, 1.9 pixels thick.
    // x + y = -25 passes 2.8 units (5.4 pixels) beyond the corner of the
    // view; x + y = -15 cuts across the corner.
    QTest::newRow("beside the corner") << omx::Coord{-40, 15, 0} << none << omx::Coord{15, -40, 0} << false << 0;
    QTest::newRow("beside, textured") << omx::Coord{-40, 15, 0} << none << omx::Coord{15, -40, 0} << true << 0;
    QTest::newRow("across the corner") << omx::Coord{-40, 25, 0} << none << omx::Coord{25, -40, 0} << false << 1;
    QTest::newRow("bent around the view")
        << omx::Coord{-40, 15, 0} << std::vector<omx::Coord>{{15, -40, 0}} << omx::Coord{15, 40, 0} << true << 0;
    QTest::newRow("bent, back across it")
        << omx::Coord{-40, 15, 0} << std::vector<omx::Coord>{{15, -40, 0}} << omx::Coord{-15, 40, 0} << true << 1;
  }

  void edgeMeetsTheViewByItsLine() {
    QFETCH(omx::Coord, from);
    QFETCH(std::vector<omx::Coord>, bends);
    QFETCH(omx::Coord, to);
    QFETCH(bool, textured);
    QFETCH(int, drawn);
    Scene scene;
    const omx::edge e = scene.graph->addEdge(scene.addNode(from, 0.5f), scene.addNode(to, 0.5f));
    scene.data.getElementLayout()->setEdgeValue(e, bends);
    scene.data.getElementSize()->setEdgeValue(e, {1, 1, 1});
    scene.data.getElementColor()->setEdgeValue(e, toColor(edgeColour));
    if (textured)
      scene.data.getElementTexture()->setEdgeValue(e, writeSheet(Qt::Horizontal, 4));
    QImage image(imageSize, QImage::Format_ARGB32_Premultiplied);
    const omx::GlGraphRenderer::Drawn result =
        omx::GlGraphRenderer::render(scene.data, scene.camera, image, image.size(), 1, Qt::white);
    QCOMPARE(int(result.edges), drawn);
    QCOMPARE(image, scene.render());
  }

  void thinEdges_data() {
    QTest::addColumn<float>("width"); // world units, 1.9 pixels each
    QTest::addColumn<int>("lightest"); // red of the two rows the line straddles
    QTest::addColumn<int>("darkest");
    // Under a pixel wide: drawn a pixel wide over rows 19 and 20, half on
    // each, at the share of the pixel it covers, never below a fifth:
    // 255 * (1 - coverage / 2) for each row.
    QTest::newRow("a fiftieth of a pixel: a fifth, the least") << 0.01f << 235 << 225;
    QTest::newRow("half a pixel: half") << 0.26f << 200 << 185;
    // A pixel or more: full colour, as wide as it is.
    QTest::newRow("1.9 pixels: solid") << 1.0f << 40 << 0;
  }

  void thinEdges() {
    QFETCH(float, width);
    QFETCH(int, lightest);
    QFETCH(int, darkest);
    Scene scene;
    const omx::edge e = scene.graph->addEdge(scene.addNode({-8, 0, 0}, 0.5f),
                                             scene.addNode({8, 0, 0}, 0.5f));
    scene.data.getElementSize()->setEdgeValue(e, {width, width, width});
    scene.data.getElementColor()->setEdgeValue(e, toColor(Qt::black));
    const QImage image = scene.render();
    for (const int row : {19, 20}) {
      const int red = image.pixelColor(27, row).red();
      QVERIFY2(red >= darkest && red <= lightest, qPrintable(QString("row %1: %2").arg(row).arg(red)));
    }
  }

  void nodeSmallerThanADotIsADotOfItsColour() {
    // 0.1 units is a fifth of a pixel: drawn as a dot 1.5 pixels across, in
    // the node's colour even where it has a texture. Centred on the pixels
    // (20, 20) and (29, 20): 0.5 / 1.9 units is half a pixel.
    Scene scene;
    const float half = 0.5f / 1.9f;
    scene.addNode({half, half, 0}, 0.1f);
    const omx::node textured = scene.addNode({5.0f, half, 0}, 0.1f);
    scene.data.getElementTexture()->setNodeValue(textured, writeSheet(Qt::Horizontal, 2));
    const QImage image = scene.render();
    // White, nodeColour (200, 120, 0) or the sheet's red (255, 0, 0): the
    // dot covers most of its pixel, so blue falls well below white's and
    // green stays near the node colour's.
    for (const QPoint& at : {QPoint(20, 20), QPoint(29, 20)}) {
      const QColor c = image.pixelColor(at);
      QVERIFY2(c.blue() < 128 && c.green() > 100 && c.green() < 200,
               qPrintable(QString("(%1, %2): %3").arg(at.x()).arg(at.y()).arg(c.name())));
    }
    QCOMPARE(image.pixelColor(24, 20), QColor(Qt::white));
  }

  // What is smaller than about a pixel is drawn from its colour alone: its
  // texture is not even looked up (a sheet that cannot be read would warn);
  // an element of normal size shows its frame exactly as scaled.
  void levelOfDetail_data() {
    QTest::addColumn<bool>("inBands");
    QTest::newRow("one painter") << false;
    QTest::newRow("shared pass, in bands") << true;
  }

  void levelOfDetail() {
    QFETCH(bool, inBands);
    // Frame 1 of two: a 2 x 2 checker of four colours, which scaling blurs
    // at its seams, so that any other drawing of it shows.
    QImage sheet(16, 8, QImage::Format_ARGB32);
    sheet.fill(Qt::black);
    QPainter painter(&sheet);
    for (int i = 0; i < 4; ++i)
      painter.fillRect(8 + 4 * (i % 2), 4 * (i / 2), 4, 4, palette[i]);
    painter.end();
    const QString path = dir_.filePath("checker.png");
    QVERIFY(sheet.save(path));
    const std::string missing = dir_.filePath("never-read.png").toStdString();

    Scene scene;
    // Normal: 20 / 1.9 units is a node 20 pixels wide, on the pixels
    // (10, 1) to (29, 20).
    const omx::node big = scene.addNode({0, -9.0f / 1.9f, 0}, 20.0f / 1.9f);
    scene.data.getElementTexture()->setNodeValue(big, path.toStdString());
    scene.data.getElementAnimationFrame()->setNodeValue(big, 1);
    // Tiny: a node 0.4 pixels wide, and an edge 0.95 pixels thick, both
    // with a sheet that is never read.
    const omx::node specks[] = {scene.addNode({-8, 8, 0}, 0.2f), scene.addNode({-3, 6, 0}, 0.2f),
                                scene.addNode({9, 6, 0}, 0.2f)};
    const omx::edge thin = scene.graph->addEdge(specks[1], specks[2]);
    scene.data.getElementSize()->setEdgeValue(thin, {0.5f, 0.5f, 0.5f});
    scene.data.getElementColor()->setEdgeValue(thin, toColor(Qt::black));
    for (const omx::node n : specks)
      scene.data.getElementTexture()->setNodeValue(n, missing);
    scene.data.getElementTexture()->setEdgeValue(thin, missing);

    const QImage image = inBands ? scene.renderInBands() : scene.render();
    const QImage expected = sheet.copy(8, 0, 8, 8)
                                .scaled(20, 20, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(image.copy(10, 1, 20, 20), expected);
    QVERIFY(omx::TextureManager::instance().failedPaths().empty());
    // The speck is a dot of its colour at (4.8, 35.2); the edge a dark line
    // along row 31.
    const QColor dot = image.pixelColor(4, 35);
    QVERIFY2(dot.blue() < 200 && dot.red() > dot.blue(), qPrintable(dot.name()));
    QVERIFY2(image.pixelColor(25, 31).red() < 128, qPrintable(image.pixelColor(25, 31).name()));
    QCOMPARE(image.pixelColor(25, 27), QColor(Qt::white));
  }

  void unreadableTextureDrawsTheColourAndWarnsOnce() {
    Scene scene;
    const omx::node n = scene.addNode({0, 0, 0}, 10);
    const std::string path = dir_.filePath("missing.png").toStdString();
    scene.data.getElementTexture()->setNodeValue(n, path);

    omx::test::expectMessage(QtWarningMsg,
                             QString("texture '%1' cannot be opened: No such file or directory")
                                 .arg(QString::fromStdString(path)));
    QCOMPARE(scene.render().pixelColor(20, 20), nodeColour);
    QCOMPARE(scene.render().pixelColor(20, 20), nodeColour);
    QVERIFY(omx::TextureManager::instance().failedPaths().count(path) == 1);
  }

  void imageOfNoMultipleIsOneFrame() {
    // 25 x 10: red, then green from x = 10 to 15, then blue; drawn whole.
    QImage sheet(25, 10, QImage::Format_RGB32);
    sheet.fill(palette[0]);
    QPainter painter(&sheet);
    painter.fillRect(10, 0, 5, 10, palette[1]);
    painter.fillRect(15, 0, 10, 10, palette[2]);
    painter.end();
    const QString path = dir_.filePath("wide.png");
    QVERIFY(sheet.save(path));

    Scene scene;
    const omx::node n = scene.addNode({0, 0, 0}, 10);
    scene.data.getElementTexture()->setNodeValue(n, path.toStdString());
    scene.data.getElementAnimationFrame()->setNodeValue(n, -1);
    const QImage image = scene.render();
    QCOMPARE(image.pixelColor(20, 20), palette[1]);
    QCOMPARE(image.pixelColor(13, 20), palette[0]);
    QCOMPARE(image.pixelColor(28, 20), palette[2]);
  }

  void rolesMissingOrOfAnotherType_data() {
    QTest::addColumn<GlGraphInputData::PropertyName>("role");
    QTest::addColumn<bool>("null");
    QTest::addColumn<QPoint>("probe");
    QTest::addColumn<QColor>("expected");
    const QColor stockNodeColour = [] {
      const omx::Color c = omx::ColorProperty(nullptr).getNodeDefaultValue();
      return QColor(c.r, c.g, c.b, c.a);
    }();
    for (const bool null : {true, false}) {
      const char* how = null ? "empty" : "another type";
      // The node at (8, 8), 10 wide, in frame 1 of a texture, reads the stock
      // value of whatever role cannot be read.
      QTest::addRow("colour %s", how) << GlGraphInputData::VIEW_COLOR << null << QPoint(35, 35)
                                      << stockNodeColour;
      QTest::addRow("layout %s", how) << GlGraphInputData::VIEW_LAYOUT << null << QPoint(24, 20)
                                      << palette[1];
      QTest::addRow("size %s", how) << GlGraphInputData::VIEW_SIZE << null << QPoint(35, 30)
                                    << QColor(Qt::white);
      QTest::addRow("texture %s", how) << GlGraphInputData::VIEW_TEXTURE << null << QPoint(35, 35)
                                       << nodeColour;
      QTest::addRow("animation frame %s", how) << GlGraphInputData::VIEW_ANIMATIONFRAME << null
                                               << QPoint(35, 35) << palette[0];
    }
  }

  void rolesMissingOrOfAnotherType() {
    QFETCH(GlGraphInputData::PropertyName, role);
    QFETCH(bool, null);
    QFETCH(QPoint, probe);
    QFETCH(QColor, expected);

    Scene scene;
    const omx::node n = scene.addNode({8, 8, 0}, 10);
    const omx::edge e = scene.graph->addEdge(n, scene.addNode({-8, -8, 0}, 1));
    scene.data.getElementTexture()->setNodeValue(n, writeSheet(Qt::Horizontal, 2));
    scene.data.getElementAnimationFrame()->setNodeValue(n, -1);
    scene.data.getElementLayout()->setEdgeValue(e, {{0, 8, 0}});
    if (role == GlGraphInputData::VIEW_COLOR)
      scene.data.getElementTexture()->setNodeValue(n, "");

    omx::DoubleProperty other(scene.graph.get());
    scene.data.setProperty(role, null ? nullptr : &other);
    QCOMPARE(scene.render().pixelColor(probe), expected);
  }
};

QTEST_MAIN(TestGlGraphRenderer)
#include "tst_glgraphrenderer.moc"
