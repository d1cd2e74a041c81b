// The view options of the command line, and the View dock that shows them.
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QtTest>

#include <ormel/GlGraphComposite.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>
#include <ormel/NodeLinkDiagramComponent.h>

#include "TestSupport.h"
#include "ViewDock.h"
#include "ViewerOptions.h"

using omx::ViewSettings;
using omx::viewer::ViewerOptions;

// The data columns of goodValues_data() carry whole ViewSettings values, and QtTest keeps column
// values by meta-type, so the type is declared to Qt here.
Q_DECLARE_METATYPE(omx::ViewSettings)

class tst_ViewerOptions : public QObject {
  Q_OBJECT

private slots:
  // QtTest calls this once before the first test function, so the message check is in place before
  // any row runs.
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }

  // Each row starts again from readable() and changes only the fields its arguments name. As the
  // whole struct is compared, a row also checks that the other settings keep their defaults.
  void goodValues_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<ViewSettings>("expected");
    ViewSettings s = ViewSettings::readable();
    QTest::newRow("none: readable bounds") << QStringList() << s;
    s = ViewSettings::readable();
    s.nodeScale = 2.5;
    s.edgeScale = 0.5;
    QTest::newRow("scales") << QStringList{"--node-scale", "2.5", "--edge-scale", "0.5"} << s;
    s = ViewSettings::readable();
    s.minNodePixels = 0.0;
    s.maxNodeShare = 0.0;
    // Zero is a legal value for both bounds, whereas badValues_data() expects a scale of 0 to be
    // refused.
    QTest::newRow("no bounds") << QStringList{"--min-node-pixels", "0", "--max-node-share", "0"} << s;
    s = ViewSettings::readable();
    s.minNodePixels = 12.0;
    s.maxNodeShare = 1.0;
    QTest::newRow("other bounds") << QStringList{"--min-node-pixels", "12", "--max-node-share", "1"} << s;
    s = ViewSettings::readable();
    s.labels = false;
    s.labelPixels = 20.0;
    QTest::newRow("labels off, size") << QStringList{"--labels", "off", "--label-size", "20"} << s;
    s = ViewSettings::readable();
    // The expected value is the plain default, so "on" must match what readable() holds, and an
    // option unrelated to the view must leave the settings alone.
    QTest::newRow("labels on") << QStringList{"--labels", "on", "--export", "x.mp4"} << s;
  }
  void goodValues() {
    QFETCH(QStringList, arguments);
    QFETCH(ViewSettings, expected);
    ViewerOptions options;
    // parse() takes a full argument list, so the program name goes in front. A failed QCOMPARE
    // returns at once, so the settings are only compared after a successful parse.
    QCOMPARE(options.parse(QStringList{"ormel-viewer"} + arguments), ViewerOptions::Outcome::Run);
    QVERIFY(options.viewSettings() == expected);
  }

  // Each row breaks one option and gives the exact message, which quotes the value as it was
  // typed. A change to the wording or limits in the parser has to be made here too.
  void badValues_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("node scale 0") << QStringList{"--node-scale", "0"}
                                  << "Invalid --node-scale '0': expected a factor above 0, up to 100.";
    QTest::newRow("node scale text") << QStringList{"--node-scale", "big"}
                                     << "Invalid --node-scale 'big': expected a factor above 0, up to 100.";
    QTest::newRow("node scale inf") << QStringList{"--node-scale", "inf"}
                                    << "Invalid --node-scale 'inf': expected a factor above 0, up to 100.";
    QTest::newRow("edge scale negative") << QStringList{"--edge-scale", "-1"}
                                         << "Invalid --edge-scale '-1': expected a factor above 0, up to 100.";
    QTest::newRow("min pixels too many") << QStringList{"--min-node-pixels", "500"}
                                         << "Invalid --min-node-pixels '500': expected pixels from 0 to 200.";
    // Qt's number parsing accepts "nan", and NaN compares false with both limits, so a test such
    // as v < 0 || v > 200 would let it through.
    QTest::newRow("min pixels nan") << QStringList{"--min-node-pixels", "nan"}
                                    << "Invalid --min-node-pixels 'nan': expected pixels from 0 to 200.";
    QTest::newRow("share over 1") << QStringList{"--max-node-share", "1.5"}
                                  << "Invalid --max-node-share '1.5': expected a share from 0 to 1.";
    QTest::newRow("labels yes") << QStringList{"--labels", "yes"} << "Invalid --labels 'yes': expected on or off.";
    QTest::newRow("label size small") << QStringList{"--label-size", "3"}
                                      << "Invalid --label-size '3': expected pixels from 6 to 96.";
    QTest::newRow("renderer opengl") << QStringList{"--renderer", "opengl"}
                                     << "Invalid --renderer 'opengl': expected cpu, gpu or auto.";
  }
  void badValues() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    ViewerOptions options;
    QCOMPARE(options.parse(QStringList{"ormel-viewer"} + arguments), ViewerOptions::Outcome::Invalid);
    QCOMPARE(options.message(), message);
  }

  // The mode travels as an int, so the enum needs no meta-type declaration of its own.
  void rendererModes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("mode");
    QTest::newRow("not given") << QStringList() << int(omx::RendererChoice::Mode::Auto);
    QTest::newRow("cpu") << QStringList{"--renderer", "cpu"} << int(omx::RendererChoice::Mode::Cpu);
    // Upper case is deliberate: the value must match whatever its case.
    QTest::newRow("GPU") << QStringList{"--renderer", "GPU"} << int(omx::RendererChoice::Mode::Gpu);
    QTest::newRow("auto") << QStringList{"--renderer", "auto"} << int(omx::RendererChoice::Mode::Auto);
  }
  void rendererModes() {
    QFETCH(QStringList, arguments);
    QFETCH(int, mode);
    ViewerOptions options;
    QCOMPARE(options.parse(QStringList{"ormel-viewer"} + arguments), ViewerOptions::Outcome::Run);
    QCOMPARE(int(options.renderer()), mode);
  }

  // The dock puts the readable bounds on the view, its controls change the
  // view's settings, and another section can be added.
  void dockDrivesTheView() {
    omx::NodeLinkDiagramComponent view;
    omx::GlGraphInputData* data = view.getGlMainWidget()->getScene()->getGlGraphComposite()->getInputData();
    omx::viewer::ViewDock dock(&view);
    QVERIFY(data->viewSettings() == ViewSettings::readable());
    // The spy starts after the dock is built, so signals from its construction are not counted.
    QSignalSpy changed(&dock, &omx::viewer::ViewDock::settingsChanged);
    QVERIFY(changed.isValid());
    // Controls are found by object name. Renaming one in the dock makes findChild() return null
    // and this line crash.
    dock.findChild<QDoubleSpinBox*>("nodeScale")->setValue(3.0);
    QCOMPARE(data->viewSettings().nodeScale, 3.0);
    dock.findChild<QCheckBox*>("labels")->setChecked(false);
    QCOMPARE(data->viewSettings().labels, false);
    // Two edits, one signal each. The count is taken before setSettings(), so the test says
    // nothing about signals from that call.
    QCOMPARE(changed.count(), 2);
    ViewSettings s = ViewSettings::readable();
    s.edgeScale = 0.3;
    dock.setSettings(s);
    // The full comparison shows that setSettings() also undoes the earlier edits: node scale 3.0
    // and labels off return to their readable() values.
    QVERIFY(data->viewSettings() == s);
    QCOMPARE(dock.findChild<QDoubleSpinBox*>("edgeScale")->value(), 0.3);
    auto* extra = new QLabel("colours");
    dock.addSection("Colour by", extra);
    QCOMPARE(extra->window(), dock.window());
    // The label was created without a parent. Once the dock is its ancestor, Qt deletes it along
    // with the dock.
    QVERIFY(dock.isAncestorOf(extra));
  }
};

// The test builds widgets, so it needs the application object this macro creates. The moc file is
// included below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_ViewerOptions)
#include "tst_vieweroptions.moc"
