#pragma once

#include <memory>

#include <QImage>
#include <QMainWindow>
#include <QString>

namespace omx {
class Graph;
class MouseNKeysNavigator;
class NodeLinkDiagramComponent;
} // namespace omx

namespace omx::viewer {

// The viewer's window: a node-link diagram view of one graph as its central
// widget, with the stock pan and zoom navigation. Owns the graph and the view;
// the view owns its widget, which sits in this window, so the view is deleted
// before the window takes its children down.
class MainWindow : public QMainWindow {
  Q_OBJECT

public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  NodeLinkDiagramComponent* view() const { return view_.get(); }
  Graph* graph() const { return graph_.get(); }

  // Shows graph in the view, in place of the current one, which is deleted.
  void setGraph(std::unique_ptr<Graph> graph);

  // Redraws the view and returns what the window shows.
  QImage grabWindow();
  // Writes grabWindow() as a PNG file. False, with a message naming the file
  // and the reason in *error (when not null), when it cannot be written.
  bool saveScreenshot(const QString& path, QString* error);

private:
  // Declared before the view, so the view (which borrows it) goes first.
  std::unique_ptr<Graph> graph_;
  std::unique_ptr<NodeLinkDiagramComponent> view_;
  MouseNKeysNavigator* navigator_; // child of this window, filters the view's widget
};

} // namespace omx::viewer
