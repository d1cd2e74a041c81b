#pragma once

#include <memory>
#include <vector>

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "GraphMLSchema.h"
#include "GraphOpener.h"
#include "TableImport.h"
#include "RecentFiles.h"

class QActionGroup;
class QDockWidget;
class QLabel;
class QMenu;
class QScrollArea;
class QToolBar;

namespace omx {
class Graph;
class Interactor;
class MouseNKeysNavigator;
class NodeLinkDiagramComponent;
} // namespace omx

namespace omx::viewer {

class ElidedLabel;
class TextureDock;

// The viewer's window: a node-link diagram view of one graph as its central
// widget, a toolbar with the interactors that work on it, the active
// interactor's configuration widget in a dock, and the Textures dock behind
// it (Textures > Assign textures). Owns the graph, the view, the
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
  // name says in the title where the graph comes from; schema is what the
  // GraphML reader kept of the graph's file, for Save (none for a graph
  // that comes from no file).
  void setGraph(std::unique_ptr<Graph> graph, const QString& name = QString(),
                GraphMLSchema schema = GraphMLSchema());

  // What openFile did: the file's graph shows (Opened), the user cancelled
  // its layout (Cancelled), or it could not be read (Failed). The current
  // graph stays unless Opened.
  using OpenResult = GraphOpener::Result;
  // Opens a GraphML file with GraphOpener and shows its graph, laid out
  // first on a worker thread (with a progress dialog and Cancel) when the
  // file has no positions. When Failed, *error (when not null) says why
  // ("FILE:LINE: what is wrong").
  OpenResult openFile(const QString& path, QString* error = nullptr);
  // The same for an edge table (and node table) read with the column uses
  // of File > Import table....
  OpenResult openTable(const TableImport& import, QString* error = nullptr);
  // Writes the graph as GraphML to path, which becomes the file that Save
  // writes to. The error text when it cannot ("Cannot save to ..."), any
  // former file staying as it was; empty otherwise.
  QString saveFile(const QString& path);
  // The file that File > Save writes to: the one opened or last saved;
  // empty for the sample, a compressed file (Save writes plain GraphML) or a
  // graph from elsewhere (Save then asks).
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
  // Hidden until Textures > Assign textures shows it.
  TextureDock* textureDock() const { return textureDock_; }

  // Adds messages for the user (a plug-in that did not load, a note on the
  // graph file) and shows them in the status bar.
  void reportProblems(const QStringList& problems);
  const QStringList& problems() const { return problems_; }

  // The folders the plug-ins were loaded from, for Help > About.
  void setPluginFolders(const QStringList& folders) { pluginFolders_ = folders; }

  // Redraws the view and returns what the window shows.
  QImage grabWindow();
  // Writes grabWindow() as a PNG file. False, with a message naming the file
  // and the reason in *error (when not null), when it cannot be written.
  bool saveScreenshot(const QString& path, QString* error);

protected:
  void showEvent(QShowEvent* event) override;

private slots:
  void openFileFromDialog();
  void importTableFromDialog();
  void save();
  void saveAs();
  void showSample();
  // Play or pause of the active animator's panel; a note when none is active.
  void togglePlay();
  // The whole graph into the view.
  void fitGraph();
  void showAbout();

private:
  // The window's own navigation, for when no interactor is active.
  void setNavigatorInstalled(bool installed);
  void showGraphSummary(const QString& name);
  // The counts and the last redraw's time, in the status bar.
  void showSummary();
  // At least as wide as the active panel needs, so that it never scrolls sideways.
  void fitDockToPanel();
  void addViewMenu();
  void addHelpMenu();
  void addRecentFilesMenu(QMenu* file);
  void openRecentFile(const QString& path);
  // openFile's steps, with the reader of GraphOpener::open(path, read) when read is set.
  OpenResult openWith(const QString& path, const GraphOpener::Read& read, QString* error);

  // Declared before the view, so the view (which borrows it) goes first.
  std::unique_ptr<Graph> graph_;
  GraphMLSchema schema_; // of graph_'s file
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
  ElidedLabel* message_;       // child of the status bar
  QString graphCounts_;
  TextureDock* textureDock_;   // child of this window
  QStringList problems_;
  QStringList pluginFolders_;
  RecentFiles recentFiles_;
  QMenu* recentMenu_ = nullptr; // child of the File menu
  QString filePath_;
};

} // namespace omx::viewer
