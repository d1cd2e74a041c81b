#pragma once

#include <memory>
#include <vector>

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

class QActionGroup;
class QDockWidget;
class QLabel;
class QScrollArea;
class QToolBar;

namespace omx {
class Graph;
class Interactor;
class MouseNKeysNavigator;
class NodeLinkDiagramComponent;
} // namespace omx

namespace omx::viewer {

// The viewer's window: a node-link diagram view of one graph as its central
// widget, a toolbar with the interactors that work on it, and the active
// interactor's configuration widget in a dock. Owns the graph, the view, the
// interactors and their configuration widgets. At close the interactors go
// first (taken off the view, then deleted), then their widgets, then the
// view, then the graph.
class MainWindow : public QMainWindow {
  Q_OBJECT

public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  NodeLinkDiagramComponent* view() const { return view_.get(); }
  Graph* graph() const { return graph_.get(); }

  // Shows graph in the view, in place of the current one, which is deleted.
  // The active interactor is taken off the view before and put back after.
  // name says in the title where the graph comes from.
  void setGraph(std::unique_ptr<Graph> graph, const QString& name = QString());

  // Reads a GraphML file and shows its graph. The error text when it cannot
  // ("FILE:LINE: what is wrong"), the current graph staying; empty otherwise.
  QString openFile(const QString& path);
  // Writes the graph as GraphML to path, which becomes the file that Save
  // writes to. The error text when it cannot ("Cannot save to ..."), any
  // former file staying as it was; empty otherwise.
  QString saveFile(const QString& path);
  // The file that File > Save writes to: the one opened or last saved;
  // empty for the sample or a graph from elsewhere (Save then asks).
  const QString& filePath() const { return filePath_; }
  void setFilePath(const QString& path) { filePath_ = path; }

  // Creates every registered interactor that works on the view, once, and
  // puts their actions into the toolbar, higher priority first, then by
  // name. Activates the animator when it is among them, else the first.
  // Messages about plug-ins that are not interactors go to problems().
  void addInteractors();
  // In toolbar order.
  std::vector<Interactor*> interactors() const;
  Interactor* activeInteractor() const { return active_; }
  // Takes the active interactor off the view and puts this one on it (null:
  // none), its configuration widget in the dock.
  void activateInteractor(Interactor* interactor);
  QDockWidget* configurationDock() const { return dock_; }

  // Adds messages for the user (a plug-in that did not load, a note on the
  // graph file) and shows them in the status bar.
  void reportProblems(const QStringList& problems);
  const QStringList& problems() const { return problems_; }

  // Redraws the view and returns what the window shows.
  QImage grabWindow();
  // Writes grabWindow() as a PNG file. False, with a message naming the file
  // and the reason in *error (when not null), when it cannot be written.
  bool saveScreenshot(const QString& path, QString* error);

protected:
  void showEvent(QShowEvent* event) override;

private slots:
  void openFileFromDialog();
  void save();
  void saveAs();
  void showSample();

private:
  // The window's own navigation, for when no interactor is active.
  void setNavigatorInstalled(bool installed);
  void showGraphSummary(const QString& name);

  // Declared before the view, so the view (which borrows it) goes first.
  std::unique_ptr<Graph> graph_;
  std::unique_ptr<NodeLinkDiagramComponent> view_;
  MouseNKeysNavigator* navigator_; // child of this window
  bool navigatorInstalled_ = false;

  // In toolbar order. Each owns its action, which the toolbar shows.
  std::vector<std::unique_ptr<Interactor>> interactors_;
  // The interactors' configuration widgets, owned here although the dock
  // holds the shown one as a child: deleted explicitly, after the
  // interactors (which may borrow them). Guarded, so that a widget deleted
  // by someone else is not deleted again.
  std::vector<QPointer<QWidget>> configurationWidgets_;
  Interactor* active_ = nullptr;

  QToolBar* toolBar_;          // child of this window
  QActionGroup* actionGroup_;  // child of this window
  QDockWidget* dock_;          // child of this window
  QScrollArea* dockScroller_;  // child of the dock; shows the active widget, never owns it
  bool dockSized_ = false;
  QLabel* summary_;            // child of the status bar
  QStringList problems_;
  QString filePath_;
};

} // namespace omx::viewer
