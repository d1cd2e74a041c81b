#include "MainWindow.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QUrl>

#include <ormel/GlGraphComposite.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>
#include <ormel/Graph.h>
#include <ormel/Interactor.h>
#include <ormel/MouseNKeysNavigator.h>
#include <ormel/NodeLinkDiagramComponent.h>
#include <ormel/PluginDescription.h>
#include <ormel/PluginLister.h>
#include <ormel/StringProperty.h>

#include "AboutText.h"
#include "AnimatorPanel.h"
#include "BackgroundLayout.h"
#include "ColourBy.h"
#include "ColourByOverlay.h"
#include "ColourByPanel.h"
#include "ElidedLabel.h"
#include "ExportMenu.h"
#include "GraphFiles.h"
#include "IdLabels.h"
#include "GraphSaver.h"
#include "PngFile.h"
#include "SampleGraph.h"
#include "TableImportDialog.h"
#include "TargetFile.h"
#include "TextureDock.h"
#include "TextureLibrary.h"
#include "TimeBar.h"
#include "TimeRequest.h"
#include "Timeline.h"
#include "ViewDock.h"

namespace omx::viewer {
namespace {

// The window's view: before every redraw (the window's, the animator's
// steps, the Textures dock's after it writes textures) the window brings
// what the view shows up to date with the graph.
class WindowView : public NodeLinkDiagramComponent {
public:
  explicit WindowView(std::function<void()> beforeDraw) : beforeDraw_(std::move(beforeDraw)) {}
  void draw() override {
    beforeDraw_();
    NodeLinkDiagramComponent::draw();
  }

private:
  std::function<void()> beforeDraw_;
};

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), view_(std::make_unique<WindowView>([this] { followOwnTextures(); })),
      navigator_(new MouseNKeysNavigator), toolBar_(new QToolBar("Interactors", this)),
      actionGroup_(new QActionGroup(this)), dock_(new QDockWidget(this)),
      dockScroller_(new QScrollArea(dock_)), summary_(new QLabel(this)),
      message_(new ElidedLabel(this)) {
  setWindowTitle("Ormel viewer");
  // A graph file dropped on the window opens as File > Open would open it.
  setAcceptDrops(true);
  // No minimum window size from the layout: the view draws at any size, and
  // the off-screen platform warns about every size hint a window sends it.
  layout()->setSizeConstraint(QLayout::SetNoConstraint);
  // The window holds the widget in its layout; the view stays its owner.
  setCentralWidget(view_->widget());
  navigator_->setParent(this);
  setNavigatorInstalled(true);

  QMenu* file = menuBar()->addMenu("&File");
  QAction* open = file->addAction("&Open...", this, &MainWindow::openFileFromDialog);
  open->setShortcut(QKeySequence::Open);
  file->addAction("&Import table...", this, &MainWindow::importTableFromDialog);
  addRecentFilesMenu(file);
  file->addAction("Sa&mple graph", this, &MainWindow::showSample);
  file->addSeparator();
  file->addAction("&Save", this, &MainWindow::save)->setShortcut(QKeySequence::Save);
  file->addAction("Save &As...", this, &MainWindow::saveAs)->setShortcut(QKeySequence::SaveAs);
  file->addSeparator();
  ExportMenu::addTo(file, this);
  file->addSeparator();
  QAction* quit = file->addAction("&Quit", this, &QWidget::close);
  quit->setShortcut(QKeySequence::Quit);
  addViewMenu();

  toolBar_->setObjectName("interactors");
  addToolBar(Qt::TopToolBarArea, toolBar_);
  actionGroup_->setExclusive(true);

  dock_->setObjectName("configuration");
  dock_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  // Scrolled, so that a panel taller or wider than the window leaves room for the view.
  dockScroller_->setWidgetResizable(true);
  dockScroller_->setFrameShape(QFrame::NoFrame);
  // The dock is made as wide as the panel's minimum instead (fitDockToPanel).
  dockScroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  dock_->setWidget(dockScroller_);
  addDockWidget(Qt::RightDockWidgetArea, dock_);
  dock_->hide();

  // Messages on the left, cut short with an ellipsis where they do not fit;
  // the graph's counts and the last redraw's time on the right, apart.
  statusBar()->addWidget(message_, 1);
  summary_->setContentsMargins(12, 0, 4, 0);
  statusBar()->addPermanentWidget(summary_);
  connect(view_->getGlMainWidget(), &GlMainWidget::drawn, this, &MainWindow::showSummary);

  // On the other side of the view from the interactor's panel, so that one
  // can assign textures and play them at once.
  textureDock_ = new TextureDock(view_.get(), TextureLibrary::defaultFolder(), this);
  addDockWidget(Qt::LeftDockWidgetArea, textureDock_);
  textureDock_->hide();
  viewMenu_->addSeparator();
  viewMenu_->addAction(textureDock_->toggleViewAction());
  QMenu* textures = menuBar()->addMenu("&Textures");
  QAction* assign = textures->addAction("&Assign textures...", this, [this] {
    textureDock_->show();
    textureDock_->raise();
  });
  assign->setShortcut(Qt::CTRL | Qt::Key_T);
  addTimeBar();
  addHelpMenu();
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
  defaultTextures_.hide();
  // Then the widgets they may have borrowed, out of the dock if there.
  dockScroller_->takeWidget();
  for (const QPointer<QWidget>& widget : configurationWidgets_)
    delete widget.data();
  configurationWidgets_.clear();
  // The view deletes its widget (leaving this window) before it lets go of
  // the graph it draws; only then is the graph deleted. The colours it may
  // hold in its colour role go after the view.
  view_.reset();
  colourBy_.reset();
  timeline_.reset();
  graph_.reset();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (!urls.isEmpty() && urls.first().isLocalFile())
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile())
    return;
  event->acceptProposedAction();
  QString error;
  if (openFile(urls.first().toLocalFile(), &error) == OpenResult::Failed)
    QMessageBox::warning(this, "Cannot open the graph", error);
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Never narrower than the panel's minimum; as wide as the panel needs
  // (with its scroll bar, the dock's frame and a few pixels to spare) when
  // that leaves the view most of the window.
  fitDockToPanel();
  if (!dockSized_ && dockScroller_->widget()) {
    dockSized_ = true;
    const int wanted = dockScroller_->widget()->minimumSizeHint().width() +
                       dockScroller_->verticalScrollBar()->sizeHint().width() +
                       2 * dock_->style()->pixelMetric(QStyle::PM_DockWidgetFrameWidth, nullptr, dock_) + 8;
    resizeDocks({dock_}, {std::min(wanted, width() * 9 / 20)}, Qt::Horizontal);
  }
}

void MainWindow::fitDockToPanel() {
  if (QWidget* panel = dockScroller_->widget())
    dockScroller_->setMinimumWidth(panel->minimumSizeHint().width() +
                                   dockScroller_->verticalScrollBar()->sizeHint().width() +
                                   2 * dockScroller_->frameWidth());
}

void MainWindow::setNavigatorInstalled(bool installed) {
  if (installed == navigatorInstalled_)
    return;
  navigatorInstalled_ = installed;
  if (installed) {
    navigator_->viewChanged(view_.get());
    view_->widget()->installEventFilter(navigator_);
  } else {
    view_->widget()->removeEventFilter(navigator_);
  }
}

void MainWindow::setGraph(std::unique_ptr<Graph> graph, const QString& name, GraphMLSchema schema) {
  QString error;
  std::unique_ptr<Timeline> timeline =
      TimeRequest().build(graph.get(), schema, TimeRequest::isTableFile(name), &error);
  setGraph(std::move(graph), name, std::move(schema), std::move(timeline));
  if (!error.isEmpty())
    reportProblems({error});
}

void MainWindow::setGraph(std::unique_ptr<Graph> graph, const QString& name, GraphMLSchema schema,
                          std::unique_ptr<Timeline> timeline) {
  if (active_)
    active_->uninstall();
  // The defaults belong to the former graph: its own property goes back first.
  defaultTextures_.hide();
  view_->setGraph(graph.get());
  // The view draws the new graph's own colours now; the former's colouring
  // goes before the graph it was made for.
  colourBy_->graphChanged();
  idLabels_ = IdLabels::make(graph.get(), schema);
  view_->getGlMainWidget()->getScene()->getGlGraphComposite()->getInputData()->setElementLabel(idLabels_.get());
  // The former graph goes only now that the view no longer draws it, and
  // after its timeline, whose opacity property it holds.
  timeBar_->setTimeline(nullptr);
  bindOpacity(nullptr);
  // The former graph's metric goes with it, as it is.
  timedMetric_ = nullptr;
  timedMetricNodes_.clear();
  timedMetricEdges_.clear();
  timeline_ = std::move(timeline);
  graph_ = std::move(graph);
  schema_ = std::move(schema);
  colourPanel_->setProperties(
      ColourByScheme::usableProperties(graph_.get(), ColourByScheme::Elements::Nodes, &schema_),
      ColourByScheme::usableProperties(graph_.get(), ColourByScheme::Elements::Edges, &schema_));
  colourPanel_->setNote(QString());
  showLegend();
  if (navigatorInstalled_)
    navigator_->viewChanged(view_.get());
  updateDefaultTextures();
  showTimeline();
  if (active_ && graph_) {
    active_->setView(view_.get());
    active_->install(view_->widget());
  }
  view_->draw();
  filePath_.clear();
  showGraphSummary(name);
  textureDock_->graphChanged(&schema_);
}

QString MainWindow::statusMessage() const {
  return statusBar()->currentMessage().isEmpty() ? message_->text() : statusBar()->currentMessage();
}

void MainWindow::showGraphSummary(const QString& name) {
  // The graph's own name beside the file's, when the file gave one.
  const QString graphName = schema_.graphName().left(80);
  QString shown = name;
  if (!graphName.isEmpty() && graphName != name)
    shown = name.isEmpty() ? graphName : QString("%1 (%2)").arg(name, graphName);
  setWindowTitle(shown.isEmpty() ? QString("Ormel viewer") : QString("%1 - Ormel viewer").arg(shown));
  graphCounts_ = countsText();
  showSummary();
}

void MainWindow::useRenderer(const RendererChoice::Result& choice) {
  renderer_ = choice;
  view_->getGlMainWidget()->setUseGpu(choice.gpu);
  if (!choice.message.isEmpty())
    reportProblems({choice.message});
  showSummary();
}

QString MainWindow::rendererDescription() const {
  return renderer_.description();
}

void MainWindow::showSummary() {
  if (graphCounts_.isEmpty()) {
    summary_->clear();
    return;
  }
  const double milliseconds = view_->getGlMainWidget()->lastDrawMilliseconds();
  summary_->setText(QString("%1 Last redraw %2 ms, %3.")
                        .arg(graphCounts_, QString::number(milliseconds, 'f', 1), rendererDescription()));
}

MainWindow::OpenResult MainWindow::openFile(const QString& path, QString* error) {
  return openWith(path, GraphOpener::Read(), error);
}

MainWindow::OpenResult MainWindow::openTable(const TableImport& import, QString* error) {
  return openWith(import.edgeFile, [import](GraphFileContent* content, QString* why) { return import.read(content, why); },
                  error);
}

MainWindow::OpenResult MainWindow::openWith(const QString& path, const GraphOpener::Read& read, QString* error) {
  GraphOpener opener([this](Graph* graph, const QString& name) {
    return BackgroundLayout::run(graph, this, name);
  });
  const OpenResult result = read ? opener.open(path, read) : opener.open(path);
  if (result == OpenResult::Failed && error)
    *error = opener.error();
  if (result == OpenResult::Opened)
    recentFiles_.add(path);
  if (result == OpenResult::Cancelled)
    statusBar()->showMessage(QString("Opening %1 cancelled.").arg(opener.name()));
  if (result != OpenResult::Opened)
    return result;
  setGraph(opener.takeGraph(), opener.name(), opener.takeSchema());
  filePath_ = opener.savePath();
  reportProblems(opener.notes());
  return result;
}

QString MainWindow::saveFile(const QString& path) {
  if (!graph_)
    return QString("Cannot save to '%1': there is no graph").arg(path);
  QString error;
  QStringList notes;
  // A metric that follows timed values is saved with its own values, not
  // those of the moment shown.
  putTimedMetricBack();
  const bool saved = GraphSaver::save(graph_.get(), &schema_, path, &error, &notes);
  followTimedMetric();
  if (!saved)
    return error;
  filePath_ = path;
  recentFiles_.add(path);
  showGraphSummary(QFileInfo(path).fileName());
  reportProblems(notes);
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
  QFileDialog dialog(this, "Save the graph", filePath_, GraphSaver::saveDialogFilter());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without a suffix gets that of the chosen file type, so
  // that File > Open lists the file; a name's own suffix says the format.
  dialog.setDefaultSuffix("graphml");
  connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
    dialog.setDefaultSuffix(GraphSaver::suffixOf(GraphSaver::formatOfFilter(filter)));
  });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  const QString path = dialog.selectedFiles().constFirst();
  const QString error = saveFile(path);
  if (!error.isEmpty())
    QMessageBox::warning(this, "Cannot save the graph", error);
}

void MainWindow::openFileFromDialog() {
  const QString path =
      QFileDialog::getOpenFileName(this, "Open a graph", recentFiles_.lastFolder(),
                                   GraphFiles::openDialogFilter());
  if (path.isEmpty())
    return;
  recentFiles_.setLastFolder(QFileInfo(path).absolutePath());
  QString error;
  if (openFile(path, &error) == OpenResult::Failed)
    QMessageBox::warning(this, "Cannot open the graph", error);
}

void MainWindow::importTableFromDialog() {
  TableImportDialog dialog(this);
  if (dialog.exec() != QDialog::Accepted)
    return;
  QString error;
  if (openTable(dialog.import(), &error) == OpenResult::Failed)
    QMessageBox::warning(this, "Cannot import the table", error);
}

void MainWindow::addRecentFilesMenu(QMenu* file) {
  recentMenu_ = file->addMenu("Open &Recent");
  // Filled as it opens, so that it shows what other windows added as well.
  connect(recentMenu_, &QMenu::aboutToShow, this, [this] {
    recentMenu_->clear();
    const QStringList files = recentFiles_.files();
    // A '&' of a file name shows as itself, not as a mnemonic.
    const auto shown = [](QString text) { return text.replace('&', "&&"); };
    for (int i = 0; i < files.size(); ++i) {
      const QString path = files.at(i);
      const QFileInfo info(path);
      QAction* action = recentMenu_->addAction(
          QString("&%1 %2  (%3)").arg(i + 1).arg(shown(info.fileName()), shown(info.path())));
      connect(action, &QAction::triggered, this, [this, path] { openRecentFile(path); });
    }
    if (files.isEmpty())
      recentMenu_->addAction("No graph opened yet")->setEnabled(false);
  });
}

void MainWindow::openRecentFile(const QString& path) {
  QString error;
  const OpenResult result = openFile(path, &error);
  if (result == OpenResult::Failed) {
    // A file that is gone or broken leaves the list.
    recentFiles_.remove(path);
    QMessageBox::warning(this, "Cannot open the graph", error);
  }
  // A cancelled one keeps its place: it was not opened. An opened one went
  // to the top in openFile.
}

void MainWindow::addHelpMenu() {
  QMenu* menu = menuBar()->addMenu("&Help");
  QAction* about = menu->addAction("&About Ormel viewer", this, &MainWindow::showAbout);
  about->setMenuRole(QAction::AboutRole);
}

void MainWindow::togglePlay() {
  AnimatorPanel panel(active_ && active_->name() == AnimatorPanel::PluginName
                          ? active_->configurationWidget()
                          : nullptr);
  if (!panel.togglePlay())
    statusBar()->showMessage("No animator is active: nothing to play or pause.", 4000);
}

void MainWindow::fitGraph() {
  view_->getGlMainWidget()->getScene()->centerScene();
  view_->draw();
}

void MainWindow::showAbout() {
  QMessageBox::about(this, "About Ormel viewer", AboutText::html(pluginFolders_, rendererDescription()));
}

void MainWindow::showSample() {
  setGraph(SampleGraph::create(), "sample");
}

void MainWindow::addInteractors() {
  if (!interactors_.empty())
    return;
  const std::string viewName = view_->name();
  for (const std::string& name : PluginLister::availablePlugins()) {
    const PluginDescription* description = PluginLister::pluginInformation(name);
    if (!description || description->category != "Interactor")
      continue;
    std::unique_ptr<Plugin> plugin(PluginLister::getPluginObject(name));
    auto* interactor = dynamic_cast<Interactor*>(plugin.get());
    if (!interactor) {
      reportProblems({QString("Plug-in '%1' is in the category Interactor but is no interactor")
                          .arg(QString::fromStdString(name))});
      continue;
    }
    plugin.release();
    std::unique_ptr<Interactor> owned(interactor);
    if (owned->isCompatible(viewName))
      interactors_.push_back(std::move(owned));
  }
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
    interactor->construct();
    if (QWidget* widget = interactor->configurationWidget()) {
      const bool known = std::any_of(configurationWidgets_.begin(), configurationWidgets_.end(),
                                     [widget](const QPointer<QWidget>& w) { return w == widget; });
      if (!known)
        configurationWidgets_.emplace_back(widget);
    }
    QAction* action = interactor->action();
    action->setCheckable(true);
    actionGroup_->addAction(action);
    toolBar_->addAction(action);
    connect(action, &QAction::triggered, this, [this, interactor] { activateInteractor(interactor); });
    if (!first)
      first = interactor;
    if (interactor->name() == AnimatorPanel::PluginName)
      animator = interactor;
  }
  activateInteractor(animator ? animator : first);
}

std::vector<Interactor*> MainWindow::interactors() const {
  std::vector<Interactor*> result;
  for (const auto& interactor : interactors_)
    result.push_back(interactor.get());
  return result;
}

void MainWindow::activateInteractor(Interactor* interactor) {
  if (interactor == active_) {
    if (active_)
      active_->action()->setChecked(true);
    return;
  }
  if (active_)
    active_->uninstall();
  active_ = interactor;
  setNavigatorInstalled(!active_);
  if (!active_) {
    if (QWidget* former = dockScroller_->takeWidget())
      former->hide();
    dock_->hide();
    return;
  }
  active_->action()->setChecked(true);
  // The scroll area would delete a widget it holds: the former one is taken
  // back out (hidden, without a parent) before another goes in.
  if (QWidget* former = dockScroller_->takeWidget())
    former->hide();
  if (QWidget* widget = active_->configurationWidget()) {
    dock_->setWindowTitle(active_->action()->text());
    dockScroller_->setWidget(widget);
    widget->show();
    fitDockToPanel();
    dock_->show();
  } else {
    dock_->hide();
  }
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
  // Each message a sentence of its own, the whole list in the tool tip.
  QString shown = problems.first();
  if (!shown.endsWith('.'))
    shown += '.';
  if (problems.size() > 1)
    shown += QString(" %1 more in the tool tip.").arg(problems.size() - 1);
  message_->setText(shown);
  message_->setToolTip(problems_.join('\n'));
}

QImage MainWindow::grabWindow() {
  view_->draw();
  return grab().toImage();
}

bool MainWindow::saveScreenshot(const QString& path, QString* error) {
  const QImage image = grabWindow();
  // Written beside the target and renamed onto it once complete, so that only
  // a regular file is ever replaced.
  TargetFile target;
  QString reason;
  if (!target.prepare(path, &reason) || !PngFile::write(image, target.writePath(), &reason) ||
      !target.commit(&reason)) {
    if (error)
      *error = QString("Cannot write the screenshot to '%1': %2").arg(path, reason);
    return false;
  }
  return true;
}

} // namespace omx::viewer
