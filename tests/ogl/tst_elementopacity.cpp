// The opacity of each element, in every renderer: the CPU one drawing by
// bands, the painter's one that draws element by element, and the GPU one.
// A hidden element leaves the picture as if it were not in the graph, an
// opaque one is drawn as if the role held nothing, one between fades.
// The GPU rows need an OpenGL 3.3 context (CTest runs this under Xvfb, on
// Mesa's llvmpipe) and skip, saying why, where none can be made.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <ormel/ColorProperty.h>
#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/GlScene.h>
#include <ormel/GpuRenderer.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>

#include "GpuTestTarget.h"
#include "TestSupport.h"
#include "render/PainterRendering.h"

namespace {

using omx::test::compare;
using omx::test::Difference;

// The shared off-screen target, with a GPU renderer made in its context.
class GlTarget {
public:
  bool make(QString* why) {
    if (!target_.make(why))
      return false;
    renderer_ = std::make_unique<omx::GpuRenderer>();
    return renderer_->initialize(why);
  }
  bool ready() const { return renderer_ && renderer_->isInitialized(); }
  omx::GpuRenderer& renderer() { return *renderer_; }

  QImage draw(const omx::GlScene& scene, const QSize& size) { return target_.draw(*renderer_, scene, size); }

  void release() {
    if (renderer_)
      renderer_->release();
    target_.release();
  }

private:
  omx::test::GlTarget target_;
  std::unique_ptr<omx::GpuRenderer> renderer_;
};

// A sprite sheet of two square frames, red then blue, for textured nodes
// and edges.
QImage twoFrames(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  painter.fillRect(QRect(0, 0, width / 2, height), QColor(220, 30, 30));
  painter.fillRect(QRect(width / 2, 0, width - width / 2, height), QColor(30, 30, 220));
  return image;
}

// A small drawing with one of every kind of element the renderers draw
// apart: filled and textured nodes, a dot, labels, thick, thin, textured
// and arrowed edges, a loop and a bent edge. Part of it is the "hidden set":
// two nodes with every edge they have, and two more edges, none of them
// parallel to a kept one.
struct Drawing {
  // Every element, those of the hidden set left out, or none.
  enum Content { Everything, Kept, Empty };

  explicit Drawing(const QString& texturePath, Content content = Everything) : graph(omx::newGraph()) {
    layout = graph->getLocalProperty<omx::LayoutProperty>("viewLayout");
    size = graph->getLocalProperty<omx::SizeProperty>("viewSize");
    color = graph->getLocalProperty<omx::ColorProperty>("viewColor");
    texture = graph->getLocalProperty<omx::StringProperty>("viewTexture");
    label = graph->getLocalProperty<omx::StringProperty>("viewLabel");
    arrow = graph->getLocalProperty<omx::IntegerProperty>("viewArrow");
    if (content == Empty)
      return;
    const std::string path = texturePath.toStdString();
    const omx::node a = addNode(-10, -6, 4, {200, 60, 60, 255});
    const omx::node b = addNode(10, -6, 4, {60, 160, 60, 255});
    const omx::node c = addNode(0, 8, 5, {60, 60, 200, 255});
    texture->setNodeValue(c, path);
    label->setNodeValue(a, "Fantine");
    label->setNodeValue(c, "Gavroche");
    const omx::node dot = addNode(-12, 9, 0.05, {20, 20, 20, 255});
    addEdge(a, b, 1.0);
    arrow->setEdgeValue(addEdge(b, c, 0.6, {200, 120, 0, 255}), 1);
    const omx::edge band = addEdge(c, a, 1.2);
    texture->setEdgeValue(band, path);
    addEdge(dot, a, 0.02);
    if (content == Kept)
      return;
    // The hidden set, added last so that the kept elements have the same
    // ids in a drawing without it.
    const omx::node d = addNode(0, -1, 3, {220, 200, 20, 255});
    const omx::node e = addNode(-4, 3, 0.05, {220, 20, 200, 255});
    texture->setNodeValue(d, path);
    label->setNodeValue(d, "Javert");
    hiddenNodes = {d, e};
    hiddenEdges.push_back(addEdge(d, b, 0.8, {40, 40, 40, 255}));
    arrow->setEdgeValue(hiddenEdges.back(), 3);
    hiddenEdges.push_back(addEdge(e, c, 0.02));
    hiddenEdges.push_back(addEdge(d, d, 0.4, {200, 40, 40, 255}));
    const omx::edge bent = addEdge(b, omx::node(3), 0.5, {40, 160, 40, 255});
    layout->setEdgeValue(bent, {{12, 10, 0}});
    hiddenEdges.push_back(bent);
    const omx::edge textured = addEdge(c, omx::node(3), 1.4);
    texture->setEdgeValue(textured, path);
    hiddenEdges.push_back(textured);
  }

  omx::node addNode(double x, double y, double side, omx::Color c) {
    const omx::node n = graph->addNode();
    layout->setNodeValue(n, {float(x), float(y), 0});
    size->setNodeValue(n, {float(side), float(side), float(side)});
    color->setNodeValue(n, c);
    return n;
  }
  omx::edge addEdge(omx::node from, omx::node to, double width, omx::Color c = {60, 60, 60, 255}) {
    const omx::edge e = graph->addEdge(from, to);
    size->setEdgeValue(e, {float(width), float(width), float(width)});
    color->setEdgeValue(e, c);
    return e;
  }
  // Binds an opacity property of every element at value to the scene.
  omx::DoubleProperty* bindOpacity(omx::GlScene& scene, double value) {
    auto* opacity = graph->getLocalProperty<omx::DoubleProperty>(omx::GlGraphInputData::OPACITY_PROPERTY);
    opacity->setAllNodeValue(value);
    opacity->setAllEdgeValue(value);
    scene.getGlGraphComposite()->getInputData()->setElementOpacity(opacity);
    return opacity;
  }

  std::unique_ptr<omx::Graph> graph;
  omx::LayoutProperty* layout;
  omx::SizeProperty* size;
  omx::ColorProperty* color;
  omx::StringProperty* texture;
  omx::StringProperty* label;
  omx::IntegerProperty* arrow;
  std::vector<omx::node> hiddenNodes;
  std::vector<omx::edge> hiddenEdges;
};

const QSize PictureSize(240, 200);

} // namespace

class TestElementOpacity : public QObject {
  Q_OBJECT

private:
  QTemporaryDir dir_;
  QString texturePath_;
  GlTarget gl_;
  QString noGl_;

  // The scene's picture by the renderer the row names: "bands", "painter"
  // or "gpu".
  QImage picture(const QString& renderer, const omx::GlScene& scene) {
    if (renderer == "gpu")
      return gl_.draw(scene, PictureSize);
    QImage image(PictureSize, QImage::Format_ARGB32_Premultiplied);
    if (renderer == "bands") {
      scene.draw(image, 3);
    } else {
      QPainter painter(&image);
      omx::drawScene(scene, painter, QSizeF(PictureSize));
    }
    return image;
  }

  static std::unique_ptr<omx::GlScene> sceneOf(omx::Graph* graph, const omx::GlScene* cameraOf = nullptr) {
    auto scene = std::make_unique<omx::GlScene>(graph);
    scene->setBackgroundColor(Qt::white);
    if (cameraOf) {
      scene->getCamera().setSceneBox(cameraOf->getCamera().sceneBox());
      scene->getCamera().setCenter(cameraOf->getCamera().center());
      scene->getCamera().setZoom(cameraOf->getCamera().zoom());
    }
    return scene;
  }

  void skipWithoutGl(const QString& renderer) {
    if (renderer == "gpu" && !gl_.ready())
      QSKIP(qPrintable(noGl_));
  }

  static void addRenderers() {
    QTest::addColumn<QString>("renderer");
    for (const char* renderer : {"bands", "painter", "gpu"})
      QTest::newRow(renderer) << QString(renderer);
  }

  void saveOnFailure(const char* name, const QImage& a, const QImage& b) {
    a.save(dir_.filePath(QString("%1-a.png").arg(name)));
    b.save(dir_.filePath(QString("%1-b.png").arg(name)));
  }

private slots:
  void initTestCase() {
    omx::test::failOnUnexpectedMessages();
    QVERIFY(dir_.isValid());
    dir_.setAutoRemove(true);
    texturePath_ = dir_.filePath("sheet.png");
    QVERIFY(twoFrames(32, 16).save(texturePath_));
    if (!gl_.make(&noGl_))
      noGl_ = "GPU rows skipped: " + noGl_;
  }

  void cleanupTestCase() { gl_.release(); }

  // The role is the host's to bind: a graph's "viewOpacity", even one that
  // hides everything, is not drawn from until it is bound.
  void boundToNothingByDefault() {
    Drawing drawing(texturePath_);
    auto* opacity = drawing.graph->getLocalProperty<omx::DoubleProperty>(omx::GlGraphInputData::OPACITY_PROPERTY);
    omx::GlGraphInputData data(drawing.graph.get());
    QVERIFY(!data.getProperty(omx::GlGraphInputData::VIEW_OPACITY));
    QVERIFY(!data.getElementOpacity());
    data.setElementOpacity(opacity);
    QCOMPARE(data.getElementOpacity(), opacity);
    QVERIFY(data.properties().count(opacity));
    data.setGraph(drawing.graph.get());
    QVERIFY(!data.getElementOpacity());
  }

  // Unbound, or bound with every value 1 or more: today's picture, bit for
  // bit, in each renderer.
  void opaqueIsTodaysPicture_data() {
    QTest::addColumn<QString>("renderer");
    QTest::addColumn<QString>("binding");
    for (const char* renderer : {"bands", "painter", "gpu"}) {
      QTest::addRow("%s, unbound, the graph's own hiding all", renderer) << QString(renderer) << "unbound";
      QTest::addRow("%s, every value 1", renderer) << QString(renderer) << "one";
      QTest::addRow("%s, every value 2.5", renderer) << QString(renderer) << "more";
    }
  }
  void opaqueIsTodaysPicture() {
    QFETCH(QString, renderer);
    QFETCH(QString, binding);
    skipWithoutGl(renderer);
    Drawing drawing(texturePath_);
    auto scene = sceneOf(drawing.graph.get());
    // The first picture of a scene is not the reference: it fills what
    // later ones draw from, and on softpipe differs from them by a level
    // at a pixel.
    picture(renderer, *scene);
    const QImage today = picture(renderer, *scene);
    if (binding == "unbound") {
      auto* opacity =
          drawing.graph->getLocalProperty<omx::DoubleProperty>(omx::GlGraphInputData::OPACITY_PROPERTY);
      opacity->setAllNodeValue(0.0);
      opacity->setAllEdgeValue(0.0);
    } else {
      drawing.bindOpacity(*scene, binding == "one" ? 1.0 : 2.5);
    }
    const QImage drawn = picture(renderer, *scene);
    if (drawn != today)
      saveOnFailure("opaque", today, drawn);
    QVERIFY2(drawn == today, qPrintable(QString("differs by %1 on average").arg(compare(drawn, today).mean)));
  }

  // Hidden nodes (with their edges) and hidden edges: the picture of the
  // graph without them, their labels and arrowheads gone too.
  void hiddenAreAbsent_data() { addRenderers(); }
  void hiddenAreAbsent() {
    QFETCH(QString, renderer);
    skipWithoutGl(renderer);
    Drawing drawing(texturePath_);
    auto scene = sceneOf(drawing.graph.get());
    const QImage whole = picture(renderer, *scene);
    omx::DoubleProperty* opacity = drawing.bindOpacity(*scene, 1.0);
    for (omx::node n : drawing.hiddenNodes)
      opacity->setNodeValue(n, 0.0);
    for (omx::edge e : drawing.hiddenEdges)
      opacity->setEdgeValue(e, -0.5);
    // One more, not a number: not drawn either.
    opacity->setEdgeValue(drawing.hiddenEdges.front(), std::nan(""));
    const QImage hidden = picture(renderer, *scene);
    const std::size_t labels = renderer == "gpu" ? gl_.renderer().lastStats().labels : 0;

    Drawing without(texturePath_, Drawing::Kept);
    auto reference = sceneOf(without.graph.get(), scene.get());
    const QImage absent = picture(renderer, *reference);
    // Not placed either, where a label of the hidden set could keep out
    // another.
    if (renderer == "gpu")
      QCOMPARE(labels, gl_.renderer().lastStats().labels);
    // The case shows: the hidden set is in the whole picture.
    QVERIFY(compare(whole, absent).mean > 1.0);
    if (hidden != absent)
      saveOnFailure("hidden", hidden, absent);
    QVERIFY2(hidden == absent, qPrintable(QString("differs by %1 on average").arg(compare(hidden, absent).mean)));
  }

  // Half opaque: where one element alone covers a pixel, half its colour
  // over the white ground; nothing where the elements are hidden; neither
  // picture again.
  void halfIsBetween_data() { addRenderers(); }
  void halfIsBetween() {
    QFETCH(QString, renderer);
    skipWithoutGl(renderer);
    Drawing drawing(texturePath_);
    auto scene = sceneOf(drawing.graph.get());
    const QImage whole = picture(renderer, *scene);
    omx::DoubleProperty* opacity = drawing.bindOpacity(*scene, 0.0);
    const QImage none = picture(renderer, *scene);
    opacity->setAllNodeValue(0.5);
    opacity->setAllEdgeValue(0.5);
    const QImage half = picture(renderer, *scene);

    QImage white(PictureSize, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    QCOMPARE(compare(none, white).mean, 0.0);
    QVERIFY(compare(half, whole).mean > 0.5);
    QVERIFY(compare(half, none).mean > 0.5);
    // Points of the world that one element alone covers, and the colour
    // half of it over white shows there.
    struct Spot {
      QPointF world;
      int r, g, b;
      const char* what;
    };
    const Spot spots[] = {
        {{-10, -7.2}, 228, 158, 158, "node (200, 60, 60)"},
        {{1.5, 8.6}, 238, 143, 143, "textured node, its first frame (220, 30, 30)"},
        {{0, -6}, 158, 158, 158, "band (60, 60, 60)"},
    };
    const QTransform toScreen = scene->getCamera().worldToScreen(QSizeF(PictureSize));
    const QImage h = half.convertToFormat(QImage::Format_ARGB32);
    for (const Spot& spot : spots) {
      const QRgb at = h.pixel(toScreen.map(spot.world).toPoint());
      QVERIFY2(std::abs(qRed(at) - spot.r) <= 3 && std::abs(qGreen(at) - spot.g) <= 3 &&
                   std::abs(qBlue(at) - spot.b) <= 3,
               qPrintable(QString("%1: (%2, %3, %4)").arg(spot.what).arg(qRed(at)).arg(qGreen(at)).arg(qBlue(at))));
    }
  }

  // Dots and thin lines, which the renderers put into the pixels
  // themselves, fade too: apart from each other, at 0.5 they leave half
  // the ink they leave whole.
  void faintDotsAndLines_data() {
    QTest::addColumn<QString>("renderer");
    QTest::addColumn<bool>("lines");
    for (const char* renderer : {"bands", "painter", "gpu"}) {
      QTest::addRow("%s, dots", renderer) << QString(renderer) << false;
      QTest::addRow("%s, thin lines", renderer) << QString(renderer) << true;
    }
  }
  void faintDotsAndLines() {
    QFETCH(QString, renderer);
    QFETCH(bool, lines);
    skipWithoutGl(renderer);
    Drawing drawing(texturePath_, Drawing::Empty);
    std::vector<omx::node> dots;
    for (int i = 0; i < 12; ++i)
      dots.push_back(drawing.addNode(i % 4 * 6.0, i / 4 * 5.0 + (i % 2) * 2.0, 0.05, {30, 30, 30, 255}));
    if (lines)
      for (int i = 0; i < 12; i += 2)
        drawing.addEdge(dots[i], dots[i + 1], 0.1, {30, 30, 30, 255});
    auto scene = sceneOf(drawing.graph.get());
    omx::DoubleProperty* opacity = drawing.bindOpacity(*scene, 1.0);
    // Of the lines alone: their ends are hidden.
    if (lines)
      opacity->setAllNodeValue(0.0);
    const QImage whole = picture(renderer, *scene);
    opacity->setAllEdgeValue(lines ? 0.5 : 1.0);
    if (!lines)
      opacity->setAllNodeValue(0.5);
    const QImage half = picture(renderer, *scene);
    const auto ink = [](const QImage& image) {
      const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
      double sum = 0.0;
      for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
          sum += 255 - qRed(argb.pixel(x, y));
      return sum;
    };
    QVERIFY(ink(whole) > 100.0);
    const double share = ink(half) / ink(whole);
    QVERIFY2(std::abs(share - 0.5) <= 0.03, qPrintable(QString("%1 of the ink").arg(share)));
  }

  // The GPU picture of fading and hidden elements is the CPU one, within
  // the tolerances the GPU renderer is held to; and a change of opacities
  // sends the opacities alone to the GPU, a byte an element.
  void gpuMatchesCpu_data() {
    QTest::addColumn<double>("fade");
    QTest::newRow("half, part hidden") << 0.5;
    QTest::newRow("faint, part hidden") << 0.2;
    QTest::newRow("opaque, part hidden") << 1.0;
  }
  void gpuMatchesCpu() {
    QFETCH(double, fade);
    skipWithoutGl("gpu");
    Drawing drawing(texturePath_);
    auto scene = sceneOf(drawing.graph.get());
    omx::DoubleProperty* opacity = drawing.bindOpacity(*scene, 1.0);
    gl_.draw(*scene, PictureSize);
    opacity->setAllNodeValue(fade);
    opacity->setAllEdgeValue(fade);
    for (omx::node n : drawing.hiddenNodes)
      opacity->setNodeValue(n, 0.0);
    for (omx::edge e : drawing.hiddenEdges)
      opacity->setEdgeValue(e, 0.0);
    const QImage gpu = gl_.draw(*scene, PictureSize);
    const omx::GpuRenderer::Stats& stats = gl_.renderer().lastStats();
    QCOMPARE(stats.staticBytes, std::size_t(0));
    QCOMPARE(stats.opacityBytes, std::size_t(drawing.graph->numberOfNodes() + drawing.graph->numberOfEdges()));
    const QImage cpu = picture("bands", *scene);
    const Difference d = compare(cpu, gpu);
    if (d.mean > 3.0 || d.farShare > 0.02)
      saveOnFailure("gpu", cpu, gpu);
    QVERIFY2(d.mean <= 3.0 && d.farShare <= 0.02,
             qPrintable(QString("mean difference %1, %2 % of pixels more than 32 off")
                            .arg(d.mean)
                            .arg(100.0 * d.farShare)));
    // Drawn again unchanged, nothing is sent again.
    gl_.draw(*scene, PictureSize);
    QCOMPARE(gl_.renderer().lastStats().opacityBytes, std::size_t(0));
  }
};

QTEST_MAIN(TestElementOpacity)
#include "tst_elementopacity.moc"
