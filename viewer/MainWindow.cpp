/*
 * Keeps one graph, one diagram view and a set of interactors in step. Opening a file and showing
 * the sample both end in setGraph, which takes the active interactor off the view, swaps the graph
 * and puts the interactor back. addInteractors fills the toolbar, and activateInteractor switches
 * between the tools and their panels; the window's own navigator receives the view's events only
 * while no interactor is active. View and interactors work on objects they do not own, so the
 * order of release matters here. Failures to open or save return as text for the slots to show,
 * while lesser notes go to the status bar.
 */
#include "MainWindow.h"

#include <algorithm>
#include <string>

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include <ormel/Graph.h>
#include <ormel/Interactor.h>
#include <ormel/MouseNKeysNavigator.h>
#include <ormel/NodeLinkDiagramComponent.h>
#include <ormel/PluginDescription.h>
#include <ormel/PluginLister.h>

#include "AnimatorPanel.h"
#include "GraphMLReader.h"
#include "GraphMLWriter.h"
#include "SampleGraph.h"

namespace omx::viewer {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), view_(std::make_unique<NodeLinkDiagramComponent>()),
      navigator_(new MouseNKeysNavigator), toolBar_(new QToolBar("Interactors", this)),
      actionGroup_(new QActionGroup(this)), dock_(new QDockWidget(this)),
      dockScroller_(new QScrollArea(dock_)), summary_(new QLabel(this)) {
  setWindowTitle("Ormel viewer");
  // No minimum window size from the layout: the view draws at any size, and
  // the off-screen platform warns about every size hint a window sends it.
  layout()->setSizeConstraint(QLayout::SetNoConstraint);
  // The window holds the widget in its layout; the view stays its owner.
  setCentralWidget(view_->widget());
  // Created without a parent; from here on the window deletes it.
  navigator_->setParent(this);
  // No interactor is active yet, so the navigator starts out in charge. It needs the view's
  // widget, which exists by now.
  setNavigatorInstalled(true);

  QMenu* file = menuBar()->addMenu("&File");
  QAction* open = file->addAction("&Open...", this, &MainWindow::openFileFromDialog);
  open->setShortcut(QKeySequence::Open);
  file->addAction("&Save", this, &MainWindow::save)->setShortcut(QKeySequence::Save);
  file->addAction("Save &As...", this, &MainWindow::saveAs)->setShortcut(QKeySequence::SaveAs);
  file->addAction("&Sample graph", this, &MainWindow::showSample);
  file->addSeparator();
  QAction* quit = file->addAction("&Quit", this, &QWidget::close);
  quit->setShortcut(QKeySequence::Quit);

  toolBar_->setObjectName("interactors");
  addToolBar(Qt::TopToolBarArea, toolBar_);
  actionGroup_->setExclusive(true);

  dock_->setObjectName("configuration");
  // Leaves out the closable feature, so the user can move or float the dock but not close it;
  // activateInteractor decides when it shows.
  dock_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  // Scrolled, so that a panel taller or wider than the window leaves room for the view.
  dockScroller_->setWidgetResizable(true);
  dockScroller_->setFrameShape(QFrame::NoFrame);
  dock_->setWidget(dockScroller_);
  addDockWidget(Qt::RightDockWidgetArea, dock_);
  dock_->hide();

  statusBar()->addPermanentWidget(summary_);
}

MainWindow::~MainWindow() {
  // Interactors first, while the view they work on is alive: the active one
  // is taken off it, every one that was handed the view lets go of it.
  if (active_)
    active_->uninstall();
  active_ = nullptr;
  for (const auto& interactor : interactors_)
    if (interactor->view())
      interactor->setView(nullptr);
  // One by one, in toolbar order, rather than in whatever order clear() picks.
  for (auto& interactor : interactors_)
    interactor.reset();
  interactors_.clear();
  // Then the widgets they may have borrowed, out of the dock if there.
  dockScroller_->takeWidget();
  // The pointer is null for a widget that is already gone, and deleting null does nothing.
  for (const QPointer<QWidget>& widget : configurationWidgets_)
    delete widget.data();
  configurationWidgets_.clear();
  // The view deletes its widget (leaving this window) before it lets go of
  // the graph it draws; only then is the graph deleted.
  view_.reset();
  graph_.reset();
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // As wide as the panel needs (with its scroll bar, the dock's frame and a
  // few pixels to spare), but never most of a small window.
  if (!dockSized_ && dockScroller_->widget()) {
    // Set only when there is a panel to measure, so a window first shown without one tries again
    // at its next show. After that the width is left to the user.
    dockSized_ = true;
    const int wanted = dockScroller_->widget()->minimumSizeHint().width() +
                       dockScroller_->verticalScrollBar()->sizeHint().width() +
                       2 * dock_->style()->pixelMetric(QStyle::PM_DockWidgetFrameWidth, nullptr, dock_) + 8;
    // At most 9/20 of the window: at a width of 1000 a panel that wants 300 gets 300, and one that
    // wants 500 gets 450.
    resizeDocks({dock_}, {std::min(wanted, width() * 9 / 20)}, Qt::Horizontal);
  }
}

void MainWindow::setNavigatorInstalled(bool installed) {
  // Keeps the flag and the event filter paired: asking for the present state again changes
  // nothing.
  if (installed == navigatorInstalled_)
    return;
  navigatorInstalled_ = installed;
  if (installed) {
    // The navigator learns of the view before the first event can reach it.
    navigator_->viewChanged(view_.get());
    view_->widget()->installEventFilter(navigator_);
  } else {
    view_->widget()->removeEventFilter(navigator_);
  }
}

void MainWindow::setGraph(std::unique_ptr<Graph> graph, const QString& name) {
  // Done while the former graph is still alive and in the view.
  if (active_)
    active_->uninstall();
  view_->setGraph(graph.get());
  // The former graph goes only now that the view no longer draws it.
  graph_ = std::move(graph);
  // The view is the same object but has a new graph, so the navigator is told again.
  if (navigatorInstalled_)
    navigator_->viewChanged(view_.get());
  // Without a graph the interactor stays the active one but is not installed; the next call with a
  // graph installs it.
  if (active_ && graph_) {
    active_->setView(view_.get());
    active_->install(view_->widget());
  }
  view_->draw();
  // A graph set this way has no file yet. openFile fills the path in again afterwards.
  filePath_.clear();
  showGraphSummary(name);
}

void MainWindow::showGraphSummary(const QString& name) {
  setWindowTitle(name.isEmpty() ? QString("Ormel viewer") : QString("%1 - Ormel viewer").arg(name));
  if (graph_)
    summary_->setText(
        QString("%1 nodes, %2 edges").arg(graph_->numberOfNodes()).arg(graph_->numberOfEdges()));
  else
    summary_->clear();
}

QString MainWindow::openFile(const QString& path) {
  GraphMLReader reader(path);
  std::unique_ptr<Graph> graph = reader.read();
  // Returns before setGraph, so the current graph and its path stay.
  if (!graph)
    return reader.error();
  setGraph(std::move(graph), QFileInfo(path).fileName());
  // Has to follow setGraph, which clears the path.
  filePath_ = path;
  reportProblems(reader.notes());
  return QString();
}

QString MainWindow::saveFile(const QString& path) {
  GraphMLWriter writer(graph_.get());
  // The graph is tested first, so the writer, which may have been given null, is never run without
  // one.
  if (!graph_ || !writer.write(path))
    return graph_ ? writer.error() : QString("Cannot save to '%1': there is no graph").arg(path);
  // Reached only on success: after a failed "Save As" the next save still goes to the former file.
  filePath_ = path;
  showGraphSummary(QFileInfo(path).fileName());
  return QString();
}

void MainWindow::save() {
  if (filePath_.isEmpty()) {
    saveAs();
    return;
  }
  const QString error = saveFile(filePath_);
  if (!error.isEmpty())
    QMessageBox::warning(this, "Cannot save the graph", error);
}

void MainWindow::saveAs() {
  const QString path = QFileDialog::getSaveFileName(this, "Save the graph", filePath_,
                                                    "GraphML files (*.graphml)");
  // An empty path means that the dialog was cancelled.
  if (path.isEmpty())
    return;
  const QString error = saveFile(path);
  if (!error.isEmpty())
    QMessageBox::warning(this, "Cannot save the graph", error);
}

void MainWindow::openFileFromDialog() {
  const QString path = QFileDialog::getOpenFileName(this, "Open a graph", QString(),
                                                    "GraphML files (*.graphml *.graphmlz *.xml);;All files (*)");
  if (path.isEmpty())
    return;
  const QString error = openFile(path);
  if (!error.isEmpty())
    QMessageBox::warning(this, "Cannot open the graph", error);
}

void MainWindow::showSample() {
  // Leaves the file path empty, so the first save of the sample asks for a name.
  setGraph(SampleGraph::create(), "sample");
}

void MainWindow::addInteractors() {
  // Guards against a second set of buttons. If the first call found no interactor, a later one
  // looks again.
  if (!interactors_.empty())
    return;
  const std::string viewName = view_->name();
  for (const std::string& name : PluginLister::availablePlugins()) {
    const PluginDescription* description = PluginLister::pluginInformation(name);
    if (!description || description->category != "Interactor")
      continue;
    std::unique_ptr<Plugin> plugin(PluginLister::getPluginObject(name));
    // On a failed cast the plug-in pointer still owns the object and deletes it at the end of this
    // round.
    auto* interactor = dynamic_cast<Interactor*>(plugin.get());
    if (!interactor) {
      reportProblems({QString("Plug-in '%1' is in the category Interactor but is no interactor")
                          .arg(QString::fromStdString(name))});
      continue;
    }
    // Ownership moves from the plug-in pointer to the interactor pointer; without the release both
    // would delete the object.
    plugin.release();
    std::unique_ptr<Interactor> owned(interactor);
    // An incompatible interactor is deleted here, before it has been constructed or given a
    // button.
    if (owned->isCompatible(viewName))
      interactors_.push_back(std::move(owned));
  }
  // Priorities 5 "b", 5 "a" and 9 "c" end up as c, a, b. Those equal in both keep the order of the
  // plug-in list.
  std::stable_sort(interactors_.begin(), interactors_.end(),
                   [](const std::unique_ptr<Interactor>& a, const std::unique_ptr<Interactor>& b) {
                     if (a->priority() != b->priority())
                       return a->priority() > b->priority();
                     return a->name() < b->name();
                   });

  Interactor* first = nullptr;
  Interactor* animator = nullptr;
  for (const auto& owned : interactors_) {
    Interactor* interactor = owned.get();
    // Comes before the interactor is asked for its widget and its action.
    interactor->construct();
    if (QWidget* widget = interactor->configurationWidget()) {
      // Interactors may share a widget; it is listed once.
      const bool known = std::any_of(configurationWidgets_.begin(), configurationWidgets_.end(),
                                     [widget](const QPointer<QWidget>& w) { return w == widget; });
      if (!known)
        configurationWidgets_.emplace_back(widget);
    }
    QAction* action = interactor->action();
    action->setCheckable(true);
    actionGroup_->addAction(action);
    toolBar_->addAction(action);
    // Uses triggered, not toggled: setChecked in activateInteractor emits only toggled, so
    // activating an interactor from code does not call back into it. The captured pointer is valid
    // as long as interactors_ holds the object.
    connect(action, &QAction::triggered, this, [this, interactor] { activateInteractor(interactor); });
    if (!first)
      first = interactor;
    if (interactor->name() == AnimatorPanel::PluginName)
      animator = interactor;
  }
  // With no interactors at all this passes null, which equals active_ and does nothing.
  activateInteractor(animator ? animator : first);
}

std::vector<Interactor*> MainWindow::interactors() const {
  std::vector<Interactor*> result;
  for (const auto& interactor : interactors_)
    result.push_back(interactor.get());
  return result;
}

void MainWindow::activateInteractor(Interactor* interactor) {
  // Choosing the active interactor again only keeps its button pressed; it is not installed a
  // second time.
  if (interactor == active_) {
    if (active_)
      active_->action()->setChecked(true);
    return;
  }
  if (active_)
    active_->uninstall();
  active_ = interactor;
  // Exactly one of the two handles the view's events: the navigator steps back for an interactor
  // and returns when there is none.
  setNavigatorInstalled(!active_);
  if (!active_) {
    if (QWidget* former = dockScroller_->takeWidget())
      former->hide();
    dock_->hide();
    return;
  }
  // Needed for calls from code, where no click has checked the button; the exclusive group
  // unchecks the former one.
  active_->action()->setChecked(true);
  // The scroll area would delete a widget it holds: the former one is taken
  // back out (hidden, without a parent) before another goes in.
  if (QWidget* former = dockScroller_->takeWidget())
    former->hide();
  if (QWidget* widget = active_->configurationWidget()) {
    dock_->setWindowTitle(active_->action()->text());
    dockScroller_->setWidget(widget);
    // The widget was hidden explicitly when it was last taken out, and Qt does not show such a
    // widget along with its parent.
    widget->show();
    dock_->show();
  } else {
    dock_->hide();
  }
  // Without a graph the installation is left to setGraph.
  if (graph_) {
    active_->setView(view_.get());
    active_->install(view_->widget());
  }
  view_->draw();
}

void MainWindow::reportProblems(const QStringList& problems) {
  if (problems.isEmpty())
    return;
  problems_ += problems;
  // Three new messages show as the first one "(and 2 more)". The tooltip lists everything reported
  // so far, not just this batch.
  const QString shown = problems.size() == 1
                            ? problems.first()
                            : QString("%1 (and %2 more)").arg(problems.first()).arg(problems.size() - 1);
  statusBar()->showMessage(shown);
  statusBar()->setToolTip(problems_.join('\n'));
}

QImage MainWindow::grabWindow() {
  // Brings the view up to date first, so the picture does not show an earlier state.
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
  // The format is given, so the file is a PNG whatever its suffix.
  QImageWriter writer(&file, "png");
  if (!writer.write(image)) {
    if (error)
      *error = QString("Cannot write the screenshot to '%1': %2").arg(path, writer.errorString());
    // Does not leave a partly written picture behind.
    file.remove();
    return false;
  }
  return true;
}

} // namespace omx::viewer
