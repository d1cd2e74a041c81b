/*
 * Drives whole viewer windows through their actions, dialogs, keys and wheel events, and checks
 * what becomes of the graph, the view, the files and the interactors. Recording interactors,
 * registered once before the first window is made, write the host's calls into one shared list
 * that the tests clear and then compare in order. The real animator plugin is loaded beside them
 * and is judged by its effect on the view instead. Settings live in a temporary folder but are
 * shared by all tests of a run, so a test that depends on the recent files empties that list
 * first, and the test of default textures puts the stored choice back.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QMenu>
#include <QScrollArea>
#include <QSettings>
#include <QStandardPaths>
#include <QScrollBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>
#include <QTemporaryDir>
#include <QtTest>

#include <ormel/FactoryInterface.h>
#include <ormel/GlGraphComposite.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>
#include <ormel/InteractorComposite.h>
#include <ormel/NodeLinkDiagramComponent.h>
#include <ormel/PluginLibraryLoader.h>
#include <ormel/PluginLister.h>

#include "DefaultTextures.h"
#include "MainWindow.h"
#include "RecentFiles.h"
#include "IteratorItems.h"
#include "SampleGraph.h"
#include "TestSupport.h"

using omx::viewer::MainWindow;

namespace {

// The name under which the loaded library registers the animator, and by which find() looks it up.
constexpr const char* Animator = "NodesAndEdgesAnimatorInteractor";

// What the recording interactors were asked to do, in order.
QStringList calls;
// The view of the window under test, to tell whether it outlives the interactors.
QPointer<omx::View> hostView;

// Gives a view's node count, so that the recorded calls show which graph the view held at that
// moment: 288 nodes for the sample, 4 for valid.graphml.
QString describe(omx::View* view) {
  if (!view)
    return "null";
  return QString("view of %1 nodes").arg(view->graph() ? view->graph()->numberOfNodes() : 0);
}

// An interactor that writes down every host call it gets, with a label as its
// configuration widget.
class RecordingInteractor : public omx::InteractorComposite {
public:
  RecordingInteractor(const QString& name, unsigned priority, bool compatible)
      : omx::InteractorComposite(QIcon(), name), name_(name), priority_(priority),
        compatible_(compatible) {}
  // An object that was created but never constructed leaves no entry. hostView turns null by
  // itself when the view is deleted, so the text tells which of the two went first; it means
  // something only in a test that has set hostView.
  ~RecordingInteractor() override {
    if (constructed_)
      calls << name_ + (hostView ? ".deleted while the view lives" : ".deleted after the view");
  }

  // Fits the node-link view alone, and not even that when made as incompatible.
  bool isCompatible(const std::string& viewName) const override {
    return compatible_ && viewName == omx::NodeLinkDiagramComponent::VIEW_NAME;
  }
  QWidget* configurationWidget() const override { return panel_; }
  unsigned int priority() const override { return priority_; }
  // The panel is made here and not in the constructor, so configurationWidget() returns null until
  // the host has called construct().
  void construct() override {
    calls << name_ + ".construct";
    constructed_ = true;
    panel_ = new QLabel(name_);
    // The panel can outlive its interactor, as the closing test shows, so the handler keeps a copy
    // of the name instead of reaching back into this object.
    const QString name = name_;
    QObject::connect(panel_, &QObject::destroyed, [name] { calls << name + ".panel deleted"; });
  }
  void setView(omx::View* view) override {
    // Written down before the base class acts, as in install() and uninstall(), so the list keeps
    // the order in which the host made its calls.
    calls << QString("%1.setView(%2)").arg(name_, describe(view));
    omx::InteractorComposite::setView(view);
  }
  void install(QObject* target) override {
    calls << QString("%1.install(%2)").arg(name_, target ? target->metaObject()->className() : "null");
    omx::InteractorComposite::install(target);
  }
  void uninstall() override {
    calls << name_ + ".uninstall";
    omx::InteractorComposite::uninstall();
  }

  std::string name() const override { return name_.toStdString(); }
  std::string author() const override { return "tests"; }
  std::string date() const override { return "today"; }
  std::string info() const override { return "records host calls"; }
  std::string release() const override { return "1"; }

private:
  QString name_;
  unsigned priority_;
  bool compatible_;
  bool constructed_ = false;
  QLabel* panel_ = nullptr; // handed to the host
};

// Makes a new interactor on each request from the values it was built with, and keeps no pointer
// to it.
class RecordingFactory : public omx::FactoryInterface {
public:
  RecordingFactory(const QString& name, unsigned priority, bool compatible)
      : name_(name), priority_(priority), compatible_(compatible) {}
  omx::Plugin* createPluginObject(omx::PluginContext*) override {
    return new RecordingInteractor(name_, priority_, compatible_);
  }

private:
  QString name_;
  unsigned priority_;
  bool compatible_;
};

// Registered by address, so the factories have to outlive the windows, which static objects do.
// Beta ranks first, Alpha and Gamma tie, and Elsewhere has the highest priority but fits no view,
// so that a host that skips the compatibility check is found out.
RecordingFactory betaFactory("Beta", 3, true);
RecordingFactory alphaFactory("Alpha", 1, true);
RecordingFactory gammaFactory("Gamma", 1, true);
RecordingFactory elsewhereFactory("Elsewhere", 9, false);

// Returns null for an unknown name. Most callers use the result at once, so they must call
// addInteractors() first.
omx::Interactor* find(const MainWindow& window, const std::string& name) {
  for (omx::Interactor* interactor : window.interactors())
    if (interactor->name() == name)
      return interactor;
  return nullptr;
}

omx::GlGraphInputData* inputData(const MainWindow& window) {
  return window.view()->getGlMainWidget()->getScene()->getGlGraphComposite()->getInputData();
}

// True when the animator's own property is in the frame role, not the graph's.
bool animatorInstalled(const MainWindow& window) {
  // The last condition below also demands that the property belongs to the window's present graph,
  // which catches an animator still tied to the graph shown before.
  omx::IntegerProperty* frames = inputData(window)->getElementAnimationFrame();
  return frames &&
         frames != window.graph()->getProperty(omx::GlGraphInputData::ANIMATION_FRAME_PROPERTY) &&
         frames->getGraph() == window.graph();
}

double zoomOfOneWheelTurn(MainWindow& window) {
  QWidget* widget = window.view()->widget();
  // A reference, so that the second reading below sees the camera as the wheel left it.
  const omx::Camera& camera = window.view()->getGlMainWidget()->getScene()->getCamera();
  const double before = camera.zoom();
  QWheelEvent wheel(QPointF(100, 100), widget->mapToGlobal(QPoint(100, 100)), QPoint(),
                    QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &wheel);
  return camera.zoom() / before;
}

} // namespace

// Qt Test calls initTestCase() once, init() before each test, and the tests in the order of their
// declaration. One object serves them all, so the settings folder lasts for the whole run.
class tst_MainWindow : public QObject {
  Q_OBJECT

  // The settings (the recent files) of this run alone: neither the user's
  // nor those of another run of the tests at the same time.
  QTemporaryDir settings_;

private slots:
  void initTestCase();
  void init();
  void toolbarHoldsCompatibleInteractorsByPriority();
  void activationFollowsTheHostContract();
  void openingAFileReinstallsTheActiveInteractor();
  void aBadFileKeepsTheCurrentGraph();
  void theTitleNamesTheGraph_data();
  void theTitleNamesTheGraph();
  void aFileWithoutPositionsIsLaidOutAndSized();
  void cancellingTheLayoutKeepsTheCurrentGraph();
  void savingKeepsTheFileToSaveTo();
  void labelsFromIdsShowButAreNotSaved();
  void savingAFileOfAnotherFormatAsksWhere();
  void closingDeletesInteractorsThenWidgetsThenTheView();
  void wheelZoomsOnceWithOrWithoutInteractor();
  void keysPlayPauseAndFit();
  void dockFitsThePanel_data();
  void dockFitsThePanel();
  void aFileWithoutTexturesShowsDefaultOnes();
  void defaultTexturesCanBeTurnedOff();
  void everyFileOpenedOrSavedIsRecent();
};

void tst_MainWindow::initTestCase() {
  omx::test::failOnUnexpectedMessages();
  // Settings (the recent files) in a place of the tests', not the user's.
  QStandardPaths::setTestModeEnabled(true);
  QVERIFY(settings_.isValid());
  // Has to come before any window or list of recent files opens its settings, since QSettings
  // objects that exist already keep their old path.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
  for (RecordingFactory* factory : {&betaFactory, &alphaFactory, &gammaFactory, &elsewhereFactory})
    omx::PluginLister::registerPlugin(factory);
  std::string error;
  QVERIFY2(omx::PluginLibraryLoader::loadPluginLibrary(ANIMATOR_PLUGIN_FILE, &error), error.c_str());
  QVERIFY(omx::PluginLister::pluginExists(Animator));
}

// Windows of the test before may have written entries while they were destroyed; those go too.
void tst_MainWindow::init() {
  calls.clear();
}

void tst_MainWindow::toolbarHoldsCompatibleInteractorsByPriority() {
  MainWindow window;
  window.setGraph(omx::viewer::SampleGraph::create());
  window.addInteractors();
  window.addInteractors(); // a second call makes nothing more

  QStringList names;
  for (omx::Interactor* interactor : window.interactors())
    names << QString::fromStdString(interactor->name());
  // Beta with 3 comes first, and Alpha precedes Gamma at the same 1. Elsewhere is missing in spite
  // of its 9, since it is not compatible.
  QCOMPARE(names, (QStringList{"Beta", "Alpha", "Gamma", Animator}));
  const QList<QAction*> shown = window.findChild<QToolBar*>("interactors")->actions();
  QCOMPARE(shown.size(), 4);
  // The toolbar shows the interactors' own actions, in the same order as interactors().
  for (int i = 0; i < 4; ++i)
    QCOMPARE(shown[i], window.interactors()[i]->action());
  // One construct() per interactor although addInteractors() ran twice, and none for the
  // incompatible one.
  QCOMPARE(calls.filter(".construct"), (QStringList{"Beta.construct", "Alpha.construct", "Gamma.construct"}));

  // The animator is active, with its panel in the dock, although others rank higher.
  omx::Interactor* animator = find(window, Animator);
  QCOMPARE(window.activeInteractor(), animator);
  QVERIFY(animator->action()->isChecked());
  QVERIFY(animatorInstalled(window));
  QVERIFY(animator->configurationWidget());
  QVERIFY(window.configurationDock()->isAncestorOf(animator->configurationWidget()));
}

void tst_MainWindow::activationFollowsTheHostContract() {
  MainWindow window;
  window.setGraph(omx::viewer::SampleGraph::create());
  window.addInteractors();
  omx::Interactor* beta = find(window, "Beta");
  omx::Interactor* alpha = find(window, "Alpha");
  // Drops the construct() entries that addInteractors() has just caused.
  calls.clear();

  beta->action()->trigger();
  QCOMPARE(window.activeInteractor(), beta);
  QVERIFY2(!animatorInstalled(window), "the animator was not taken off the view");
  // Once the animator is off, the graph's own property is back in the frame role.
  QCOMPARE(inputData(window)->getElementAnimationFrame(),
           window.graph()->getProperty(omx::GlGraphInputData::ANIMATION_FRAME_PROPERTY));
  // setView() has to come before install(). The list shows no uninstall because the animator,
  // active until now, does not record its calls.
  QCOMPARE(calls, (QStringList{"Beta.setView(view of 288 nodes)", "Beta.install(omx::GlMainWidget)"}));
  QVERIFY(window.configurationDock()->isAncestorOf(beta->configurationWidget()));

  calls.clear();
  alpha->action()->trigger();
  alpha->action()->trigger(); // the active one again: nothing happens
  // The old interactor is taken off before the new one gets the view, so that the two never handle
  // its events together. Two triggers of Alpha leave one set of calls.
  QCOMPARE(calls, (QStringList{"Beta.uninstall", "Alpha.setView(view of 288 nodes)",
                               "Alpha.install(omx::GlMainWidget)"}));
  QVERIFY(window.configurationDock()->isAncestorOf(alpha->configurationWidget()));
  QVERIFY(!window.configurationDock()->isAncestorOf(beta->configurationWidget()));
  QVERIFY(alpha->action()->isChecked() && !beta->action()->isChecked());

  calls.clear();
  find(window, Animator)->action()->trigger();
  // Only Alpha writes to the list; that the animator was installed shows in the next check.
  QCOMPARE(calls, QStringList{"Alpha.uninstall"});
  QVERIFY(animatorInstalled(window));
}

// The title is made of the file's name, then the graph's name in brackets if it has one, then the
// program's. A graph with a title but no name shows its title there.
void tst_MainWindow::theTitleNamesTheGraph_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("title");
  QTest::newRow("a graph's name") << "networkx-karate.graphml"
                                  << "networkx-karate.graphml (Zachary's Karate Club) - Ormel viewer";
  QTest::newRow("its title when it has no name") << "networkx-graphattrs.graphml"
                                                 << "networkx-graphattrs.graphml (karate) - Ormel viewer";
  QTest::newRow("a graph without a name") << "valid.graphml" << "valid.graphml - Ormel viewer";
}

void tst_MainWindow::theTitleNamesTheGraph() {
  QFETCH(QString, file);
  QFETCH(QString, title);
  MainWindow window;
  QCOMPARE(window.openFile(QDir(ORMEL_VIEWER_FIXTURES).filePath(file)), MainWindow::OpenResult::Opened);
  QCOMPARE(window.windowTitle(), title);
}

// Opening another graph: uninstall on the old graph, setGraph, then setView
// and install on the new one.
void tst_MainWindow::openingAFileReinstallsTheActiveInteractor() {
  MainWindow window;
  window.setGraph(omx::viewer::SampleGraph::create());
  window.addInteractors();
  find(window, "Alpha")->action()->trigger();
  calls.clear();

  const QString valid = QDir(ORMEL_VIEWER_FIXTURES).filePath("valid.graphml");
  QCOMPARE(window.openFile(valid), MainWindow::OpenResult::Opened);
  QCOMPARE(window.graph()->numberOfNodes(), 4u);
  // No second construct(): the same interactor is carried over to the new graph, with its panel.
  // The count of 4 nodes shows that setView() came after the view had received that graph.
  QCOMPARE(calls, (QStringList{"Alpha.uninstall", "Alpha.setView(view of 4 nodes)",
                               "Alpha.install(omx::GlMainWidget)"}));
  QVERIFY(window.windowTitle().contains("valid.graphml"));

  // The animator too ends up on the new graph.
  find(window, Animator)->action()->trigger();
  // Setting a graph directly has to reinstall the active interactor just as opening a file does.
  window.setGraph(omx::viewer::SampleGraph::create(), "sample");
  QCOMPARE(window.graph()->numberOfNodes(), 288u);
  QVERIFY(animatorInstalled(window));
}

void tst_MainWindow::aBadFileKeepsTheCurrentGraph() {
  MainWindow window;
  window.setGraph(omx::viewer::SampleGraph::create());
  window.addInteractors();
  omx::Graph* before = window.graph();
  calls.clear();

  const QString path = QDir(ORMEL_VIEWER_FIXTURES).filePath("unknown-node.graphml");
  QString error;
  QCOMPARE(window.openFile(path, &error), MainWindow::OpenResult::Failed);
  QVERIFY2(error.startsWith(path + ":7: "), qPrintable(error));
  QCOMPARE(window.graph(), before);
  QCOMPARE(window.view()->graph(), before);
  // Nothing was even uninstalled: the file has to be read without error before the active
  // interactor is touched.
  QVERIFY(calls.isEmpty());
  QVERIFY(animatorInstalled(window));
}

void tst_MainWindow::aFileWithoutPositionsIsLaidOutAndSized() {
  MainWindow window;
  const QString path = QDir(ORMEL_VIEWER_FIXTURES).filePath("no-positions.graphml");
  QCOMPARE(window.openFile(path), MainWindow::OpenResult::Opened);
  omx::Graph* g = window.graph();
  QVERIFY(g);
  auto* layout = g->getProperty<omx::LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
  auto* size = g->getProperty<omx::SizeProperty>(omx::GlGraphInputData::SIZE_PROPERTY);
  // Two rings and a lone node: no two nodes at one place, none as large as
  // the space between them.
  const std::vector<omx::node> n = omx::test::items(g->getNodeIterator());
  QCOMPARE(n.size(), std::size_t(13));
  // One width serves as the measure for all: the loop first holds each node to it and then each
  // pair's distance against it.
  const float side = size->getNodeValue(n[0]).width;
  QVERIFY(side > 0.0f);
  for (std::size_t i = 0; i < n.size(); ++i) {
    QCOMPARE(size->getNodeValue(n[i]).width, side);
    // Starting at i + 1 takes each pair once, 78 pairs for the 13 nodes.
    for (std::size_t j = i + 1; j < n.size(); ++j) {
      const omx::Coord a = layout->getNodeValue(n[i]);
      const omx::Coord b = layout->getNodeValue(n[j]);
      QVERIFY2(std::hypot(a.x - b.x, a.y - b.y) > side, qPrintable(QString("%1 and %2").arg(i).arg(j)));
    }
  }
}

void tst_MainWindow::cancellingTheLayoutKeepsTheCurrentGraph() {
  // A grid of 20,000 nodes without positions: its layout takes long enough
  // to be cancelled from the first turn of the event loop.
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath("grid.graphml");
  {
    // Stream and file are local to this block: at its end the stream flushes and the file closes,
    // so that openFile() below finds the whole text.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QTextStream out(&file);
    out << "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\"><graph edgedefault=\"undirected\">\n";
    // 141 x 141 gives 19,881 nodes.
    constexpr int side = 141;
    for (int i = 0; i < side * side; ++i)
      out << "<node id=\"n" << i << "\"/>\n";
    for (int i = 0; i < side * side; ++i) {
      // Node i is joined to the next in its row and to the one below it. Node 140 ends the first
      // row, as 140 % 141 + 1 is not below 141, so it gets no edge to 141, but it does get one
      // down to 281.
      if (i % side + 1 < side)
        out << "<edge source=\"n" << i << "\" target=\"n" << i + 1 << "\"/>\n";
      if (i + side < side * side)
        out << "<edge source=\"n" << i << "\" target=\"n" << i + side << "\"/>\n";
    }
    out << "</graph></graphml>\n";
  }
  MainWindow window;
  window.setGraph(omx::viewer::SampleGraph::create(), "sample");
  window.show();
  omx::Graph* before = window.graph();
  int clicks = 0;
  // Cancel in the layout's progress dialog, from the first turn of its loop.
  const auto cancelLayout = [&] {
    // The timer has to be set before the file is opened, because opening does not return until the
    // layout ends. It fires inside the event loop that runs meanwhile, when the dialog exists.
    QTimer::singleShot(0, &window, [&] {
      auto* dialog = window.findChild<QProgressDialog*>();
      // A failed check leaves only this handler, not the test, so the count of clicks is compared
      // outside to prove that the handler ran to its end.
      QVERIFY(dialog);
      auto* cancel = dialog->findChild<QPushButton*>();
      QVERIFY(cancel);
      cancel->click();
      ++clicks;
    });
  };
  cancelLayout();
  QCOMPARE(window.openFile(path), MainWindow::OpenResult::Cancelled);
  QCOMPARE(clicks, 1);
  QCOMPARE(window.graph(), before);
  QCOMPARE(window.view()->graph(), before);
  QVERIFY(window.windowTitle().contains("sample"));

  // Cancelled from File > Open Recent, the file keeps its place in the list,
  // since it was not opened. The window's list, in the test's own settings.
  omx::viewer::RecentFiles recent;
  for (const QString& file : recent.files())
    recent.remove(file);
  const QString valid = QDir(ORMEL_VIEWER_FIXTURES).filePath("valid.graphml");
  recent.add(path);
  recent.add(valid);
  // The list holds absolute paths, the latest first, so the file added second leads.
  const QStringList listed{QFileInfo(valid).absoluteFilePath(), QFileInfo(path).absoluteFilePath()};
  QCOMPARE(recent.files(), listed);
  QMenu* recentMenu = nullptr;
  // The menu is found by its title, with the & of its shortcut key.
  for (QMenu* menu : window.findChildren<QMenu*>())
    if (menu->title() == "Open &Recent")
      recentMenu = menu;
  QVERIFY(recentMenu);
  // Emitted by hand, since the menu is never opened on the screen; its entries are looked at only
  // after this signal.
  emit recentMenu->aboutToShow();
  QCOMPARE(recentMenu->actions().size(), 2);
  cancelLayout();
  // Entry 1 is the grid, as valid.graphml was added later and stands at 0.
  recentMenu->actions().at(1)->trigger();
  QCOMPARE(clicks, 2);
  QCOMPARE(window.graph(), before);
  QCOMPARE(recent.files(), listed);
  // The list is stored in settings that the other tests share, so it is left empty.
  for (const QString& file : recent.files())
    recent.remove(file);
}

void tst_MainWindow::savingKeepsTheFileToSaveTo() {
  MainWindow window;
  window.setGraph(omx::viewer::SampleGraph::create(), "sample");
  QCOMPARE(window.filePath(), QString()); // Save asks where
  QAction* save = nullptr;
  // Looked up by the shortcut first and then checked by its text, so a missing or a moved shortcut
  // fails here.
  for (QAction* action : window.findChildren<QAction*>())
    if (action->shortcut() == QKeySequence(QKeySequence::Save))
      save = action;
  QVERIFY2(save && save->text() == "&Save", "no File > Save on Ctrl+S");

  const QString valid = QDir(ORMEL_VIEWER_FIXTURES).filePath("valid.graphml");
  QCOMPARE(window.openFile(valid), MainWindow::OpenResult::Opened);
  QCOMPARE(window.filePath(), valid);

  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString copy = dir.filePath("copy.graphml");
  // saveFile() returns an empty string on success and the message otherwise. A success also makes
  // the new file the one that Save writes to.
  QCOMPARE(window.saveFile(copy), QString());
  QCOMPARE(window.filePath(), copy);
  QVERIFY(window.windowTitle().contains("copy.graphml"));
  QCOMPARE(window.openFile(copy), MainWindow::OpenResult::Opened);
  QCOMPARE(window.graph()->numberOfNodes(), 4u);
  // What the reader kept of the file goes into the save: its ids, its keys.
  QFile saved(copy);
  QVERIFY(saved.open(QIODevice::ReadOnly));
  const QByteArray text = saved.readAll();
  QVERIFY2(text.contains(R"(<node id="a">)") && text.contains(R"(<edge source="c" target="d">)"),
           text.constData());
  QVERIFY2(text.contains(R"(attr.name="visited" attr.type="boolean")"), text.constData());

  const QString missing = dir.filePath("no/such/folder/graph.graphml");
  QVERIFY(window.saveFile(missing).startsWith(QString("Cannot save to '%1': ").arg(missing)));
  // After a failed save the window keeps the last file that was written, so the next Save still
  // has a good target.
  QCOMPARE(window.filePath(), copy);

  // A graph that comes from no file has none to save to, so the path of the one before must not
  // linger.
  window.setGraph(omx::viewer::SampleGraph::create(), "sample");
  QCOMPARE(window.filePath(), QString());

  // Save As gives a name typed without a suffix the GraphML one.
  QAction* saveAs = nullptr;
  for (QAction* action : window.findChildren<QAction*>())
    if (action->text() == "Save &As...")
      saveAs = action;
  QVERIFY2(saveAs, "no File > Save As");
  bool accepted = false;
  // The off-screen platform says so of every dialog that is shown.
  omx::test::expectMessage(QtWarningMsg, "This plugin does not support propagateSizeHints()");
  // Set before the action is triggered, since trigger() stays in the dialog's loop until the
  // dialog closes. The handler then plays the user's part from within that loop.
  QTimer::singleShot(0, &window, [&] {
    auto* dialog = window.findChild<QFileDialog*>();
    QVERIFY(dialog);
    dialog->setDirectory(dir.path());
    dialog->selectFile("typed");
    static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides it
    accepted = true;
  });
  saveAs->trigger();
  // Shows that the handler got past its own checks and that the dialog was closed by it.
  QVERIFY(accepted);
  QCOMPARE(window.filePath(), dir.filePath("typed.graphml"));
  QVERIFY(QFile::exists(dir.filePath("typed.graphml")));

  // Save writes plain GraphML: a compressed file is not saved over (Save asks).
  const QString compressed = QDir(ORMEL_VIEWER_FIXTURES).filePath("yed.graphmlz");
  QCOMPARE(window.openFile(compressed), MainWindow::OpenResult::Opened);
  QVERIFY(window.windowTitle().contains("yed.graphmlz"));
  QCOMPARE(window.filePath(), QString());
}

// NetworkX writes the Florentine families with their names as ids and no
// label: the names show, and a save writes no label the file did not have.
void tst_MainWindow::labelsFromIdsShowButAreNotSaved() {
  MainWindow window;
  const QString path = QDir(ORMEL_VIEWER_FIXTURES).filePath("networkx-florentine.graphml");
  QCOMPARE(window.openFile(path), MainWindow::OpenResult::Opened);
  omx::StringProperty* labels = inputData(window)->getElementLabel();
  QVERIFY(labels);
  // The second node in file order, which is Medici in the fixture.
  QCOMPARE(labels->getNodeValue(omx::test::items(window.graph()->getNodeIterator()).at(1)), std::string("Medici"));
  // The labels are known to the view's input data alone. The graph itself has no label property,
  // which is what keeps them out of a save.
  QVERIFY(!window.graph()->getProperty(omx::GlGraphInputData::LABEL_PROPERTY));

  const omx::GlScene* scene = window.view()->getGlMainWidget()->getScene();
  QImage labelled(480, 360, QImage::Format_ARGB32_Premultiplied);
  scene->draw(labelled, 1);
  // Draws the same scene without labels at the same size and format, so the two images can differ
  // only by the labels. They are put back afterwards, so that the save below runs while they are
  // shown.
  inputData(window)->setElementLabel(nullptr);
  QImage bare(labelled.size(), labelled.format());
  scene->draw(bare, 1);
  inputData(window)->setElementLabel(labels);
  QVERIFY2(labelled != bare, "the labels made from ids are not drawn");

  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString copy = dir.filePath("florentine.graphml");
  QCOMPARE(window.saveFile(copy), QString());
  QFile saved(copy);
  QVERIFY(saved.open(QIODevice::ReadOnly));
  const QByteArray text = saved.readAll();
  // Neither the viewer's own property name nor a plain label key may turn up, while the ids that
  // the labels came from are still written.
  QVERIFY2(!text.contains("viewLabel") && !text.contains("attr.name=\"label\""), text.constData());
  QVERIFY(text.contains(R"(<node id="Medici")"));

  window.setGraph(omx::viewer::SampleGraph::create(), "sample");
  // Labels made for one graph must not stay on the view when another takes its place.
  QVERIFY(!inputData(window)->getElementLabel());
}

// Save writes the format of the name it saves to; a file of another format
// than GraphML is never saved over: Save asks where, and the chosen file
// type gives a typed name its suffix and the save its format.
void tst_MainWindow::savingAFileOfAnotherFormatAsksWhere() {
  MainWindow window;
  const QString gexf = QDir(ORMEL_VIEWER_FIXTURES).filePath("gexf/gephi-viz.gexf");
  QCOMPARE(window.openFile(gexf), MainWindow::OpenResult::Opened);
  QVERIFY(window.windowTitle().contains("gephi-viz.gexf"));
  // The title names the GEXF file, yet no path is kept to save to, which is what makes Save open
  // its dialog.
  QCOMPARE(window.filePath(), QString());
  QAction* save = nullptr;
  for (QAction* action : window.findChildren<QAction*>())
    if (action->shortcut() == QKeySequence(QKeySequence::Save))
      save = action;
  QVERIFY(save);

  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  bool asked = false;
  omx::test::expectMessage(QtWarningMsg, "This plugin does not support propagateSizeHints()");
  QTimer::singleShot(0, &window, [&] {
    auto* dialog = window.findChild<QFileDialog*>();
    QVERIFY(dialog);
    QVERIFY2(dialog->nameFilters().contains("GEXF files (*.gexf)"), qPrintable(dialog->nameFilters().join(";;")));
    // GraphML is the first file type offered, so another one has to be chosen on purpose.
    QCOMPARE(dialog->nameFilters().first(), QString("GraphML files (*.graphml)"));
    dialog->setDirectory(dir.path());
    dialog->selectNameFilter("GEXF files (*.gexf)");
    emit dialog->filterSelected("GEXF files (*.gexf)"); // as when the user picks it
    dialog->selectFile("typed");
    static_cast<QDialog*>(dialog)->accept();
    asked = true;
  });
  save->trigger();
  QVERIFY2(asked, "Save did not ask where");
  const QString typed = dir.filePath("typed.gexf");
  // The name was typed without a suffix, and .gexf came from the chosen file type. The content is
  // checked as well, since a right name could still hide GraphML inside.
  QCOMPARE(window.filePath(), typed);
  QFile saved(typed);
  QVERIFY(saved.open(QIODevice::ReadOnly));
  QVERIFY(saved.readAll().contains("<gexf xmlns=\"http://www.gexf.net/1.2draft\""));
  saved.close();
  QCOMPARE(window.openFile(typed), MainWindow::OpenResult::Opened);
  QCOMPARE(window.graph()->numberOfNodes(), 5u);
  QCOMPARE(window.filePath(), QString()); // read as GEXF: Save asks again

  // A name's own suffix says the format, whatever file type is chosen.
  const QString graphml = dir.filePath("named.graphml");
  // The same graph, read from GEXF, is now written as GraphML because the name ends so. No dialog
  // takes part in this call.
  QCOMPARE(window.saveFile(graphml), QString());
  QFile named(graphml);
  QVERIFY(named.open(QIODevice::ReadOnly));
  QVERIFY(named.readAll().contains("<graphml "));
}

void tst_MainWindow::closingDeletesInteractorsThenWidgetsThenTheView() {
  // Made on the heap so that the test decides when it is destroyed and can look at what is left.
  auto* window = new MainWindow;
  window->setGraph(omx::viewer::SampleGraph::create());
  window->addInteractors();
  window->show();
  // Gamma becomes the active one, so the window closes with an interactor still installed.
  find(*window, "Gamma")->action()->trigger();
  QWidget* animatorPanel = find(*window, Animator)->configurationWidget();
  int animatorPanelDeleted = 0;
  // Counts instead of setting a flag, so that the check below asks for exactly one deletion. The
  // counter outlives the window, which is deleted in this function.
  connect(animatorPanel, &QObject::destroyed, [&animatorPanelDeleted] { ++animatorPanelDeleted; });
  QPointer<QWidget> viewWidget = window->view()->widget();
  // Lets the recording destructors see whether the view is still there.
  hostView = window->view();
  calls.clear();

  delete window;
  QVERIFY(!hostView);
  QVERIFY(!viewWidget);
  QCOMPARE(animatorPanelDeleted, 1);
  // The active interactor is uninstalled and parted from the view before any is deleted. Beta and
  // Alpha were never given this view, so they get no setView(null). The interactors then go while
  // the view lives, and the panels follow, both in the toolbar's order.
  QCOMPARE(calls, (QStringList{
                      "Gamma.uninstall",
                      "Gamma.setView(null)",
                      "Beta.deleted while the view lives",
                      "Alpha.deleted while the view lives",
                      "Gamma.deleted while the view lives",
                      "Beta.panel deleted",
                      "Alpha.panel deleted",
                      "Gamma.panel deleted",
                  }));
}

// The window navigates by itself only while no interactor is active: the
// active one owns the view's events, navigating or not.
void tst_MainWindow::wheelZoomsOnceWithOrWithoutInteractor() {
  MainWindow bare;
  bare.setGraph(omx::viewer::SampleGraph::create());
  bare.resize(400, 300);
  const double own = zoomOfOneWheelTurn(bare);
  QVERIFY2(own > 1.0, "the wheel did not zoom in");

  MainWindow hosting;
  hosting.setGraph(omx::viewer::SampleGraph::create());
  hosting.addInteractors();
  hosting.resize(400, 300);
  // The very factor of the bare window: if both the window and the animator answered the wheel,
  // the factor would be squared, as 1.2 would become 1.44.
  QCOMPARE(zoomOfOneWheelTurn(hosting), own);
  find(hosting, "Alpha")->action()->trigger();
  // Alpha does nothing with the wheel, and the window must not step in for it, so the zoom stays
  // as it was.
  QCOMPARE(zoomOfOneWheelTurn(hosting), 1.0);
}

// Space clicks the active animator's play or pause button; F and Ctrl+0 fit
// the graph into the view again.
void tst_MainWindow::keysPlayPauseAndFit() {
  MainWindow window;
  window.setGraph(omx::viewer::SampleGraph::create());
  window.addInteractors();
  window.resize(640, 480);
  window.show();
  window.activateWindow();
  // Key presses reach the window's shortcuts only once it is active.
  QVERIFY(QTest::qWaitForWindowActive(&window));
  QWidget* panel = find(window, Animator)->configurationWidget();
  auto* play = panel->findChild<QAbstractButton*>("playButton");
  auto* pause = panel->findChild<QAbstractButton*>("pauseButton");
  QVERIFY(play && pause);
  // The animator starts paused, so the first Space has to play and the second to pause.
  QVERIFY(pause->isChecked());

  QTest::keyClick(&window, Qt::Key_Space);
  QVERIFY(play->isChecked());
  QVERIFY(!pause->isChecked());
  QTest::keyClick(&window, Qt::Key_Space);
  QVERIFY(pause->isChecked());

  // Another interactor active: the animator's panel is left alone.
  find(window, "Alpha")->action()->trigger();
  QTest::keyClick(&window, Qt::Key_Space);
  QVERIFY(pause->isChecked());

  omx::Camera& camera = window.view()->getGlMainWidget()->getScene()->getCamera();
  // Taken before the camera is moved, as the place that fitting has to return to.
  const QPointF fitted = camera.center();
  for (const QKeySequence& keys : {QKeySequence(Qt::Key_F), QKeySequence(Qt::CTRL + Qt::Key_0)}) {
    // Both the zoom and the centre are put off for each key, so a key that restores just one of
    // them fails.
    camera.setZoom(6.0);
    camera.setCenter(fitted + QPointF(25.0, -10.0));
    QTest::keySequence(&window, keys);
    QCOMPARE(camera.zoom(), 1.0);
    QCOMPARE(camera.center(), fitted);
  }
}

void tst_MainWindow::dockFitsThePanel_data() {
  QTest::addColumn<QSize>("size");
  QTest::newRow("default") << QSize(960, 720);
  QTest::newRow("small") << QSize(640, 480);
}

// The animator's panel is never narrower than its own minimum, and never
// scrolls sideways; the view keeps the rest.
void tst_MainWindow::dockFitsThePanel() {
  QFETCH(QSize, size);
  MainWindow window;
  window.setGraph(omx::viewer::SampleGraph::create());
  window.addInteractors();
  window.resize(size);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QWidget* panel = find(window, Animator)->configurationWidget();
  auto* scroller = window.configurationDock()->findChild<QScrollArea*>();
  QVERIFY(scroller);
  // Polls instead of checking once, since the dock may still be laying out its panel after the
  // window has appeared.
  QTRY_VERIFY(panel->isVisible());
  // The widths have to nest: the minimum the panel needs, then the panel, then the viewport around
  // it. A scroll bar whose maximum is 0 has nowhere to go sideways.
  const int needed = panel->minimumSizeHint().width();
  const int shown = scroller->viewport()->width();
  QVERIFY2(panel->width() >= needed,
           qPrintable(QString("panel %1 wide, needs %2").arg(panel->width()).arg(needed)));
  QVERIFY2(shown >= panel->width(),
           qPrintable(QString("viewport %1 wide, panel %2").arg(shown).arg(panel->width())));
  QCOMPARE(scroller->horizontalScrollBar()->maximum(), 0);
  // Even in the window 640 wide, the dock must leave the view at least 200 pixels.
  QVERIFY(window.view()->widget()->width() >= 200);
}

// A NetworkX file gives no texture: the view shows default ones, the status
// bar says so, and a save writes none of them.
void tst_MainWindow::aFileWithoutTexturesShowsDefaultOnes() {
  MainWindow window;
  // Called before a graph is set here, unlike in the other tests, so the window has to cope with
  // that order too.
  window.addInteractors();
  window.setGraph(omx::viewer::SampleGraph::create(), "sample");
  auto* sampleOwn = window.graph()->getProperty(omx::GlGraphInputData::TEXTURE_PROPERTY);
  QVERIFY2(!window.defaultTexturesShown(), "the sample has textures of its own");
  QCOMPARE(inputData(window)->getElementTexture(), sampleOwn);

  const QString path = QDir(ORMEL_VIEWER_FIXTURES).filePath("networkx-karate.graphml");
  QCOMPARE(window.openFile(path), MainWindow::OpenResult::Opened);
  QVERIFY(window.defaultTexturesShown());
  QCOMPARE(window.statusMessage(),
           QString("No textures in this file: default ones shown. Textures > Assign (Ctrl+T) to choose."));
  omx::StringProperty* shown = inputData(window)->getElementTexture();
  auto* own = window.graph()->getProperty<omx::StringProperty>(omx::GlGraphInputData::TEXTURE_PROPERTY);
  // The default textures sit in a property apart from the graph's own. That one stays empty, so a
  // save has nothing of them to write.
  QVERIFY(shown && own && shown != own);
  QVERIFY(QString::fromStdString(shown->getNodeValue(omx::node(0))).endsWith("node_glow_red_h10.png"));
  QVERIFY(!shown->getEdgeValue(omx::edge(0)).empty());
  QCOMPARE(own->getNodeValue(omx::node(0)), std::string());

  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString saved = dir.filePath("karate.graphml");
  QCOMPARE(window.saveFile(saved), QString());
  QFile file(saved);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  QVERIFY(text.contains("Mr. Hi"));
  // Looks for parts of the default files' names and for their folder, so a path written in any
  // form would show up.
  for (const char* sheet : {"node_glow", "edge_dashes", ":/defaults"})
    QVERIFY2(!text.contains(sheet), qPrintable(QString("the default textures were saved: %1").arg(sheet)));
  // Read back, it is a file without textures still.
  MainWindow reader;
  QCOMPARE(reader.openFile(saved), MainWindow::OpenResult::Opened);
  // Asks the graph that was read back itself, without regard to what the window shows.
  QVERIFY(omx::viewer::DefaultTextures::wanted(*reader.graph()));
  // Still shown after the save.
  QVERIFY(window.defaultTexturesShown());

  // Back to the sample: its own textures, and no note.
  window.setGraph(omx::viewer::SampleGraph::create(), "sample");
  QVERIFY(!window.defaultTexturesShown());
  QCOMPARE(window.statusMessage(), QString());
}

// View > Default textures: off takes them away at once and is remembered;
// the call alone (the command line's --no-default-textures) is not.
void tst_MainWindow::defaultTexturesCanBeTurnedOff() {
  // The windows below live in scopes of their own, so each is gone before the next one reads the
  // stored choice.
  const QString path = QDir(ORMEL_VIEWER_FIXTURES).filePath("networkx-karate.graphml");
  {
    MainWindow window;
    QCOMPARE(window.openFile(path), MainWindow::OpenResult::Opened);
    QVERIFY(window.defaultTexturesShown());
    auto* action = window.findChild<QAction*>("defaultTextures");
    QVERIFY(action && action->isCheckable() && action->isChecked());
    action->trigger();
    QVERIFY(!window.defaultTexturesEnabled());
    QVERIFY(!window.defaultTexturesShown());
    // With the defaults off, the graph's own property is in the texture role again, and the note
    // in the status bar goes with them.
    QCOMPARE(inputData(window)->getElementTexture(),
             window.graph()->getProperty(omx::GlGraphInputData::TEXTURE_PROPERTY));
    QCOMPARE(window.statusMessage(), QString());
  }
  {
    MainWindow window;
    QVERIFY2(!window.defaultTexturesEnabled(), "the choice was not remembered");
    QCOMPARE(window.openFile(path), MainWindow::OpenResult::Opened);
    QVERIFY(!window.defaultTexturesShown());
    // Turns them on again by the menu. This also resets the stored choice, which the window after
    // this block and later tests count on.
    window.findChild<QAction*>("defaultTextures")->trigger();
    QVERIFY(window.defaultTexturesShown());
  }
  MainWindow window;
  QVERIFY(window.defaultTexturesEnabled());
  window.setDefaultTexturesEnabled(false);
  // The call has to move the menu's tick as well, although it stores nothing; a fresh window below
  // still starts with the textures on.
  QVERIFY(!window.findChild<QAction*>("defaultTextures")->isChecked());
  QCOMPARE(window.openFile(path), MainWindow::OpenResult::Opened);
  QVERIFY(!window.defaultTexturesShown());
  QVERIFY2(MainWindow().defaultTexturesEnabled(), "a choice for one run was remembered");

  // Textures > Assign shows the dock with Ctrl+T, as the note says.
  QAction* assign = nullptr;
  for (QAction* action : window.findChildren<QAction*>())
    if (action->text() == "&Assign textures...")
      assign = action;
  QVERIFY(assign);
  QCOMPARE(assign->shortcut(), QKeySequence("Ctrl+T"));
}

// Recent files lists what was opened, whatever way, and what was saved.
void tst_MainWindow::everyFileOpenedOrSavedIsRecent() {
  // This list is an object apart from the window's. It sees the window's additions because both
  // keep them in the same settings.
  omx::viewer::RecentFiles recent;
  for (const QString& file : recent.files())
    recent.remove(file);
  MainWindow window;
  const QString path = QDir(ORMEL_VIEWER_FIXTURES).filePath("valid.graphml");
  QCOMPARE(window.openFile(path), MainWindow::OpenResult::Opened);
  QCOMPARE(recent.files(), QStringList{QFileInfo(path).absoluteFilePath()});
  QCOMPARE(window.openFile(QDir(ORMEL_VIEWER_FIXTURES).filePath("unknown-node.graphml")),
           MainWindow::OpenResult::Failed);
  // The file that failed to open is not added, and the list stays as it was.
  QCOMPARE(recent.files(), QStringList{QFileInfo(path).absoluteFilePath()});

  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString saved = dir.filePath("copy.graphml");
  QCOMPARE(window.saveFile(saved), QString());
  // A saved file goes in front of the one that was opened before it.
  QCOMPARE(recent.files(), (QStringList{saved, QFileInfo(path).absoluteFilePath()}));
}

// Makes a full QApplication, which these tests need for their widgets.
QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
