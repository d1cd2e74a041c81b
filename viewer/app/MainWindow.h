#pragma once

#include <ormel/RendererChoice.h>

#include <memory>
#include <vector>

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "ColourByScheme.h"
#include "DefaultTextures.h"
#include "GraphMLSchema.h"
#include "GraphOpener.h"
#include "Legend.h"
#include "TableImport.h"
#include "RecentFiles.h"

class QActionGroup;
class QDockWidget;
class QLabel;
class QMenu;
class QScrollArea;
class QToolBar;

namespace omx {
class DoubleProperty;
class Graph;
class Interactor;
class MouseNKeysNavigator;
class NodeLinkDiagramComponent;
class StringProperty;
} // namespace omx

namespace omx::viewer {

class ColourBy;
class ColourByOverlay;
class ColourByPanel;
class ElidedLabel;
class TextureDock;
class TimeBar;
class TimeLabel;
class Timeline;
class ViewDock;

// The viewer's window: a node-link diagram view of one graph as its central
// widget, a toolbar with the interactors that work on it, the active
// interactor's configuration widget in a dock on the right, and the Textures
// dock on the left (Textures > Assign textures, View > Textures). Owns the
// graph, the view, the interactors and their configuration widgets. At close
// the interactors go first (taken off the view, then deleted), then their
// widgets, then the view, then the graph.
class MainWindow : public QMainWindow {
  Q_OBJECT

public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // Draws the view with the renderer chosen (the CPU one until this is
  // called); the status bar and Help > About say which, and the status bar
  // the choice's message, if any.
  void useRenderer(const RendererChoice::Result& choice);
  // What the status bar and About say of the renderer: "CPU" or "GPU (...)".
  QString rendererDescription() const;

  NodeLinkDiagramComponent* view() const { return view_.get(); }
  Graph* graph() const { return graph_.get(); }

  // Shows graph in the view, in place of the current one, which is deleted.
  // The active interactor is taken off the view before and put back after.
  // name says in the title where the graph comes from; schema is what the
  // GraphML reader kept of the graph's file, for Save (none for a graph
  // that comes from no file).
  void setGraph(std::unique_ptr<Graph> graph, const QString& name = QString(),
                GraphMLSchema schema = GraphMLSchema());
  // The same with the graph's timeline made already (null: the graph plays
  // no time), as the command line makes it from its time options. setGraph
  // makes one from the file's own times, or the columns a table's names
  // suggest when isTable, and reports a time it cannot read as a problem.
  void setGraph(std::unique_ptr<Graph> graph, const QString& name, GraphMLSchema schema,
                std::unique_ptr<Timeline> timeline);

  // The time of the graph shown; null when it has none.
  Timeline* timeline() const { return timeline_.get(); }
  // The bar under the view that plays it; hidden while there is no timeline.
  TimeBar* timeBar() const { return timeBar_; }
  // Whether the view and the exports show the current time in a corner
  // (the bar's "Show time in view").
  bool timeLabelShown() const;
  // What the label shows: the current time, or empty when none is shown.
  QString timeLabelText() const;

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
  // Puts a file the graph came from into File > Open Recent; openFile and
  // saveFile do it themselves, the command line calls it for its file.
  void addRecentFile(const QString& path) { recentFiles_.add(path); }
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
  // How the view draws (sizes, labels); hidden until View > Sizes and labels shows it.
  ViewDock* viewDock() const { return viewDock_; }

  // Whether a graph without textures of its own shows the default ones
  // (View > Default textures). The menu remembers the choice in the settings
  // for the next run; setDefaultTexturesEnabled alone does not (the command
  // line's --no-default-textures is for one run). Applies to the graph shown.
  bool defaultTexturesEnabled() const { return defaultTexturesEnabled_; }
  void setDefaultTexturesEnabled(bool enabled);
  // True while the view shows default textures on the graph.
  bool defaultTexturesShown() const { return defaultTextures_.shown(); }
  // What the status bar's message line shows; the counts are apart.
  QString statusMessage() const;

  // Adds messages for the user (a plug-in that did not load, a note on the
  // graph file) and shows them in the status bar.
  void reportProblems(const QStringList& problems);
  const QStringList& problems() const { return problems_; }

  // The folders the plug-ins were loaded from, for Help > About.
  void setPluginFolders(const QStringList& folders) { pluginFolders_ = folders; }

  // Colours the nodes (the edges) by the node (edge) property name, for
  // display only (empty: the graph's own colours), and says so in the Colour
  // panel. False, with the reason in *error (when not null) and in the
  // panel, when the property cannot colour them: the view stays as it was.
  bool colourBy(const QString& name, QString* error = nullptr);
  bool colourEdgesBy(const QString& name, QString* error = nullptr);
  // The Colour panel, a section of the View dock (View > Colour by property).
  ColourByPanel* colourByPanel() const { return colourPanel_; }
  // The legend the view shows: empty when the nodes are not coloured by a
  // property or the legend is switched off. Exports draw it too.
  Legend legend() const;

  // Redraws the view and returns what the window shows.
  QImage grabWindow();
  // Writes grabWindow() as a PNG file. False, with a message naming the file
  // and the reason in *error (when not null), when it cannot be written.
  bool saveScreenshot(const QString& path, QString* error);

protected:
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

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
  // The Colour dock, hidden, and its entry in the View menu.
  void addColourByDock(QMenu* viewMenu);
  // The legend over the view as the colouring and the panel say.
  void showLegend();
  bool colourElementsBy(ColourByScheme::Elements elements, const QString& name, QString* error);
  // What the panel says of the textured elements, which show no colour.
  QString texturedNote() const;
  void addRecentFilesMenu(QMenu* file);
  // Default textures on the graph when it has none and they are enabled,
  // with the note that says so; otherwise none, and no note.
  void updateDefaultTextures();
  // Before a redraw: the graph's own textures, once set, replace the defaults.
  void followOwnTextures();
  void openRecentFile(const QString& path);
  // openFile's steps, with the reader of GraphOpener::open(path, read) when read is set.
  OpenResult openWith(const QString& path, const GraphOpener::Read& read, QString* error);
  // The time bar, its menu and the label over the view.
  void addTimeBar();
  // After the graph changed: the timeline in the bar and the view's opacity role.
  void showTimeline();
  // After the time moved: the counts shown, the label, metric speeds, a redraw.
  void followTime();
  // In metric mode, when the chosen metric has values over time: those at
  // the current time into its property, and the panel's speeds rebuilt.
  void followTimedMetric();
  // Before the first write of timed values into a metric property: its own
  // values, which a save writes and putTimedMetricBack() restores.
  void keepTimedMetric(DoubleProperty* metric);
  // The metric property's own values back (its values at the current time
  // go again with the next move of the time or followTimedMetric()).
  void putTimedMetricBack();
  // Puts opacity into the view's opacity role (null: none).
  void bindOpacity(DoubleProperty* opacity);
  // "N nodes, M edges.", or with a timeline how many of them are shown.
  QString countsText() const;

  // Declared before the view, so the view (which borrows it) goes first.
  std::unique_ptr<Graph> graph_;
  GraphMLSchema schema_; // of graph_'s file
  // The view's labels made from node ids, no property of graph_ (which Save
  // writes); null when the file names its nodes otherwise.
  std::unique_ptr<StringProperty> idLabels_;
  // Writes the view's opacity property into graph_: goes after the view
  // (which draws that property) and before the graph.
  std::unique_ptr<Timeline> timeline_;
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
  RendererChoice::Result renderer_;
  TextureDock* textureDock_;   // child of this window
  ViewDock* viewDock_ = nullptr; // child of this window
  std::unique_ptr<ColourBy> colourBy_; // borrows the view; see ~MainWindow
  ColourByPanel* colourPanel_ = nullptr; // in a section of viewDock_
  ColourByOverlay* legendOverlay_ = nullptr; // child of the view's widget
  QStringList problems_;
  QStringList pluginFolders_;
  RecentFiles recentFiles_;
  QMenu* recentMenu_ = nullptr; // child of the File menu
  QMenu* viewMenu_ = nullptr;   // child of the menu bar
  QString filePath_;
  bool defaultTexturesEnabled_ = true;
  QAction* defaultTexturesAction_ = nullptr; // child of the View menu
  DefaultTextures defaultTextures_;           // borrows the view's rendering data
  TimeBar* timeBar_ = nullptr;                // child of this window, under the view
  TimeLabel* timeLabel_ = nullptr;            // child of the view's widget
  // The metric property that follows timed values (in graph_), and its own
  // node and edge values, in the graph's iteration order.
  DoubleProperty* timedMetric_ = nullptr;
  std::vector<double> timedMetricNodes_;
  std::vector<double> timedMetricEdges_;
};

} // namespace omx::viewer
