// The GPU renderer against the CPU one: the same scene drawn by both must
// give nearly the same picture, by the same level-of-detail rules, and
// follow the frame values from tick to tick while uploading only them.
// Needs an OpenGL 3.3 context (CTest runs it under Xvfb, on Mesa's
// llvmpipe); it skips, saying why, where none can be made.

#include <cmath>
#include <functional>
#include <memory>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <ormel/Camera.h>
#include <ormel/ColorProperty.h>
#include <ormel/GlScene.h>
#include <ormel/GpuRenderer.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>
#include <ormel/TextureManager.h>

#include "GpuTestTarget.h"
#include "TestSupport.h"

namespace {

using omx::test::compare;
using omx::test::Difference;
using omx::test::GlTarget;


QImage cpuPicture(const omx::GlScene& scene, const QSize& size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  scene.draw(image, 1);
  return image;
}

// A sprite sheet of frames side x side, left to right, each a disc of its
// colour on a clear ground with a bar of white across its top.
QImage nodeSheet(const QVector<QColor>& colours, int side) {
  QImage sheet(side * colours.size(), side, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(Qt::transparent);
  QPainter painter(&sheet);
  painter.setRenderHint(QPainter::Antialiasing);
  for (int f = 0; f < colours.size(); ++f) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours[f]);
    painter.drawEllipse(QRectF(f * side + 1, 1, side - 2, side - 2));
    painter.fillRect(QRectF(f * side + side / 4.0, side / 4.0, side / 2.0, side / 8.0), Qt::white);
  }
  return sheet;
}

// Frames of width x height, top to bottom: each one colour ahead, another
// behind along the edge.
QImage edgeSheet(const QVector<QPair<QColor, QColor>>& colours, int width, int height) {
  QImage sheet(width, height * colours.size(), QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&sheet);
  for (int f = 0; f < colours.size(); ++f) {
    painter.fillRect(QRect(0, f * height, width / 2, height), colours[f].first);
    painter.fillRect(QRect(width / 2, f * height, width - width / 2, height), colours[f].second);
  }
  return sheet;
}

struct Fixture {
  Fixture() : graph(omx::newGraph()) {
    layout = graph->getLocalProperty<omx::LayoutProperty>("viewLayout");
    size = graph->getLocalProperty<omx::SizeProperty>("viewSize");
    color = graph->getLocalProperty<omx::ColorProperty>("viewColor");
    texture = graph->getLocalProperty<omx::StringProperty>("viewTexture");
    frame = graph->getLocalProperty<omx::IntegerProperty>("viewAnimationFrame");
  }
  omx::node addNode(double x, double y, double side, omx::Color c = {90, 140, 200, 255}) {
    const omx::node n = graph->addNode();
    layout->setNodeValue(n, {float(x), float(y), 0});
    size->setNodeValue(n, {float(side), float(side), float(side)});
    color->setNodeValue(n, c);
    return n;
  }
  omx::edge addEdge(omx::node a, omx::node b, double width, omx::Color c = {60, 60, 60, 255}) {
    const omx::edge e = graph->addEdge(a, b);
    size->setEdgeValue(e, {float(width), float(width), float(width)});
    color->setEdgeValue(e, c);
    return e;
  }
  // A scene fitted on the graph, drawn once it is built.
  std::unique_ptr<omx::GlScene> scene() {
    auto s = std::make_unique<omx::GlScene>(graph.get());
    return s;
  }

  std::unique_ptr<omx::Graph> graph;
  omx::LayoutProperty* layout;
  omx::SizeProperty* size;
  omx::ColorProperty* color;
  omx::StringProperty* texture;
  omx::IntegerProperty* frame;
};

} // namespace

class TestGpuRenderer : public QObject {
  Q_OBJECT

private:
  QTemporaryDir dir_;
  QString nodeSheetPath_;
  QString edgeSheetPath_;
  GlTarget target_;
  std::unique_ptr<omx::GpuRenderer> renderer_;

  // Textured nodes on a ring, joined by textured edges at several angles,
  // and a few plain ones.
  void buildTextured(Fixture& f) {
    std::vector<omx::node> ring;
    for (int i = 0; i < 8; ++i) {
      const double angle = i * M_PI / 4.0 + 0.3;
      ring.push_back(f.addNode(10.0 * std::cos(angle), 10.0 * std::sin(angle), 4.0));
      if (i % 3 != 2)
        f.texture->setNodeValue(ring.back(), nodeSheetPath_.toStdString());
      f.frame->setNodeValue(ring.back(), -i);
    }
    for (int i = 0; i < 8; ++i) {
      const omx::edge e = f.addEdge(ring[i], ring[(i + 3) % 8], 1.2);
      if (i % 2 == 0)
        f.texture->setEdgeValue(e, edgeSheetPath_.toStdString());
      f.frame->setEdgeValue(e, i);
    }
  }

private slots:
  void initTestCase() {
    omx::test::failOnUnexpectedMessages();
    QVERIFY(dir_.isValid());
    nodeSheetPath_ = dir_.filePath("node_h4.png");
    edgeSheetPath_ = dir_.filePath("edge_v2.png");
    QVERIFY(nodeSheet({QColor(220, 30, 30), QColor(30, 180, 30), QColor(30, 30, 220), QColor(200, 160, 0)}, 32)
                .save(nodeSheetPath_));
    QVERIFY(edgeSheet({{QColor(220, 0, 0), QColor(0, 0, 220)}, {QColor(0, 180, 0), QColor(240, 200, 0)}}, 64, 16)
                .save(edgeSheetPath_));
    QString why;
    if (!target_.make(&why))
      QSKIP(qPrintable(why));
    renderer_ = std::make_unique<omx::GpuRenderer>();
    QString error;
    QVERIFY2(renderer_->initialize(&error), qPrintable(error));
  }

  void cleanupTestCase() {
    if (renderer_)
      renderer_->release();
    target_.release();
  }

  // The CPU picture is the reference; the GPU samples frames with its own
  // filters and smooths rims its own way, so the pictures match within a
  // few levels on average and few pixels differ much.
  void matchesCpuPicture_data() {
    QTest::addColumn<QString>("scene");
    QTest::addColumn<double>("zoom");
    QTest::newRow("plain nodes and bands") << "plain" << 1.0;
    QTest::newRow("textured nodes and edges") << "textured" << 1.0;
    QTest::newRow("textured, zoomed in") << "textured" << 3.0;
    QTest::newRow("dots and thin lines") << "small" << 1.0;
    QTest::newRow("arrowheads") << "arrows" << 1.0;
    QTest::newRow("parallel edges, loops and bends") << "shaped" << 1.0;
    QTest::newRow("arrowheads on curves") << "curvedArrows" << 1.0;
    QTest::newRow("labels") << "labels" << 1.0;
  }
  void matchesCpuPicture() {
    QFETCH(QString, scene);
    QFETCH(double, zoom);
    Fixture f;
    // Takes away what the row is about: the GPU picture must be far closer
    // to the CPU one than the CPU picture without it is.
    std::function<void()> strip;
    if (scene == "plain") {
      const omx::node a = f.addNode(-8, -5, 3, {200, 60, 60, 255});
      const omx::node b = f.addNode(8, -3, 4, {60, 160, 60, 255});
      const omx::node c = f.addNode(0, 7, 2.5, {60, 60, 200, 200});
      f.addEdge(a, b, 1.0);
      f.addEdge(b, c, 0.6, {200, 120, 0, 255});
      f.addEdge(c, a, 0.05);
    } else if (scene == "textured") {
      buildTextured(f);
    } else if (scene == "arrows") {
      auto* arrow = f.graph->getLocalProperty<omx::IntegerProperty>("viewArrow");
      const omx::node a = f.addNode(-9, -6, 2.5);
      const omx::node b = f.addNode(9, -6, 2.5);
      const omx::node c = f.addNode(0, 8, 2.5);
      arrow->setEdgeValue(f.addEdge(a, b, 0.8), 1);
      arrow->setEdgeValue(f.addEdge(b, c, 0.4, {200, 40, 40, 255}), 2);
      const omx::edge textured = f.addEdge(c, a, 1.2);
      f.texture->setEdgeValue(textured, edgeSheetPath_.toStdString());
      arrow->setEdgeValue(textured, 3);
      strip = [arrow] { arrow->setAllEdgeValue(0); };
    } else if (scene == "shaped") {
      auto* arrow = f.graph->getLocalProperty<omx::IntegerProperty>("viewArrow");
      const omx::node a = f.addNode(-9, 0, 3);
      const omx::node b = f.addNode(9, 0, 3);
      const omx::node c = f.addNode(0, 8, 4, {200, 120, 40, 255});
      f.addEdge(a, b, 0.6);
      arrow->setEdgeValue(f.addEdge(b, a, 0.6, {40, 40, 200, 255}), 1);
      const omx::edge textured = f.addEdge(a, b, 0.8);
      f.texture->setEdgeValue(textured, edgeSheetPath_.toStdString());
      f.addEdge(c, c, 0.4);
      f.addEdge(c, c, 0.4, {200, 40, 40, 255});
      const omx::edge bent = f.addEdge(a, c, 0.5, {40, 160, 40, 255});
      f.layout->setEdgeValue(bent, {{-9, 8, 0}});
      // Left: the first of the parallel edges, drawn straight on its own.
      strip = [&f] {
        for (unsigned id = 1; id < 6; ++id)
          f.graph->delEdge(omx::edge(id));
      };
    } else if (scene == "curvedArrows") {
      auto* arrow = f.graph->getLocalProperty<omx::IntegerProperty>("viewArrow");
      const omx::node a = f.addNode(-8, 0, 3);
      const omx::node b = f.addNode(8, 0, 3);
      for (int i = 0; i < 4; ++i)
        arrow->setEdgeValue(f.addEdge(i % 2 ? b : a, i % 2 ? a : b, 0.5), 1 + i % 3);
      strip = [arrow] { arrow->setAllEdgeValue(0); };
    } else if (scene == "labels") {
      auto* label = f.graph->getLocalProperty<omx::StringProperty>("viewLabel");
      label->setNodeValue(f.addNode(-6, -5, 5), "Valjean");
      label->setNodeValue(f.addNode(6, -5, 5), "Javert");
      label->setNodeValue(f.addNode(0, 6, 5), "Cosette");
      f.addEdge(omx::node(0), omx::node(1), 0.5);
      strip = [label] { label->setAllNodeValue(""); };
    } else {
      // Nodes far smaller than a pixel, and edges far thinner.
      for (int i = 0; i < 40; ++i)
        f.addNode(i * 3.0, (i * 7) % 11 * 3.0, 0.05, {20, 20, 160, 255});
      for (unsigned i = 1; i < 40; ++i)
        f.addEdge(omx::node(i - 1), omx::node(i), 0.01, {160, 20, 20, 255});
    }
    auto s = f.scene();
    s->getCamera().setZoom(zoom);
    const QSize size(240, 200);
    const QImage cpu = cpuPicture(*s, size);
    const QImage gpu = target_.draw(*renderer_, *s, size);
    const Difference d = compare(cpu, gpu);
    if (d.mean > 3.0 || d.farShare > 0.02) {
      cpu.save(dir_.filePath("cpu.png"));
      gpu.save(dir_.filePath("gpu.png"));
    }
    QVERIFY2(d.mean <= 3.0 && d.farShare <= 0.02,
             qPrintable(QString("mean difference %1, %2 % of pixels more than 32 off")
                            .arg(d.mean)
                            .arg(100.0 * d.farShare)));
    // Something was drawn: the picture is not the background alone.
    QVERIFY(compare(gpu, QImage(size, QImage::Format_ARGB32_Premultiplied)).mean > 0.0);
    if (scene == "labels")
      QCOMPARE(renderer_->lastStats().labels, std::size_t(3));
    if (strip) {
      strip();
      const double without = compare(cpuPicture(*s, size), cpu).mean;
      QVERIFY2(3.0 * d.mean < without,
               qPrintable(QString("mean difference %1, and %2 without the elements of the case").arg(d.mean).arg(without)));
    }
  }

  // Edges drawn from their points (curves of parallel edges, loops, bends)
  // take their place in id order among the straight ones: a straight edge
  // of a higher id lies over them, as on the CPU, also in a culled view.
  void edgesInIdOrder_data() {
    QTest::addColumn<QString>("shape");
    QTest::addColumn<double>("zoom");
    QTest::newRow("curves under a straight edge") << "curves" << 1.0;
    QTest::newRow("a loop under a straight edge") << "loop" << 1.0;
    QTest::newRow("a bent edge under a straight edge") << "bent" << 1.0;
    QTest::newRow("curves under a straight edge, culled") << "curves" << 6.0;
  }
  void edgesInIdOrder() {
    QFETCH(QString, shape);
    QFETCH(double, zoom);
    // The shaped edges, and the straight one crossing them before them
    // in id order (the order the picture must not show) or after.
    const auto build = [&shape, zoom](Fixture& f, bool straightFirst) {
      // The CPU renderer draws the edges that reach over many rows after
      // the others: the straight edge reaches over as many as the shaped
      // ones, few or many.
      const omx::node a = f.addNode(-8, 0, shape == "loop" ? 3 : 2);
      const omx::node b = f.addNode(shape == "loop" ? -3 : 8, 0, 2);
      QLineF line(-4, -1.5, 4, 1.5);
      double width = 2.5;
      if (shape == "curves") {
        line = QLineF(-7, -1.2, -5, 1.2);
        width = 1.0;
      } else if (shape == "loop") {
        line = QLineF(-14, -1.5, -9.5, 2.0);
        width = 1.2;
      }
      const omx::node c = f.addNode(line.x1(), line.y1(), 1);
      const omx::node d = f.addNode(line.x2(), line.y2(), 1);
      // Far from the crossing, where the zoomed view does not show it.
      if (zoom > 1.0)
        f.addEdge(f.addNode(-8, 20, 1), f.addNode(8, 20, 1), 0.5);
      const auto straight = [&] { f.addEdge(c, d, width, {40, 170, 40, 255}); };
      if (straightFirst)
        straight();
      if (shape == "curves") {
        f.addEdge(a, b, 2.0, {200, 40, 40, 255});
        f.addEdge(a, b, 2.0, {40, 40, 200, 255});
      } else if (shape == "loop") {
        f.addEdge(a, a, 0.5, {200, 40, 40, 255});
        f.addEdge(a, b, 0.3);
      } else {
        f.layout->setEdgeValue(f.addEdge(a, b, 1.0, {200, 40, 40, 255}), {{0, 5, 0}, {0, -5, 0}});
      }
      if (!straightFirst)
        straight();
    };
    Fixture f, swapped;
    build(f, false);
    build(swapped, true);
    auto s = f.scene();
    auto t = swapped.scene();
    // Zoomed in on the crossing.
    for (omx::GlScene* scene : {s.get(), t.get()}) {
      scene->getCamera().setZoom(zoom);
      if (zoom > 1.0)
        scene->getCamera().setCenter(QPointF(-6, 0));
    }
    const QSize size(240, 200);
    // A zoomed view is culled from the second picture on.
    cpuPicture(*s, size);
    target_.draw(*renderer_, *s, size);
    const QImage cpu = cpuPicture(*s, size);
    const QImage gpu = target_.draw(*renderer_, *s, size);
    if (zoom > 1.0)
      QVERIFY(renderer_->lastStats().edges < f.graph->numberOfEdges());
    const Difference d = compare(cpu, gpu);
    const double order = compare(cpu, cpuPicture(*t, size)).mean;
    if (d.mean > 3.0 || 2.0 * d.mean >= order) {
      cpu.save(dir_.filePath("cpu.png"));
      gpu.save(dir_.filePath("gpu.png"));
    }
    QVERIFY2(order > 0.5, qPrintable(QString("the order shows by %1 only").arg(order)));
    // The GPU joins the stretches of a polyline its own way: closer by half.
    QVERIFY2(d.mean <= 3.0 && d.farShare <= 0.02 && 2.0 * d.mean < order,
             qPrintable(QString("mean difference %1, %2 % of pixels more than 32 off; %3 in the other order")
                            .arg(d.mean)
                            .arg(100.0 * d.farShare)
                            .arg(order)));
  }

  // Deep in a drawing of large coordinates, where a float keeps the
  // places but not their products with the scale: the picture is still
  // the CPU one, not shaken by rounding.
  void deepZoomOnLargeCoordinates_data() {
    QTest::addColumn<double>("origin");
    QTest::newRow("near 0") << 0.0;
    QTest::newRow("near 10 million") << 1e7;
  }
  void deepZoomOnLargeCoordinates() {
    QFETCH(double, origin);
    Fixture f;
    // A grid of nodes two units apart, at whole coordinates (a float holds
    // them), joined to their neighbours; and one node far away, so that
    // the view of the grid is a deep zoom into the scene.
    const int side = 4;
    for (int row = 0; row < side; ++row)
      for (int column = 0; column < side; ++column)
        f.addNode(origin + 2.0 * column, origin + 2.0 * row, 1.2,
                  {omx::Color{uint8_t(60 + 50 * row), uint8_t(60 + 50 * column), 140, 255}});
    for (int row = 0; row < side; ++row)
      for (int column = 1; column < side; ++column) {
        f.addEdge(omx::node(unsigned(row * side + column - 1)), omx::node(unsigned(row * side + column)), 0.3);
        f.addEdge(omx::node(unsigned((column - 1) * side + row)), omx::node(unsigned(column * side + row)), 0.3);
      }
    f.addNode(origin - 5e4, origin - 5e4, 1.0);
    auto s = f.scene();
    omx::Camera& camera = s->getCamera();
    camera.setCenter(QPointF(origin + 3.1, origin + 2.9));
    camera.setZoom(camera.sceneBox().width() / 9.0);
    const QSize size(240, 200);
    cpuPicture(*s, size);
    target_.draw(*renderer_, *s, size);
    const QImage cpu = cpuPicture(*s, size);
    const QImage gpu = target_.draw(*renderer_, *s, size);
    const Difference d = compare(cpu, gpu);
    if (d.mean > 3.0 || d.farShare > 0.02) {
      cpu.save(dir_.filePath("cpu.png"));
      gpu.save(dir_.filePath("gpu.png"));
    }
    QImage ground(size, QImage::Format_ARGB32_Premultiplied);
    ground.fill(s->backgroundColor());
    QVERIFY(compare(cpu, ground).mean > 1.0);
    QVERIFY2(d.mean <= 3.0 && d.farShare <= 0.02,
             qPrintable(QString("mean difference %1, %2 % of pixels more than 32 off")
                            .arg(d.mean)
                            .arg(100.0 * d.farShare)));
  }

  // Between ticks only the frame values change: the picture follows them,
  // and only the frames (a byte an element here) go to the GPU again.
  void framesChangeBetweenTicks() {
    Fixture f;
    buildTextured(f);
    auto s = f.scene();
    const QSize size(240, 200);
    const QImage first = target_.draw(*renderer_, *s, size);
    QVERIFY(renderer_->lastStats().staticBytes > 0);
    const QImage again = target_.draw(*renderer_, *s, size);
    QCOMPARE(renderer_->lastStats().staticBytes, std::size_t(0));
    QCOMPARE(compare(first, again).mean, 0.0);

    std::unique_ptr<omx::Iterator<omx::node>> nodes(f.graph->getNodeIterator());
    while (nodes->hasNext()) {
      const omx::node n = nodes->next();
      f.frame->setNodeValue(n, f.frame->getNodeValue(n) - 1);
    }
    std::unique_ptr<omx::Iterator<omx::edge>> edges(f.graph->getEdgeIterator());
    while (edges->hasNext()) {
      const omx::edge e = edges->next();
      f.frame->setEdgeValue(e, f.frame->getEdgeValue(e) - 1);
    }
    const QImage next = target_.draw(*renderer_, *s, size);
    const omx::GpuRenderer::Stats& stats = renderer_->lastStats();
    QCOMPARE(stats.staticBytes, std::size_t(0));
    QCOMPARE(stats.frameBytes, std::size_t(f.graph->numberOfNodes() + f.graph->numberOfEdges()));
    QVERIFY2(compare(first, next).mean > 1.0, "the picture did not follow the new frame values");
    QVERIFY(compare(cpuPicture(*s, size), next).mean <= 3.0);

    // A change of the layout sends the static values again.
    f.layout->setNodeValue(omx::node(0), {0, 0, 0});
    target_.draw(*renderer_, *s, size);
    QVERIFY(renderer_->lastStats().staticBytes > 0);
  }

  // A view of a small part of a large drawing draws only the elements the
  // spatial index finds near it, in id order, and still the CPU's picture.
  void cullsToTheView() {
    Fixture f;
    const int side = 40;
    for (int row = 0; row < side; ++row)
      for (int column = 0; column < side; ++column)
        f.addNode(column * 2.0, row * 2.0, 1.0, {omx::Color{uint8_t(row * 6), uint8_t(column * 6), 120, 255}});
    for (int row = 0; row < side; ++row)
      for (int column = 1; column < side; ++column)
        f.addEdge(omx::node(unsigned(row * side + column - 1)), omx::node(unsigned(row * side + column)), 0.3);
    auto s = f.scene();
    s->getCamera().setZoom(10.0);
    const QSize size(200, 160);
    // The index is built on the second picture of a drawing that stays put.
    cpuPicture(*s, size);
    target_.draw(*renderer_, *s, size);
    const QImage gpu = target_.draw(*renderer_, *s, size);
    const omx::GpuRenderer::Stats& stats = renderer_->lastStats();
    QVERIFY2(stats.nodes > 0 && stats.nodes < 200, qPrintable(QString::number(stats.nodes)));
    QVERIFY(stats.edges > 0 && stats.edges < 200);
    QCOMPARE(stats.listBytes, 4 * (stats.nodes + stats.edges));
    const Difference d = compare(cpuPicture(*s, size), gpu);
    QVERIFY2(d.mean <= 3.0 && d.farShare <= 0.02, qPrintable(QString::number(d.mean)));
  }

  void softwareRenderers_data() {
    QTest::addColumn<QString>("renderer");
    QTest::addColumn<bool>("software");
    QTest::newRow("llvmpipe") << "llvmpipe (LLVM 15.0.6, 256 bits)" << true;
    QTest::newRow("softpipe") << "softpipe" << true;
    QTest::newRow("swrast") << "Mesa X11 swrast" << true;
    QTest::newRow("windows") << "GDI Generic" << false;
    QTest::newRow("radeon") << "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)" << false;
    QTest::newRow("intel") << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << false;
  }
  void softwareRenderers() {
    QFETCH(QString, renderer);
    QFETCH(bool, software);
    QCOMPARE(omx::GpuRenderer::isSoftwareRenderer(renderer), software);
  }

  // A format no driver offers: not usable, and the reason says so.
  void probeOfAnImpossibleFormat() {
    QSurfaceFormat format = omx::GpuRenderer::requiredFormat();
    format.setVersion(9, 9);
    const omx::GpuRenderer::Probe probe = omx::GpuRenderer::probe(format);
    QVERIFY(!probe.usable);
    QVERIFY2(probe.error.contains("9.9"), qPrintable(probe.error));
  }
};

QTEST_MAIN(TestGpuRenderer)
#include "tst_gpurenderer.moc"
