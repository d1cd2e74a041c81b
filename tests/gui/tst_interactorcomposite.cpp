/*
 * Tests how an interactor composite passes calls and events on to its components. Recording
 * components append what reaches them to one shared string list, and the tests compare that list
 * with the expected entries. Events are sent synchronously to plain objects, so no event loop has
 * to run. A composite is filled with push_back(), installed on a target object and uninstalled
 * again, and it deletes its components when it is destroyed.
 */
#include <QAction>
#include <QFile>
#include <QImage>
#include <QtTest>

#include <ormel/GLInteractorComposite.h>
#include <ormel/InteractorComponent.h>
#include <ormel/NodeLinkDiagramComponent.h>

#include "TestSupport.h"

namespace {

// Writes what the composite asks of it, and the events it sees, into a log.
class RecordingComponent : public omx::InteractorComponent {
public:
  // Keeps a reference to the list, which must outlive the component because the destructor writes
  // to it as well.
  RecordingComponent(const QString& name, QStringList& log) : name_(name), log_(log) {}
  ~RecordingComponent() override { log_ << name_ + " deleted"; }

  void clear() override { log_ << name_ + " clear"; }
  void viewChanged(omx::View* view) override {
    log_ << name_ + (view ? " viewChanged view" : " viewChanged null");
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Other event types stay out of the log, so events that Qt sends by itself cannot upset the
    // exact counts.
    if (event->type() == QEvent::User)
      log_ << name_ + " event " + watched->objectName();
    // False lets the event travel on; with true the first filter would stop it and the other
    // component would log nothing.
    return false;
  }

private:
  QString name_;
  QStringList& log_;
};

class TestInteractor : public omx::GLInteractorComposite {
public:
  TestInteractor() : GLInteractorComposite(QIcon(":/ormel/gui/icons/32/plugin_interactor.png"), "Test") {}

  std::string name() const override { return "TestInteractor"; }
  std::string author() const override { return "tests"; }
  std::string date() const override { return ""; }
  std::string info() const override { return ""; }
  std::string release() const override { return "1.0"; }
  bool isCompatible(const std::string&) const override { return true; }
  QWidget* configurationWidget() const override { return nullptr; }
  unsigned int priority() const override { return 0; }
  void construct() override {}
};

// The components of a composite, made with it.
struct Fixture {
  Fixture() {
    interactor.push_back(new RecordingComponent("A", log));
    interactor.push_back(new RecordingComponent("B", log));
    target.setObjectName("target");
  }

  void poke(QObject& object) {
    QEvent event(QEvent::User);
    // Delivers before it returns and takes no ownership, so the event can live on the stack and
    // the log is complete afterwards.
    QCoreApplication::sendEvent(&object, &event);
  }

  QStringList log; // declared first: the components write to it as they go
  QObject target;
  // Members are destroyed in reverse order, so the interactor goes while target and log still
  // exist.
  TestInteractor interactor;
};

} // namespace

class TestInteractorComposite : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }

  void metadata() {
    TestInteractor interactor;
    QCOMPARE(interactor.category(), std::string("Interactor"));
    QCOMPARE(interactor.icon(), std::string(":/ormel/gui/icons/32/plugin_interactor.png"));
    const QImage icon(QString::fromStdString(interactor.icon()));
    // A path missing from the resources would give a null image of size 0 x 0.
    QCOMPARE(icon.size(), QSize(32, 32));
  }

  void iteratesComponentsInOrder() {
    QStringList log;
    TestInteractor interactor;
    auto* a = new RecordingComponent("A", log);
    auto* b = new RecordingComponent("B", log);
    interactor.push_back(a);
    interactor.push_back(b);
    const std::vector<omx::InteractorComponent*> seen(interactor.begin(), interactor.end());
    QVERIFY(seen == std::vector<omx::InteractorComponent*>({a, b}));
  }

  void setViewReachesEveryComponentInOrder() {
    Fixture f;
    omx::NodeLinkDiagramComponent view;
    f.interactor.setView(&view);
    QCOMPARE(f.interactor.view(), static_cast<omx::View*>(&view));
    f.interactor.setView(nullptr);
    QVERIFY(!f.interactor.view());
    QCOMPARE(f.log, QStringList({"A viewChanged view", "B viewChanged view", "A viewChanged null",
                                 "B viewChanged null"}));
  }

  void installAndUninstall() {
    Fixture f;
    f.poke(f.target);
    QVERIFY(f.log.isEmpty());

    f.interactor.install(&f.target);
    f.poke(f.target);
    // Qt calls the filter installed last first, so the test fixes the number of entries but not
    // their order.
    QCOMPARE(f.log.size(), 2);
    QVERIFY(f.log.contains("A event target"));
    QVERIFY(f.log.contains("B event target"));
    f.log.clear();

    f.interactor.uninstall();
    QCOMPARE(f.log, QStringList({"A clear", "B clear"}));
    f.log.clear();
    f.poke(f.target);
    QVERIFY2(f.log.isEmpty(), qPrintable(f.log.join(", ")));
  }

  void installElsewhereLeavesTheFormerTarget() {
    Fixture f;
    QObject other;
    other.setObjectName("other");
    f.interactor.install(&f.target);
    f.interactor.install(&other);
    f.poke(f.target);
    f.poke(other);
    // One entry from each component, for other; a clear logged on moving to the new target would
    // be counted here too.
    QCOMPARE(f.log.size(), 2);
    QVERIFY(f.log.filter("target").isEmpty());
  }

  void uninstallAfterTheTargetWentAway() {
    Fixture f;
    auto target = std::make_unique<QObject>();
    f.interactor.install(target.get());
    target.reset();
    // The target is already deleted, so uninstall() must not use it, yet it still has to clear the
    // components.
    f.interactor.uninstall();
    QCOMPARE(f.log, QStringList({"A clear", "B clear"}));
  }

  void componentsDieWithTheComposite() {
    QStringList log;
    QPointer<omx::InteractorComponent> a;
    {
      TestInteractor interactor;
      a = new RecordingComponent("A", log);
      interactor.push_back(a);
      interactor.push_back(new RecordingComponent("B", log));
      QVERIFY(log.isEmpty());
    }
    // QPointer turns null when its object is deleted, so this needs no access to the dead
    // component.
    QVERIFY(!a);
    QCOMPARE(log, QStringList({"A deleted", "B deleted"}));
  }

  void actionMadeOnFirstUse() {
    TestInteractor interactor;
    QVERIFY2(interactor.findChildren<QAction*>().isEmpty(), "no action before it is asked for");
    QAction* action = interactor.action();
    QVERIFY(action);
    QCOMPARE(interactor.action(), action);
    QCOMPARE(action->parent(), static_cast<QObject*>(&interactor));
    QVERIFY(action->isCheckable());
    QCOMPARE(action->text(), QString("Test"));
    QVERIFY(!action->icon().isNull());
    // Two calls of action() left a single child, so the second call made nothing new.
    QCOMPARE(interactor.findChildren<QAction*>().size(), 1);
  }
};

QTEST_MAIN(TestInteractorComposite)
#include "tst_interactorcomposite.moc"
