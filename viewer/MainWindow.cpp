#include "MainWindow.h"

#include <QFile>
#include <QImageWriter>
#include <QLayout>
#include <QPixmap>
#include <QStatusBar>

#include <ormel/Graph.h>
#include <ormel/MouseNKeysNavigator.h>
#include <ormel/NodeLinkDiagramComponent.h>

namespace omx::viewer {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), view_(std::make_unique<NodeLinkDiagramComponent>()),
      navigator_(new MouseNKeysNavigator) {
  setWindowTitle("Ormel viewer");
  // No minimum window size from the layout: the view draws at any size, and
  // the off-screen platform warns about every size hint a window sends it.
  layout()->setSizeConstraint(QLayout::SetNoConstraint);
  // The window holds the widget in its layout; the view stays its owner.
  setCentralWidget(view_->widget());
  navigator_->setParent(this);
  navigator_->viewChanged(view_.get());
  view_->widget()->installEventFilter(navigator_);
}

MainWindow::~MainWindow() {
  // The view deletes its widget (leaving this window) before it lets go of
  // the graph it draws; only then is the graph deleted.
  view_.reset();
  graph_.reset();
}

void MainWindow::setGraph(std::unique_ptr<Graph> graph) {
  view_->setGraph(graph.get());
  navigator_->viewChanged(view_.get());
  graph_ = std::move(graph);
  if (graph_)
    statusBar()->showMessage(
        QString("%1 nodes, %2 edges").arg(graph_->numberOfNodes()).arg(graph_->numberOfEdges()));
  else
    statusBar()->clearMessage();
}

QImage MainWindow::grabWindow() {
  view_->draw();
  return grab().toImage();
}

bool MainWindow::saveScreenshot(const QString& path, QString* error) {
  const QImage image = grabWindow();
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error)
      *error = QString("Cannot write the screenshot to '%1': %2").arg(path, file.errorString());
    return false;
  }
  QImageWriter writer(&file, "png");
  if (!writer.write(image)) {
    if (error)
      *error = QString("Cannot write the screenshot to '%1': %2").arg(path, writer.errorString());
    file.remove();
    return false;
  }
  return true;
}

} // namespace omx::viewer
