// Plug-in folders as users leave them, loaded the way the host loads them,
// with the real animator library: a text file among the libraries, a library
// that registers nothing, and the animator found twice, in a second folder
// and in the same folder loaded again. Each gives a message naming the file,
// and nothing already loaded is lost: the animator made from the first copy
// keeps working, and its icons still resolve after the second copy was
// loaded, turned away and unloaded again.

#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <ormel/Graph.h>
#include <ormel/Interactor.h>
#include <ormel/NodeLinkDiagramComponent.h>
#include <ormel/PluginLibraryLoader.h>
#include <ormel/PluginLister.h>

#include "TestSupport.h"

namespace {

const QString animatorName = QStringLiteral("NodesAndEdgesAnimatorInteractor");
const char* const icons[] = {":/i_nodesandedgesanimator.png", ":/i_play.png", ":/i_pause.png"};

QStringList lines(const std::string& errors) {
  QStringList result = QString::fromStdString(errors).split('\n');
  // Every message ends with a newline.
  if (!result.isEmpty() && result.last().isEmpty())
    result.removeLast();
  return result;
}

QString iconsMissing() {
  QStringList missing;
  for (const char* icon : icons)
    if (QImage(QString::fromLatin1(icon)).isNull())
      missing << QString::fromLatin1(icon);
  return missing.join(QStringLiteral(", "));
}

// Makes an animator the way the host does and puts it on a view for a few
// frames; an empty string when all went as it should.
QString useAnAnimator(omx::Interactor* interactor) {
  std::unique_ptr<omx::Graph> graph(omx::newGraph());
  graph->addEdge(graph->addNode(), graph->addNode());
  omx::NodeLinkDiagramComponent view;
  view.setGraph(graph.get());
  interactor->setView(&view);
  interactor->install(view.widget());
  auto* panel = interactor->configurationWidget();
  auto* play = panel ? panel->findChild<QPushButton*>(QStringLiteral("playButton")) : nullptr;
  if (!play || play->icon().isNull())
    return QStringLiteral("the panel has no play button with its icon");
  interactor->uninstall();
  interactor->setView(nullptr);
  return QString();
}

} // namespace

class TestPluginFolder : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void badFilesAndTheSameLibraryTwice();

private:
  QTemporaryDir scratch;
};

void TestPluginFolder::initTestCase() {
  omx::test::failOnUnexpectedMessages();
  QVERIFY(scratch.isValid());
  QVERIFY(!omx::PluginLister::pluginExists(animatorName.toStdString()));
}

void TestPluginFolder::badFilesAndTheSameLibraryTwice() {
  const QFileInfo animator(QStringLiteral(ANIMATOR_PLUGIN_FILE));
  const QString libraryName = animator.fileName();

  // The host's folder: the animator (a link to the built library, as an
  // install might make it), notes someone left there, and a library that is
  // no plug-in at all.
  QVERIFY(QDir(scratch.path()).mkdir("plugins"));
  const QString folder = scratch.filePath("plugins");
  QVERIFY(QFile::link(animator.absoluteFilePath(), folder + "/" + libraryName));
  {
    QFile notes(folder + "/README.txt");
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("These plug-ins came with the viewer; the animator one plays sprite sheets.\n");
  }
  QVERIFY(QFile::copy(QStringLiteral(EMPTY_LIBRARY_FILE), folder + "/libnothing.so"));
  // A second folder holding another copy of the same library, under the
  // same name: an older install, say.
  QVERIFY(QDir(scratch.path()).mkdir("other-plugins"));
  const QString otherFolder = scratch.filePath("other-plugins");
  QVERIFY(QFile::copy(animator.absoluteFilePath(), otherFolder + "/" + libraryName));

  std::string errors;
  QCOMPARE(omx::PluginLibraryLoader::loadPlugins(folder.toStdString(), &errors), 1u);
  QStringList messages = lines(errors);
  QCOMPARE(messages.size(), 2);
  QVERIFY2(messages.filter(QRegularExpression("^" + QRegularExpression::escape(folder + "/README.txt") +
                                              ": not a loadable library \\(.+\\)$"))
                   .size() == 1,
           qPrintable(messages.join('\n')));
  QVERIFY2(messages.contains(folder + "/libnothing.so: registers no plug-in"), qPrintable(messages.join('\n')));
  QVERIFY(omx::PluginLister::pluginExists(animatorName.toStdString()));
  const std::string owner = animator.canonicalFilePath().toStdString();
  QCOMPARE(omx::PluginLister::pluginInformation(animatorName.toStdString())->library, owner);

  // An animator in use while the second copy comes and goes.
  std::unique_ptr<omx::Interactor> first(
      dynamic_cast<omx::Interactor*>(omx::PluginLister::getPluginObject(animatorName.toStdString())));
  QVERIFY(first);
  first->construct();
  std::unique_ptr<QWidget> firstPanel(first->configurationWidget());
  QString problem = useAnAnimator(first.get());
  QVERIFY2(problem.isEmpty(), qPrintable(problem));

  errors.clear();
  QCOMPARE(omx::PluginLibraryLoader::loadPlugins(otherFolder.toStdString(), &errors), 0u);
  QCOMPARE(lines(errors), QStringList(otherFolder + "/" + libraryName + ": registers no plug-in (plug-in \"" +
                                      animatorName + "\" is already registered by " +
                                      QString::fromStdString(owner) + ")"));

  // The first folder again: the animator is there already, the rest is as bad as before.
  errors.clear();
  QCOMPARE(omx::PluginLibraryLoader::loadPlugins(folder.toStdString(), &errors), 0u);
  messages = lines(errors);
  QCOMPARE(messages.size(), 3);
  QVERIFY2(messages.contains(folder + "/" + libraryName + ": already loaded"), qPrintable(messages.join('\n')));
  QVERIFY2(messages.contains(folder + "/libnothing.so: registers no plug-in"), qPrintable(messages.join('\n')));

  // Nothing was lost: one animator, from the first library, whose icons
  // resolve and whose objects, old and new, work.
  QCOMPARE(omx::PluginLister::pluginInformation(animatorName.toStdString())->library, owner);
  const QString missing = iconsMissing();
  QVERIFY2(missing.isEmpty(), qPrintable("missing icons: " + missing));
  problem = useAnAnimator(first.get());
  QVERIFY2(problem.isEmpty(), qPrintable(problem));
  std::unique_ptr<omx::Interactor> second(
      dynamic_cast<omx::Interactor*>(omx::PluginLister::getPluginObject(animatorName.toStdString())));
  QVERIFY(second);
  second->construct();
  std::unique_ptr<QWidget> secondPanel(second->configurationWidget());
  problem = useAnAnimator(second.get());
  QVERIFY2(problem.isEmpty(), qPrintable(problem));

  // The host deletes its interactors before the panels they lent out.
  first.reset();
  second.reset();
}

QTEST_MAIN(TestPluginFolder)
#include "tst_pluginfolder.moc"
