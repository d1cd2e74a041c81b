/*
 * Checks that a widget's stored picture, a rendering to an image and what its window shows agree
 * pixel for pixel, and that a diagram view passes its graph on to one widget that it owns.
 * Expected pictures come from renderImage() at the same size, not from stored files, so the cases
 * test agreement between drawing paths rather than a particular look. Where a graph is needed, its
 * unique_ptr is declared before the widget or view, so it outlives what draws it.
 */
#include <memory>

#include <QSignalSpy>
#include <QtTest>

#include <ormel/ColorProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>
#include <ormel/Graph.h>
#include <ormel/LayoutProperty.h>
#include <ormel/NodeLinkDiagramComponent.h>

#include "TestSupport.h"

namespace {

// Two nodes of different colours side by side.
std::unique_ptr<omx::Graph> twoNodes() {
  std::unique_ptr<omx::Graph> g(omx::newGraph());
  const omx::node a = g->addNode();
  const omx::node b = g->addNode();
  g->addEdge(a, b);
  auto* layout = g->getProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
  layout->setNodeValue(a, {0, 0, 0});
  // Offset in both x and y and coloured unlike the first node, so that the mirrored picture in
  // drawFillsTheFrameBuffer() differs from the true one.
  layout->setNodeValue(b, {3, 1, 0});
  auto* colour = g->getProperty<omx::ColorProperty>(omx::GlGraphInputData::COLOR_PROPERTY);
  colour->setNodeValue(a, {0, 0, 255, 255});
  colour->setNodeValue(b, {0, 160, 0, 255});
  return g;
}

// QImage's == also compares the pixel format, so a grabbed picture is converted before it is held
// against a rendered one.
QImage comparable(const QImage& image) {
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

class TestGlMainWidget : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }

  void drawFillsTheFrameBuffer() {
    std::unique_ptr<omx::Graph> g = twoNodes();
    omx::GlMainWidget widget;
    widget.resize(60, 40);
    widget.getScene()->setGraph(g.get());
    QSignalSpy drawn(&widget, &omx::GlMainWidget::drawn);
    QVERIFY(drawn.isValid());
    // Setting a size and a graph must not render by itself: until the first draw() the buffer is
    // null and the time is zero.
    QVERIFY(widget.frameBuffer().isNull());
    QCOMPARE(widget.lastDrawMilliseconds(), 0.0);

    widget.draw();
    QCOMPARE(drawn.count(), 1);
    QVERIFY(widget.lastDrawMilliseconds() > 0.0);
    QCOMPARE(widget.frameBuffer().size(), QSize(60, 40));
    QVERIFY(widget.frameBuffer() == widget.renderImage(QSize(60, 40)));
    QVERIFY2(widget.frameBuffer() != widget.renderImage(QSize(60, 40)).transformed(QTransform().scale(-1, 1)),
             "the picture is not symmetric, so the comparison can tell pictures apart");

    // The buffer follows the current values.
    g->getProperty<omx::ColorProperty>(omx::GlGraphInputData::COLOR_PROPERTY)
        ->setAllNodeValue({255, 0, 0, 255});
    // A deep copy, so the old pixels stay whatever the next draw() does to the widget's buffer.
    const QImage before = widget.frameBuffer().copy();
    widget.draw();
    QCOMPARE(drawn.count(), 2);
    QVERIFY(widget.frameBuffer() != before);
    QVERIFY(widget.frameBuffer() == widget.renderImage(QSize(60, 40)));
  }

  void windowShowsTheFrameBuffer() {
    std::unique_ptr<omx::Graph> g = twoNodes();
    omx::GlMainWidget widget;
    widget.resize(64, 48);
    widget.getScene()->setGraph(g.get());
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));

    widget.draw();
    QVERIFY(comparable(widget.grab().toImage()) == widget.frameBuffer());

    // A resize shows the drawing at the new size, before anyone calls draw().
    widget.resize(90, 30);
    QVERIFY(comparable(widget.grab().toImage()) == widget.renderImage(QSize(90, 30)));
  }

  void viewKeepsItsRenderingData() {
    std::unique_ptr<omx::Graph> first = twoNodes();
    std::unique_ptr<omx::Graph> second = twoNodes();
    omx::NodeLinkDiagramComponent view(nullptr);
    QCOMPARE(view.name(), std::string("Node Link Diagram view"));
    QCOMPARE(view.category(), std::string("View"));
    QCOMPARE(view.release(), std::string("1.0"));
    QVERIFY(!view.graph());
    QCOMPARE(view.widget(), static_cast<QWidget*>(view.getGlMainWidget()));

    omx::GlGraphInputData* data =
        view.getGlMainWidget()->getScene()->getGlGraphComposite()->getInputData();
    view.setGraph(first.get());
    QCOMPARE(view.graph(), first.get());
    QCOMPARE(data->getGraph(), first.get());
    view.setGraph(second.get());
    // The same object must serve both graphs, so a pointer to it taken before any graph was set
    // stays good.
    QCOMPARE(view.getGlMainWidget()->getScene()->getGlGraphComposite()->getInputData(), data);
    QCOMPARE(data->getGraph(), second.get());
    // Compared by address, as both graphs hold equal colours and values could not tell whose
    // property is in use.
    QCOMPARE(data->getElementColor(),
             second->getProperty<omx::ColorProperty>(omx::GlGraphInputData::COLOR_PROPERTY));

    QSignalSpy drawn(view.getGlMainWidget(), &omx::GlMainWidget::drawn);
    view.draw();
    QCOMPARE(drawn.count(), 1);
  }

  void viewOwnsItsWidget() {
    auto view = std::make_unique<omx::NodeLinkDiagramComponent>();
    QPointer<omx::GlMainWidget> widget = view->getGlMainWidget();
    QVERIFY(widget);
    // Without a parent, no other QObject deletes the widget; the QPointer turning null after the
    // reset shows the view did.
    QVERIFY(!widget->parent());
    view.reset();
    QVERIFY(!widget);

    // A window that took the widget and went first leaves nothing to delete.
    view = std::make_unique<omx::NodeLinkDiagramComponent>();
    auto window = std::make_unique<QWidget>();
    view->widget()->setParent(window.get());
    // Deletes the widget as the window's child, after which draw() and the view's destructor must
    // cope without one.
    window.reset();
    QVERIFY(!view->getGlMainWidget());
    view->draw();
    view.reset();
  }
};

QTEST_MAIN(TestGlMainWidget)
#include "tst_glmainwidget.moc"
