// Loading the animator library the way a host does: through the library
// loader, from a program that does not link it.

#include <memory>

#include <QAction>
#include <QFile>
#include <QImage>
#include <QtTest>

#include <ormel/Interactor.h>
#include <ormel/InteractorComponent.h>
#include <ormel/PluginLibraryLoader.h>
#include <ormel/PluginLister.h>

#include "TestSupport.h"

// Loads the animator library into the plug-in registry, then examines what the registry hands out.
// QtTest runs the private slots in declaration order within one process, and the slots depend on
// that: the first one loads the library, and the later ones use the name and the icons it brought.
// The registry is the state they share, and nothing here unloads the library, so a slot moved
// ahead of the first would find no animator.
class TestPluginRegistration : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }

  void loadingRegistersExactlyOneFactory() {
    const std::list<std::string> before = omx::PluginLister::availablePlugins();
    QVERIFY(!omx::PluginLister::pluginExists("NodesAndEdgesAnimatorInteractor"));
    std::string error;
    QVERIFY2(omx::PluginLibraryLoader::loadPluginLibrary(ANIMATOR_PLUGIN_FILE, &error), error.c_str());
    QVERIFY2(error.empty(), error.c_str());

    std::list<std::string> added = omx::PluginLister::availablePlugins();
    // Taking the earlier names out of the later list leaves what the load added: with A before and
    // A, B after, only B remains. Plug-ins registered beforehand therefore do not disturb the
    // comparison.
    for (const std::string& name : before)
      added.remove(name);
    QCOMPARE(added, std::list<std::string>{"NodesAndEdgesAnimatorInteractor"});

    const omx::PluginDescription* info =
        omx::PluginLister::pluginInformation("NodesAndEdgesAnimatorInteractor");
    // QVERIFY returns from the slot when it fails, so a null description is not dereferenced
    // below.
    QVERIFY(info);
    QCOMPARE(info->category, std::string("Interactor"));
    QCOMPARE(info->author, std::string("Ormel Team"));
    QCOMPARE(info->date, std::string("08/02/2010"));
    QCOMPARE(info->info, std::string("Nodes and Edges Animator Interactor"));
    QCOMPARE(info->release, std::string("1.0"));
    QCOMPARE(info->ormelRelease, std::string("5.2.0"));
    QCOMPARE(info->group, std::string("Visualization"));
    QCOMPARE(info->icon, std::string(":/ormel/gui/icons/32/plugin_interactor.png"));
  }

  void objectsAreNewAndCarryTheMetadata() {
    std::unique_ptr<omx::Plugin> a(omx::PluginLister::getPluginObject("NodesAndEdgesAnimatorInteractor"));
    std::unique_ptr<omx::Plugin> b(omx::PluginLister::getPluginObject("NodesAndEdgesAnimatorInteractor"));
    QVERIFY(a && b);
    QVERIFY(a != b);
    auto* interactor = dynamic_cast<omx::Interactor*>(a.get());
    QVERIFY(interactor);
    QCOMPARE(QString(interactor->metaObject()->className()), QString("NodesAndEdgesAnimatorInteractor"));
    QVERIFY(interactor->isCompatible("Node Link Diagram view"));
    // There is no panel until construct() has run.
    QVERIFY(!interactor->configurationWidget());

    interactor->construct();
    // The panel belongs to the caller. Locals are destroyed in reverse order, so without the
    // explicit reset at the end the panel would go before the interactor.
    std::unique_ptr<QWidget> panel(interactor->configurationWidget());
    QVERIFY(panel);
    QCOMPARE(QString(panel->metaObject()->className()), QString("NodesAndEdgesAnimatorConfigWidget"));
    QVERIFY(panel->inherits("Ui::NodesAndEdgesAnimatorConfigWidgetData"));
    a.reset(); // the interactor goes first: its animator borrows the panel
  }

  // The slot of the same name without _data runs once for each row; its QFETCH names and types
  // must match these columns.
  void iconsResolveOnceTheLibraryIsLoaded_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::newRow("interactor") << ":/i_nodesandedgesanimator.png" << QSize(20, 20);
    QTest::newRow("play") << ":/i_play.png" << QSize(32, 32);
    QTest::newRow("pause") << ":/i_pause.png" << QSize(32, 32);
  }

  void iconsResolveOnceTheLibraryIsLoaded() {
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), size);
    // The interactor made while the registry read its metadata already had
    // its icon: the same path in its action.
    std::unique_ptr<omx::Plugin> p(omx::PluginLister::getPluginObject("NodesAndEdgesAnimatorInteractor"));
    // construct() is not called here, so the icon must already be there on a newly made object.
    QVERIFY(!dynamic_cast<omx::Interactor*>(p.get())->action()->icon().isNull());
  }

  // Needs the library loaded by the first slot; the refusal must also leave that registration in
  // place.
  void loadingAgainIsRefused() {
    std::string error;
    QVERIFY(!omx::PluginLibraryLoader::loadPluginLibrary(ANIMATOR_PLUGIN_FILE, &error));
    QVERIFY2(error.find("already loaded") != std::string::npos, error.c_str());
    QVERIFY(omx::PluginLister::pluginExists("NodesAndEdgesAnimatorInteractor"));
  }
};

QTEST_MAIN(TestPluginRegistration)
#include "tst_pluginregistration.moc"
