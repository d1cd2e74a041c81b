#include <memory>

#include <QPointer>
#include <QWheelEvent>
#include <QtTest>

#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>
#include <ormel/Graph.h>
#include <ormel/NodeLinkDiagramComponent.h>

#include "MainWindow.h"
#include "SampleGraph.h"
#include "TestSupport.h"

using omx::viewer::MainWindow;

class tst_MainWindow : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void wheelZoomsTheView();
  void closingDeletesTheViewAndItsWidgetOnce();
};

void tst_MainWindow::initTestCase() {
  omx::test::failOnUnexpectedMessages();
}

void tst_MainWindow::wheelZoomsTheView() {
  MainWindow window;
  window.setGraph(omx::viewer::SampleGraph::create());
  window.resize(400, 300);
  QWidget* widget = window.view()->widget();
  QCOMPARE(window.centralWidget(), widget);
  const omx::Camera& camera = window.view()->getGlMainWidget()->getScene()->getCamera();
  const double before = camera.zoom();

  QWheelEvent wheel(QPointF(100, 100), widget->mapToGlobal(QPoint(100, 100)), QPoint(),
                    QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &wheel);
  QVERIFY2(camera.zoom() > before, "the wheel did not zoom in");
}

// The view owns a widget that sits in the window: closing the window must
// delete both, each once, whichever way the deletion runs.
void tst_MainWindow::closingDeletesTheViewAndItsWidgetOnce() {
  auto* window = new MainWindow;
  window->setGraph(omx::viewer::SampleGraph::create());
  window->show();
  QPointer<QWidget> widget = window->view()->widget();
  QPointer<omx::NodeLinkDiagramComponent> view = window->view();
  QVERIFY(widget && view);
  delete window;
  QVERIFY(!widget);
  QVERIFY(!view);
}

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
