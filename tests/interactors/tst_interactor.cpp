// The animator interactor as its host sees it: metadata, compatibility, the
// panel and components that construct() puts together, and the enabling of
// the metric controls by speed mode.

#include <memory>

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QtTest>

#include <ormel/InteractorComponent.h>
#include <ormel/MouseNKeysNavigator.h>

#include "NodesAndEdgesAnimatorConfigWidget.h"
#include "NodesAndEdgesAnimatorInteractor.h"
#include "TestSupport.h"

namespace {

// The five controls that only metric speed mode uses, in the order the
// interactor sets them.
QList<QWidget*> metricControls(NodesAndEdgesAnimatorConfigWidget* panel) {
  // The pointers are borrowed from the panel and stay valid only while it lives. Typed as
  // QWidget*, they let one loop check labels, combo boxes and the check box alike.
  return {panel->nodesMetricLabel, panel->edgesMetricLabel, panel->nodesMetricComboBox,
          panel->edgesMetricComboBox, panel->useDiffCheckBox};
}

} // namespace

// Each test drives a fresh interactor through the calls a host makes. Tests that need only
// metadata, the action or compatibility use it as init() leaves it; those that look at the panel
// or the components go through constructed() first, which also takes over ownership of the panel.
// cleanup() then destroys both, so no state passes from one test or data row to the next.
class TestInteractor : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<NodesAndEdgesAnimatorInteractor> interactor;
  // The host owns the configuration widget once it was handed over.
  std::unique_ptr<QWidget> panelOwner;

  // Call this once per test: a second call would delete the panel that earlier pointers refer to.
  // The result is null if the widget is of another type.
  NodesAndEdgesAnimatorConfigWidget* constructed() {
    interactor->construct();
    panelOwner.reset(interactor->configurationWidget());
    return qobject_cast<NodesAndEdgesAnimatorConfigWidget*>(interactor->configurationWidget());
  }

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }
  void init() { interactor = std::make_unique<NodesAndEdgesAnimatorInteractor>(nullptr); }
  // The interactor goes first, so that anything it does with its panel pointer while being
  // destroyed still finds the panel alive. After a test without construct(), panelOwner is empty
  // and its reset does nothing.
  void cleanup() {
    interactor.reset();
    panelOwner.reset();
  }

  // construct() is not called here: a host can read all of this from a bare interactor.
  void metadata() {
    QCOMPARE(interactor->name(), std::string("NodesAndEdgesAnimatorInteractor"));
    QCOMPARE(interactor->author(), std::string("Ormel Team"));
    QCOMPARE(interactor->date(), std::string("08/02/2010"));
    QCOMPARE(interactor->info(), std::string("Nodes and Edges Animator Interactor"));
    QCOMPARE(interactor->release(), std::string("1.0"));
    QCOMPARE(interactor->ormelRelease(), std::string("5.2.0"));
    QCOMPARE(interactor->group(), std::string("Visualization"));
    QCOMPARE(interactor->category(), std::string("Interactor"));
    QCOMPARE(interactor->icon(), std::string(":/ormel/gui/icons/32/plugin_interactor.png"));
    QCOMPARE(interactor->priority(), 0u);
    QVERIFY(interactor->getParameters().empty());
    QVERIFY(interactor->getDependencies().empty());
  }

  void actionCarriesTheOwnIconAndText() {
    QAction* action = interactor->action();
    QCOMPARE(action->text(), QString("NodesAndEdgesAnimator"));
    QVERIFY2(!action->icon().isNull(), "the plug-in's own icon, not the metadata icon");
    // Equality with a one-element list also rules out extra sizes, so an icon that offered 20x20
    // among others would fail.
    QCOMPARE(action->icon().availableSizes(), QList<QSize>{QSize(20, 20)});
  }

  // The near misses differ from the accepted name by letter case or a single blank, so a match
  // that ignored case or trimmed its input would fail.
  void compatibility_data() {
    QTest::addColumn<QString>("viewName");
    QTest::addColumn<bool>("compatible");
    QTest::newRow("the node-link diagram") << "Node Link Diagram view" << true;
    QTest::newRow("another case") << "Node link diagram view" << false;
    QTest::newRow("a trailing blank") << "Node Link Diagram view " << false;
    QTest::newRow("a leading blank") << " Node Link Diagram view" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("another view") << "Histogram view" << false;
  }

  void compatibility() {
    QFETCH(QString, viewName);
    QFETCH(bool, compatible);
    QCOMPARE(interactor->isCompatible(viewName.toStdString()), compatible);
  }

  void nothingBeforeConstruct() {
    QVERIFY(!interactor->configurationWidget());
    QVERIFY(interactor->begin() == interactor->end());
  }

  void constructMakesThePanelAndTwoComponents() {
    NodesAndEdgesAnimatorConfigWidget* panel = constructed();
    QVERIFY(panel);
    QVERIFY2(!panel->parent(), "the panel is made without a parent");
    // A failed QCOMPARE leaves the test, so the two dereferences below run only when both
    // components exist.
    QCOMPARE(std::distance(interactor->begin(), interactor->end()), 2L);
    omx::InteractorComponent* first = *interactor->begin();
    omx::InteractorComponent* second = *(interactor->begin() + 1);
    QVERIFY(qobject_cast<omx::MouseNKeysNavigator*>(first));
    auto* animator = qobject_cast<NodesAndEdgesAnimatorInteractorComponent*>(second);
    QVERIFY(animator);
    // Component and interactor must share one panel; otherwise the user would change controls that
    // the animation never reads.
    QCOMPARE(animator->getConfigWidget(), panel);
    QVERIFY(!animator->parent());
  }

  void speedModeEnablesTheMetricControls() {
    NodesAndEdgesAnimatorConfigWidget* panel = constructed();
    for (QWidget* control : metricControls(panel))
      QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));

    // The panel's own handler runs first: when it asks for new speeds, the
    // controls still have their former state.
    QList<bool> enabledWhenAsked;
    connect(panel, &NodesAndEdgesAnimatorConfigWidget::changeSpeedProperty, this,
            [&] { enabledWhenAsked << panel->nodesMetricComboBox->isEnabled(); });

    // Taken before the clicks, so that the later comparison holds whatever defaults the panel
    // starts with.
    const int slider = panel->speedSlider->value();
    const bool sliderEnabled = panel->speedSlider->isEnabled();
    QTest::mouseClick(panel->metricRadioButton, Qt::LeftButton);
    for (QWidget* control : metricControls(panel))
      QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
    QTest::mouseClick(panel->manuelRadioButton, Qt::LeftButton);
    for (QWidget* control : metricControls(panel))
      QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
    // The metric click records false, as the controls are still disabled, and the manual click
    // records true. The reverse order of handlers would give true, false; a repeated signal would
    // lengthen the list.
    QCOMPARE(enabledWhenAsked, (QList<bool>{false, true}));

    // Everything else is left alone.
    QCOMPARE(panel->speedSlider->value(), slider);
    QCOMPARE(panel->speedSlider->isEnabled(), sliderEnabled);
    QVERIFY(panel->playButton->isEnabled());
    QVERIFY(panel->pauseButton->isEnabled());
    QVERIFY(panel->fpsLabel->isEnabled());
    QVERIFY(panel->pauseButton->isChecked());
  }

  // Clicking a radio button that is already checked emits clicked() but not toggled(), so enabling
  // tied to toggled() alone would leave the check box enabled here.
  void clickOnTheCheckedModeStillSetsTheControls() {
    NodesAndEdgesAnimatorConfigWidget* panel = constructed();
    panel->useDiffCheckBox->setEnabled(true); // out of step, as a host might leave it
    QTest::mouseClick(panel->manuelRadioButton, Qt::LeftButton);
    QVERIFY(!panel->useDiffCheckBox->isEnabled());
  }

  void copiesOfTheFactoryMakeDistinctInteractors() {
    NodesAndEdgesAnimatorInteractorFactory& factory = NodesAndEdgesAnimatorInteractorFactoryInitializer;
    // The caller owns what the factory returns, and each call has to give a new object.
    std::unique_ptr<omx::Plugin> a(factory.createPluginObject(nullptr));
    std::unique_ptr<omx::Plugin> b(factory.createPluginObject(nullptr));
    QVERIFY(a && b && a != b);
    auto* first = dynamic_cast<NodesAndEdgesAnimatorInteractor*>(a.get());
    QVERIFY(first);
    QVERIFY2(!first->configurationWidget(), "construct() is the host's call");
    QCOMPARE(b->name(), std::string("NodesAndEdgesAnimatorInteractor"));
  }
};

QTEST_MAIN(TestInteractor)
#include "tst_interactor.moc"
