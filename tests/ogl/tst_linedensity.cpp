// Thin lines that would paint rows over and over are added up and mapped to
// ink instead: where lines are few the picture is the one painted line by
// line, bit for bit; where they are many, more lines never give lighter
// ink, a hub shows how dense it is rather than one dark disc, nodes are
// drawn over the lines, and the switch is made where the rule says. Where
// they lie deepest they are added up on a coarse field, the same however
// its work is shared, and its shallow tiles as added up pixel by pixel.

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <ormel/Camera.h>
#include <ormel/ColorProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>

#include "TestSupport.h"
#include "render/CoverageCanvas.h"
#include "render/DensityPlan.h"
#include "render/DensityTone.h"
#include "render/GlGraphRenderer.h"
#include "render/PixelCanvas.h"
#include "render/RenderCache.h"

Q_DECLARE_METATYPE(std::vector<bool>)
Q_DECLARE_METATYPE(std::vector<omx::DensityPlan::Kind>)

namespace {

// The world box [-10, 10]^2 on a picture of 160 x 100 pixels, 5 pixels a
// unit, the origin at pixel (80, 50): seven blocks of rows, bands of 16 or
// 17 rows that do not line up with them.
const QSize pictureSize(160, 100);

// A graph of thin black lines (a quarter of a pixel wide: drawn at a
// quarter of their alpha) and small black nodes.
struct Lines {
  Lines() : graph(omx::newGraph()), data(graph.get()) {
    camera.setSceneBox(QRectF(-10, -10, 20, 20));
    camera.setCenter(QPointF(0, 0));
  }

  omx::node node(double x, double y, float side = 0.02f, omx::Color colour = {0, 0, 0, 255}) {
    const omx::node n = graph->addNode();
    data.getElementLayout()->setNodeValue(n, omx::Coord{float(x), float(y), 0.0f});
    data.getElementSize()->setNodeValue(n, omx::Size{side, side, 1.0f});
    data.getElementColor()->setNodeValue(n, colour);
    return n;
  }
  void edge(omx::node a, omx::node b) {
    const omx::edge e = graph->addEdge(a, b);
    data.getElementSize()->setEdgeValue(e, omx::Size{0.05f, 0.05f, 0.05f});
    data.getElementColor()->setEdgeValue(e, omx::Color{0, 0, 0, 255});
  }
  // count spokes from a hub at (x, y) to a ring of that radius around it,
  // at golden-angle steps: the first spokes of a larger count are those of
  // a smaller one.
  void hub(double x, double y, double radius, int count) {
    const omx::node centre = node(x, y);
    for (int i = 0; i < count; ++i) {
      const double angle = 2.39996322972865332 * i;
      edge(centre, node(x + radius * std::cos(angle), y + radius * std::sin(angle)));
    }
  }

  // The picture with the lines added up where dense (denseLines the
  // threshold; on the field from fieldLines), on threads threads; drawn
  // with the cache of the pictures before it, if given.
  QImage render(double denseLines, int threads = 4,
                double fieldLines = omx::DensityPlan::FieldFragmentsPerPixel,
                std::shared_ptr<omx::RenderCache> cache = nullptr) const {
    QImage image(pictureSize, QImage::Format_ARGB32_Premultiplied);
    if (!cache) {
      cache = omx::GlGraphRenderer::makeCache();
      cache->denseLines = denseLines;
      cache->fieldLines = fieldLines;
    }
    omx::GlGraphRenderer::render(data, camera, image, image.size(), threads, Qt::white, cache.get());
    return image;
  }

  std::unique_ptr<omx::Graph> graph;
  omx::GlGraphInputData data;
  omx::Camera camera;
};

// How dark a pixel of a black-on-white picture is, 0 to 255.
int darkness(const QImage& image, int x, int y) {
  return 255 - qRed(image.pixel(x, y));
}

bool sameRows(const QImage& a, const QImage& b, int top, int bottom) {
  for (int y = top; y < bottom; ++y)
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), static_cast<std::size_t>(a.bytesPerLine())) != 0)
      return false;
  return true;
}

} // namespace

class TestLineDensity : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }

  // Depth to ink: as lines painted one over another (1 - exp(-depth)) up
  // to the knee at 1.5, then slower.
  void inkOfTheToneCurve_data() {
    QTest::addColumn<double>("depth");
    QTest::addColumn<double>("ink");
    QTest::newRow("nothing") << 0.0 << 0.0;
    QTest::newRow("a faint line") << 0.1 << 0.0952;
    QTest::newRow("a few") << 0.5 << 0.3935;
    QTest::newRow("the knee") << 1.5 << 0.7769;
    QTest::newRow("three") << 3.0 << 0.8546;
    QTest::newRow("five") << 5.0 << 0.8755;
    QTest::newRow("fifty") << 50.0 << 0.9257;
    QTest::newRow("five hundred") << 500.0 << 0.9533;
  }

  void inkOfTheToneCurve() {
    QFETCH(double, depth);
    QFETCH(double, ink);
    QVERIFY2(std::abs(omx::densityInk(depth) - ink) < 1e-4,
             qPrintable(QString("ink %1 for depth %2").arg(omx::densityInk(depth)).arg(depth)));
    // Smooth at the knee: no step in the ink just past it.
    const double knee = omx::DensityToneKnee;
    QVERIFY(omx::densityInk(knee + 1e-6) - omx::densityInk(knee) < 1e-6);
  }

  // A line added up alone over a background ends up as the line painted,
  // for lines of up to three quarters of a pixel's ink: at the edge of a
  // dense stretch of rows a lone line looks the same on both sides.
  void loneLineAsPainted_data() {
    QTest::addColumn<QLineF>("line");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("mixed"); // another colour added first, elsewhere
    QTest::newRow("across, three quarters of a pixel's ink") << QLineF(3.2, 5.3, 57.6, 9.1) << QColor(0, 0, 0, 190) << false;
    QTest::newRow("down, faint") << QLineF(10.5, 0.4, 14.2, 30.0) << QColor(20, 40, 200, 60) << false;
    QTest::newRow("diagonal, half") << QLineF(2.0, 2.0, 28.0, 28.0) << QColor(200, 30, 30, 128) << false;
    QTest::newRow("shorter than a pixel") << QLineF(20.3, 20.6, 20.9, 21.1) << QColor(0, 0, 0, 120) << false;
    QTest::newRow("beyond the canvas") << QLineF(-40.0, -3.0, 90.0, 35.0) << QColor(0, 90, 0, 120) << false;
    QTest::newRow("among lines of another colour") << QLineF(3.2, 5.3, 57.6, 19.1) << QColor(0, 0, 160, 90)
                                                   << true;
  }

  void loneLineAsPainted() {
    QFETCH(QLineF, line);
    QFETCH(QColor, colour);
    QFETCH(bool, mixed);
    QImage painted(64, 32, QImage::Format_ARGB32_Premultiplied);
    painted.fill(QColor(250, 240, 200));
    QImage added = painted;
    const std::uint32_t ink = qPremultiply(colour.rgba());
    const std::uint32_t other = qPremultiply(qRgba(250, 0, 0, 110));
    {
      QPainter painter(&painted);
      const omx::PixelCanvas canvas = omx::PixelCanvas::of(painter, QRectF(painted.rect()));
      QVERIFY(canvas.valid());
      if (mixed)
        canvas.line(0.0, 30.5, 63.0, 30.5, other);
      canvas.line(line.x1(), line.y1(), line.x2(), line.y2(), ink);
    }
    {
      QPainter painter(&added);
      const omx::PixelCanvas canvas = omx::PixelCanvas::of(painter, QRectF(added.rect()));
      omx::CoverageCanvas coverage;
      coverage.begin(canvas.limits(), 2);
      if (mixed)
        coverage.line(0.0, 30.5, 63.0, 30.5, other);
      coverage.line(line.x1(), line.y1(), line.x2(), line.y2(), ink);
      coverage.resolve(canvas);
    }
    int touched = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x) {
        const QRgb p = painted.pixel(x, y), a = added.pixel(x, y);
        touched += p != qRgb(250, 240, 200);
        const int off = std::max({std::abs(qRed(p) - qRed(a)), std::abs(qGreen(p) - qGreen(a)),
                                  std::abs(qBlue(p) - qBlue(a)), std::abs(qAlpha(p) - qAlpha(a))});
        QVERIFY2(off <= 1, qPrintable(QString("pixel (%1, %2): painted %3, added %4")
                                          .arg(x)
                                          .arg(y)
                                          .arg(p, 8, 16)
                                          .arg(a, 8, 16)));
      }
    QVERIFY(touched > 0);
  }

  // The rule: a block of 16 rows is dense from 4 fragments per pixel. A
  // horizontal line 99 pixels long paints 2 x 100 fragments over its row
  // and the next; on a picture 100 wide, a block holds 1,600 pixels, so 32
  // such lines make it dense, 31 do not.
  void switchWhereTheRuleSays_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("row"); // of the lines
    QTest::addColumn<std::vector<bool>>("dense"); // per block of a 48-row picture
    QTest::newRow("31 lines: painted") << 31 << 20.3 << std::vector<bool>{false, false, false};
    QTest::newRow("32 lines: added up") << 32 << 20.3 << std::vector<bool>{false, true, false};
    QTest::newRow("on a block's last row: both blocks share them")
        << 64 << 15.5 << std::vector<bool>{true, true, false};
    QTest::newRow("32 lines on a block's last row: neither") << 32 << 15.5 << std::vector<bool>{false, false, false};
  }

  void switchWhereTheRuleSays() {
    QFETCH(int, lines);
    QFETCH(double, row);
    QFETCH(std::vector<bool>, dense);
    omx::RowFragments fragments;
    fragments.reset(48);
    for (int i = 0; i < lines; ++i)
      fragments.add(QPointF(0.5, row), QPointF(99.5, row));
    std::vector<double> rows(48, 0.0);
    fragments.addTo(rows);
    const omx::DensityPlan plan(rows, 100, omx::DensityPlan::DenseFragmentsPerPixel);
    for (int block = 0; block < 3; ++block)
      QVERIFY2(plan.dense(block * 16 + 7) == dense[static_cast<std::size_t>(block)],
               qPrintable(QString("block %1: %2 fragments per pixel")
                              .arg(block)
                              .arg(plan.fragmentsPerPixel(block * 16 + 7))));
  }

  // Blocks of at least 16 fragments a pixel add their lines up on the
  // coarse field, if they add them up at all. 99-pixel lines over a
  // picture 100 wide, 1,600 pixels a block: 128 lines make 16 a pixel.
  void deepBlocksWhereTheRuleSays_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("threshold");
    QTest::addColumn<std::vector<omx::DensityPlan::Kind>>("kinds"); // per block of a 48-row picture
    using K = omx::DensityPlan::Kind;
    QTest::newRow("127 lines: added up pixel by pixel")
        << 127 << omx::DensityPlan::DenseFragmentsPerPixel << std::vector<K>{K::Painted, K::Added, K::Painted};
    QTest::newRow("128 lines: on the field")
        << 128 << omx::DensityPlan::DenseFragmentsPerPixel << std::vector<K>{K::Painted, K::Field, K::Painted};
    QTest::newRow("128 lines, adding up switched off: painted")
        << 128 << omx::DensityPlan::Never << std::vector<K>{K::Painted, K::Painted, K::Painted};
    QTest::newRow("128 lines, adding up from 20 a pixel: painted")
        << 128 << 20.0 << std::vector<K>{K::Painted, K::Painted, K::Painted};
  }

  void deepBlocksWhereTheRuleSays() {
    QFETCH(int, lines);
    QFETCH(double, threshold);
    QFETCH(std::vector<omx::DensityPlan::Kind>, kinds);
    omx::RowFragments fragments;
    fragments.reset(48);
    for (int i = 0; i < lines; ++i)
      fragments.add(QPointF(0.5, 20.3), QPointF(99.5, 20.3));
    std::vector<double> rows(48, 0.0);
    fragments.addTo(rows);
    const omx::DensityPlan plan(rows, 100, threshold, omx::DensityPlan::FieldFragmentsPerPixel);
    for (int block = 0; block < 3; ++block)
      QVERIFY2(plan.kind(block * 16 + 7) == kinds[static_cast<std::size_t>(block)],
               qPrintable(QString("block %1, %2 fragments per pixel: kind %3")
                              .arg(block)
                              .arg(plan.fragmentsPerPixel(block * 16 + 7))
                              .arg(static_cast<int>(plan.kind(block * 16 + 7)))));
    const bool deep = kinds[1] == omx::DensityPlan::Kind::Field;
    QCOMPARE(plan.anyField(), deep);
    if (deep) {
      QCOMPARE(plan.fieldTop(), 16);
      QCOMPARE(plan.fieldBottom(), 32);
    }
  }

  // The field's picture does not depend on how its lines were shared out
  // between workers, nor on the order of their colours: lines of two
  // colours on one worker, or dealt round three, the first of another
  // colour coming to each after a different number of lines of the first;
  // every seventh line reaches far beyond the picture.
  void fieldSameHoweverShared_data() {
    QTest::addColumn<int>("workers");
    QTest::newRow("one worker") << 1;
    QTest::newRow("three workers") << 3;
    QTest::newRow("seven workers") << 7;
  }

  void fieldSameHoweverShared() {
    QFETCH(int, workers);
    struct Line {
      QLineF at;
      std::uint32_t colour;
    };
    std::vector<Line> lines;
    const std::uint32_t grey = qPremultiply(qRgba(60, 60, 60, 51)), blue = qPremultiply(qRgba(20, 40, 230, 90));
    for (int i = 0; i < 400; ++i) {
      const double angle = 2.39996322972865332 * i;
      const QPointF hub(40.0 + (i % 3), 30.0);
      const double reach = i % 7 == 0 ? 4.0 : 1.0;
      lines.push_back({QLineF(hub, hub + reach * QPointF(35.0 * std::cos(angle), 28.0 * std::sin(angle))),
                       i % 5 == 3 ? blue : grey});
    }
    const auto draw = [&](int shares) {
      QImage image(96, 64, QImage::Format_ARGB32_Premultiplied);
      image.fill(QColor(250, 240, 200));
      QPainter painter(&image);
      const omx::PixelCanvas canvas = omx::PixelCanvas::of(painter, QRectF(image.rect()));
      omx::DensityField field;
      field.begin(96, 64, 0, 64, shares);
      for (std::size_t k = 0; k < lines.size(); ++k) {
        const QLineF& l = lines[k].at;
        field.line(static_cast<int>(k % static_cast<std::size_t>(shares)), l.x1(), l.y1(), l.x2(), l.y2(),
                   lines[k].colour);
      }
      field.prepare();
      field.sum(0, field.gridRows() / 2);
      field.sum(field.gridRows() / 2, field.gridRows());
      field.sortTiles(0.0);
      field.resolve(canvas, 0, 64);
      return image;
    };
    const QImage one = draw(1);
    QCOMPARE(draw(workers), one);
    // Both colours show: blue where the spokes gather, over grey.
    const QRgb middle = one.pixel(40, 30);
    QVERIFY2(qBlue(middle) > qRed(middle) + 20, qPrintable(QString::number(middle, 16)));
  }

  // In a block deep on the average, the tiles where lines are few (a lone
  // line away from a hub) are added up pixel by pixel, to the bit as if no
  // block were on the field; the deep tiles around the hub are not, but
  // within a few levels of that.
  void shallowTilesAsAddedUp() {
    Lines scene;
    scene.hub(-6.0, 0.0, 3.0, 6000);
    scene.edge(scene.node(3.0, -1.3), scene.node(9.5, 1.7));
    const QImage image = scene.render(omx::DensityPlan::DenseFragmentsPerPixel);
    const QImage fine = scene.render(omx::DensityPlan::DenseFragmentsPerPixel, 4, omx::DensityPlan::Never);
    QVERIFY(!sameRows(image, fine, 32, 64));
    int lone = 0;
    for (int y = 32; y < 64; ++y)
      for (int x = 96; x < pictureSize.width(); ++x) {
        QVERIFY2(image.pixel(x, y) == fine.pixel(x, y),
                 qPrintable(QString("pixel (%1, %2): %3, added up pixel by pixel %4")
                                .arg(x)
                                .arg(y)
                                .arg(image.pixel(x, y), 8, 16)
                                .arg(fine.pixel(x, y), 8, 16)));
        lone += darkness(image, x, y) > 0;
      }
    QVERIFY(lone > 20);
    // Around the hub, off its node: the field's ink near the sum's.
    for (int y = 44; y < 56; ++y)
      for (int x = 38; x < 45; ++x)
        if (std::abs(x - 50) + std::abs(y - 50) > 6)
          QVERIFY2(std::abs(darkness(image, x, y) - darkness(fine, x, y)) <= 8,
                   qPrintable(QString("pixel (%1, %2): %3 dark, added up pixel by pixel %4")
                                  .arg(x)
                                  .arg(y)
                                  .arg(darkness(image, x, y))
                                  .arg(darkness(fine, x, y))));
  }

  // A picture that follows one with deep rows adds its lines up on the
  // field while the shared pass visits them: the same picture as drawn
  // afresh, whether it has deep rows too (the view moved a little, or not
  // at all) or none (moved away from the hub), and the one after that.
  void fieldAfterAPictureWithOne_data() {
    QTest::addColumn<QPointF>("next"); // the centre of the view after the first
    QTest::addColumn<bool>("deep");    // whether that view has deep rows
    QTest::newRow("the same view") << QPointF(0.0, 0.0) << true;
    QTest::newRow("moved a little") << QPointF(0.7, -1.3) << true;
    QTest::newRow("moved away from the hub") << QPointF(0.0, 14.0) << false;
  }

  void fieldAfterAPictureWithOne() {
    QFETCH(QPointF, next);
    QFETCH(bool, deep);
    Lines scene;
    scene.hub(-6.0, 0.0, 3.0, 6000);
    scene.hub(0.0, 17.0, 4.0, 40);
    const double dense = omx::DensityPlan::DenseFragmentsPerPixel;
    const std::shared_ptr<omx::RenderCache> cache = omx::GlGraphRenderer::makeCache();
    const QImage first = scene.render(dense, 4, omx::DensityPlan::FieldFragmentsPerPixel, cache);
    QVERIFY(!sameRows(first, scene.render(dense, 4, omx::DensityPlan::Never), 0, pictureSize.height()));
    scene.camera.setCenter(next);
    const QImage fresh = scene.render(dense);
    QCOMPARE(!sameRows(fresh, scene.render(dense, 4, omx::DensityPlan::Never), 0, pictureSize.height()), deep);
    for (int picture = 0; picture < 2; ++picture)
      QVERIFY2(scene.render(dense, 4, omx::DensityPlan::FieldFragmentsPerPixel, cache) == fresh,
               qPrintable(QString("picture %1 after the first").arg(picture + 1)));
  }

  // Few lines: the picture painted line by line, to the bit, with nodes.
  void fewLinesAsPainted_data() {
    QTest::addColumn<int>("spokes");
    QTest::newRow("a lone line") << 1;
    QTest::newRow("a star of 12") << 12;
    QTest::newRow("a star of 60") << 60;
  }

  void fewLinesAsPainted() {
    QFETCH(int, spokes);
    Lines scene;
    scene.hub(0.0, 0.0, 9.0, spokes);
    const QImage painted = scene.render(omx::DensityPlan::Never);
    const QImage image = scene.render(omx::DensityPlan::DenseFragmentsPerPixel);
    QCOMPARE(image, painted);
    QVERIFY(darkness(image, 80, 50) > 0);
  }

  // Many lines: where the picture painted line by line is one dark disc
  // around the hub, the lines added up show how dense they are; more lines
  // never give lighter ink; the same picture on any number of threads;
  // the hub node drawn over the lines; the rows far from the hub, with
  // few lines, as painted.
  void manyLinesShowTheirDensity() {
    std::vector<QImage> pictures;
    std::vector<int> nears;
    for (const int spokes : {1500, 3000, 6000}) {
      Lines scene;
      scene.hub(0.0, 0.0, 3.0, spokes);
      // A node over the hub, and far above it a few lines, some crossing
      // (where painted and added-up lines would differ).
      scene.node(0.0, 0.0, 1.5f, omx::Color{220, 20, 20, 255});
      scene.edge(scene.node(-9.0, -9.3), scene.node(9.0, -9.0));
      scene.hub(-6.0, -8.5, 1.0, 8);
      const QImage image = scene.render(omx::DensityPlan::DenseFragmentsPerPixel);
      const QImage painted = scene.render(omx::DensityPlan::Never);
      QCOMPARE(scene.render(omx::DensityPlan::DenseFragmentsPerPixel, 1), image);
      QCOMPARE(scene.render(omx::DensityPlan::DenseFragmentsPerPixel, 7), image);
      // The first block of rows is far from the hub: painted as ever.
      QVERIFY(sameRows(image, painted, 0, 16));
      QVERIFY(!sameRows(image, painted, 34, 66));
      // The node at the hub lies over the lines.
      QCOMPARE(image.pixel(80, 50), qRgb(220, 20, 20));
      // Painted, the lines around the hub are one dark disc; added up,
      // their ink falls off with their density, away from the hub.
      const int near = darkness(image, 86, 50), out = darkness(image, 92, 50);
      const int paintedNear = darkness(painted, 86, 50), paintedOut = darkness(painted, 92, 50);
      QVERIFY2(paintedNear >= 250 && paintedOut >= 250 && near < 240 && near - out >= 3,
               qPrintable(QString("%1 spokes: added %2 near the hub, %3 further out; painted %4 and %5")
                              .arg(spokes)
                              .arg(near)
                              .arg(out)
                              .arg(paintedNear)
                              .arg(paintedOut)));
      pictures.push_back(image);
      nears.push_back(near);
    }
    // Twice the lines, visibly darker where painted ones are black.
    for (std::size_t k = 1; k < nears.size(); ++k)
      QVERIFY2(nears[k] >= nears[k - 1] + 3, qPrintable(QString("%1 after %2").arg(nears[k]).arg(nears[k - 1])));
    for (std::size_t k = 1; k < pictures.size(); ++k)
      for (int y = 16; y < pictureSize.height(); ++y)
        for (int x = 0; x < pictureSize.width(); ++x)
          QVERIFY2(darkness(pictures[k], x, y) >= darkness(pictures[k - 1], x, y),
                   qPrintable(QString("pixel (%1, %2) lighter with more lines: %3 after %4")
                                  .arg(x)
                                  .arg(y)
                                  .arg(darkness(pictures[k], x, y))
                                  .arg(darkness(pictures[k - 1], x, y))));
  }
};

QTEST_GUILESS_MAIN(TestLineDensity)
#include "tst_linedensity.moc"
