// The index of a drawing finds the items that meet a rectangle: an item by
// its box, a straight edge by its line, so that the long edges whose boxes
// cover a small view but whose lines pass beside it are not handed to the
// picture.

#include <cstdint>
#include <vector>

#include <QRectF>
#include <QtTest>

#include "TestSupport.h"
#include "render/SpatialIndex.h"

using Box = omx::SpatialIndex::Box;
using Shape = omx::SpatialIndex::Box::Shape;

Q_DECLARE_METATYPE(Shape)

class TestSpatialIndex : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }

  void marksWhatMeetsTheRectangle_data() {
    QTest::addColumn<QRectF>("item"); // the item's box
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<float>("reach");
    QTest::addColumn<bool>("marked"); // by a query of [49, 51]^2
    // The lines from (0, 0) to (100, 100) and from (0, 100) to (100, 0) pass
    // through the query; the one from (0, 20) to (80, 100) passes 15.6 units
    // beside its corner (51, 49), though its box covers it.
    QTest::newRow("box covering the query") << QRectF(0, 20, 80, 80) << Shape::Box << 0.0f << true;
    QTest::newRow("falling line through it") << QRectF(0, 0, 100, 100) << Shape::Falling << 0.0f << true;
    QTest::newRow("rising line through it") << QRectF(0, 0, 100, 100) << Shape::Rising << 0.0f << true;
    QTest::newRow("falling line beside it") << QRectF(0, 20, 80, 80) << Shape::Falling << 0.0f << false;
    // The line from (0, 80) to (80, 0) (its box as much wider each way as
    // it reaches) passes 12.7 units beside the query's corner (49, 49):
    // thick enough, it reaches it. The level line y = 50 crosses it.
    QTest::newRow("rising line beside it") << QRectF(-5, -5, 90, 90) << Shape::Rising << 5.0f << false;
    QTest::newRow("thick rising line reaching it") << QRectF(-25, -25, 130, 130) << Shape::Rising << 25.0f << true;
    QTest::newRow("level line across it") << QRectF(0, 46, 100, 8) << Shape::Rising << 4.0f << true;
  }

  void marksWhatMeetsTheRectangle() {
    QFETCH(QRectF, item);
    QFETCH(Shape, shape);
    QFETCH(float, reach);
    QFETCH(bool, marked);
    // The item among small boxes spread over the drawing, so that it lies
    // on a coarse level of cells, with the query inside its cell.
    std::vector<Box> boxes;
    for (int i = 0; i < 400; ++i) {
      const float x = static_cast<float>(i % 20) * 5.0f, y = static_cast<float>(i / 20) * 5.0f;
      boxes.push_back({x, y, x + 0.5f, y + 0.5f});
    }
    Box box{static_cast<float>(item.left()), static_cast<float>(item.top()), static_cast<float>(item.right()),
            static_cast<float>(item.bottom())};
    box.reach = reach;
    box.shape = shape;
    boxes.push_back(box);
    omx::SpatialIndex index;
    index.build(boxes);
    std::vector<std::uint64_t> bits((boxes.size() + 63) / 64, 0);
    index.mark(QRectF(49, 49, 2, 2), bits);
    const std::size_t i = boxes.size() - 1;
    QCOMPARE(((bits[i / 64] >> (i % 64)) & 1) != 0, marked);
    // The small box at (50, 50) is always found.
    QVERIFY((bits[210 / 64] >> (210 % 64)) & 1);
  }
};

QTEST_MAIN(TestSpatialIndex)
#include "tst_spatialindex.moc"
