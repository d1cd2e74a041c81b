// Exports of a graph's time, decoded again: which elements each frame shows
// (three nodes of their own colours appearing one after another), the time
// label in the corner or not, a screenshot at a moment, the length that
// follows from the range and the rate, and the messages and exit codes of
// time options that do not fit the graph.
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QDir>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QProgressDialog>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <ormel/PluginLibraryLoader.h>

#include "ExportDialog.h"
#include "ExportMenu.h"
#include "MainWindow.h"
#include "ProgramRun.h"
#include "TimeBar.h"
#include "Timeline.h"
#include "TestSupport.h"

namespace {

using Run = omx::test::ProgramRun;

const QString Growing = QStringLiteral(ORMEL_VIEWER_FIXTURES "/time/growing.gexf");

bool runViewer(const QStringList& arguments, Run* run) {
  return omx::test::runProgram(ORMEL_VIEWER_PATH, arguments, run, 120000);
}

// The fixture's node colours.
const QRgb Red = qRgb(230, 20, 20);
const QRgb Green = qRgb(20, 200, 20);
const QRgb Blue = qRgb(20, 20, 230);

// How many pixels of picture within rect are close to colour.
int pixelsNear(const QImage& picture, QRgb colour, const QRect& rect) {
  int count = 0;
  const QRect within = rect.intersected(picture.rect());
  for (int y = within.top(); y <= within.bottom(); ++y)
    for (int x = within.left(); x <= within.right(); ++x) {
      const QRgb p = picture.pixel(x, y);
      if (qAbs(qRed(p) - qRed(colour)) <= 40 && qAbs(qGreen(p) - qGreen(colour)) <= 40 &&
          qAbs(qBlue(p) - qBlue(colour)) <= 40)
        ++count;
    }
  return count;
}

// Dark grey pixels (text, not a node's colour) in the bottom-left corner,
// where the time label goes.
int darkPixelsInTheCorner(const QImage& picture) {
  const QRect corner(0, picture.height() * 2 / 3, picture.width() / 2, picture.height() / 3);
  int count = 0;
  for (int y = corner.top(); y <= corner.bottom(); ++y)
    for (int x = corner.left(); x <= corner.right(); ++x)
      if (const QRgb p = picture.pixel(x, y); qMax(qRed(p), qMax(qGreen(p), qBlue(p))) < 90)
        ++count;
  return count;
}

QImage cornerOf(const QImage& picture) {
  return picture.copy(0, picture.height() * 2 / 3, picture.width() / 2, picture.height() / 3);
}

} // namespace

class tst_TimeExport : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void framesShowTheirMoments_data();
  void framesShowTheirMoments();
  void screenshotAtAMoment();
  void windowExport_data();
  void windowExport();
  void dialogChecksTheRange_data();
  void dialogChecksTheRange();
  void optionsThatDoNotFit_data();
  void optionsThatDoNotFit();
};

void tst_TimeExport::initTestCase() {
  omx::test::failOnUnexpectedMessages();
  std::string error;
  QVERIFY2(omx::PluginLibraryLoader::loadPluginLibrary(ANIMATOR_PLUGIN_FILE, &error), error.c_str());
}

void tst_TimeExport::framesShowTheirMoments_data() {
  QTest::addColumn<bool>("label");
  QTest::newRow("with the time label") << true;
  QTest::newRow("without") << false;
}

// From 0 to 10 at 2 a second, at 1 frame a second: 5 frames, at 0, 2, 4, 6
// and 8. a (red) exists from 0, b (green) from 3, c (blue) from 6 to 8.
void tst_TimeExport::framesShowTheirMoments() {
  QFETCH(bool, label);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString out = dir.filePath("grow.png");
  QStringList arguments{"--size", "240x180", "--no-default-textures", "--labels", "off", "--export", out,
                        "--fps", "1", "--time-from", "0", "--time-to", "10", "--time-rate", "2"};
  if (!label)
    arguments << "--no-time-label";
  Run run;
  QVERIFY(runViewer(arguments << Growing, &run));
  QVERIFY2(run.exitCode == 0, qPrintable(run.err));
  QVERIFY2(run.out.contains("Exporting 5 frames (5 s at 1 fps"), qPrintable(run.out));
  const bool shown[5][3] = {{true, false, false}, {true, false, false}, {true, true, false},
                            {true, true, true},   {true, true, true}};
  QImage first;
  for (int k = 0; k < 5; ++k) {
    const QImage frame(dir.filePath(QString("grow-%1.png").arg(k, 4, 10, QChar('0'))));
    QVERIFY2(!frame.isNull(), qPrintable(QString("frame %1 missing").arg(k)));
    QCOMPARE(frame.size(), QSize(240, 180));
    const QRgb colours[3] = {Red, Green, Blue};
    for (int i = 0; i < 3; ++i) {
      const int count = pixelsNear(frame, colours[i], frame.rect());
      QVERIFY2(shown[k][i] ? count > 20 : count == 0,
               qPrintable(QString("frame %1, node %2: %3 pixels of its colour").arg(k).arg(i).arg(count)));
    }
    QCOMPARE(darkPixelsInTheCorner(frame) > 10, label);
    if (k == 0)
      first = frame;
    // The label reads 0, then 2: the corner changes with it.
    if (k == 1)
      QCOMPARE(cornerOf(frame) != cornerOf(first), label);
  }
  QVERIFY(!QFile::exists(dir.filePath("grow-0005.png")));
}

// --screenshot with --time shows that moment: b (green) from 3 on. The
// rate and window it is given are for that run: the ones the user keeps
// stay as they were.
void tst_TimeExport::screenshotAtAMoment() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QProcessEnvironment environment = omx::test::offscreenEnvironment();
  environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
  int green[2] = {0, 0};
  const char* const moments[2] = {"1", "7"};
  for (int i = 0; i < 2; ++i) {
    const QString shot = dir.filePath(QString("at-%1.png").arg(moments[i]));
    Run run;
    QVERIFY(omx::test::runProgram(ORMEL_VIEWER_PATH,
                                  {"--size", "480x360", "--no-default-textures", "--time", moments[i],
                                   "--time-rate", "3", "--time-window", "0.5", "--screenshot", shot, Growing},
                                  &run, 120000, environment));
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QImage picture(shot);
    QVERIFY(!picture.isNull());
    green[i] = pixelsNear(picture, Green, picture.rect());
  }
  QVERIFY2(green[1] > green[0] + 20, qPrintable(QString("%1 then %2").arg(green[0]).arg(green[1])));
  const QSettings kept(dir.filePath("config/Ormel/ormel-viewer.conf"), QSettings::IniFormat);
  QVERIFY2(!kept.contains("time/number/rate") && !kept.contains("time/number/window"),
           qPrintable(kept.allKeys().join(", ")));
}

void tst_TimeExport::windowExport_data() {
  QTest::addColumn<bool>("cancel");
  QTest::newRow("written") << false;
  QTest::newRow("cancelled") << true;
}

// File > Export animation... of a graph with times asks for the range and
// the rate, fills in the length they take, and exports that time; the
// window's time is where it was afterwards, written or cancelled.
void tst_TimeExport::windowExport() {
  QFETCH(bool, cancel);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  omx::viewer::MainWindow window;
  window.setDefaultTexturesEnabled(false);
  window.addInteractors();
  QString error;
  QCOMPARE(window.openFile(Growing, &error), omx::viewer::MainWindow::OpenResult::Opened);
  window.resize(480, 360);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  window.timeBar()->setTime(1.5);
  const QString path = dir.filePath("window.png");
  double length = 0;
  bool sawProgress = false;
  QTimer driver;
  connect(&driver, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* dialog = qobject_cast<omx::viewer::ExportDialog*>(modal)) {
      QCOMPARE(dialog->findChild<QLineEdit*>("timeFrom")->text(), QString("1.5"));
      QCOMPARE(dialog->findChild<QLineEdit*>("timeTo")->text(), QString("10"));
      dialog->findChild<QLineEdit*>("path")->setText(path);
      // Enough frames for the cancel to come before the end.
      dialog->findChild<QSpinBox*>("fps")->setValue(cancel ? 25 : 1);
      dialog->findChild<QLineEdit*>("timeFrom")->setText("4");
      dialog->findChild<QLineEdit*>("timeTo")->setText("8");
      dialog->findChild<QDoubleSpinBox*>("timeRate")->setValue(2);
      length = dialog->findChild<QDoubleSpinBox*>("seconds")->value();
      dialog->accept();
    } else if (auto* progress = qobject_cast<QProgressDialog*>(modal)) {
      sawProgress = true;
      if (cancel)
        progress->cancel();
    }
  });
  driver.start(1);
  const bool written = omx::viewer::ExportMenu::exportAnimation(&window);
  driver.stop();
  // From 4 to 8 at 2 a second.
  QCOMPARE(length, 2.0);
  QVERIFY(sawProgress);
  QCOMPARE(written, !cancel);
  QCOMPARE(window.timeline()->time(), 1.5);
  QCOMPARE(window.timeBar()->timeText(), QString("1.5"));
  if (cancel) {
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    return;
  }
  // Frames at 4 (a and b) and 6 (all three).
  const QImage at4(dir.filePath("window-0000.png"));
  const QImage at6(dir.filePath("window-0001.png"));
  QVERIFY(!at4.isNull() && !at6.isNull());
  QVERIFY(!QFile::exists(dir.filePath("window-0002.png")));
  QVERIFY(pixelsNear(at4, Green, at4.rect()) > 20);
  QCOMPARE(pixelsNear(at4, Blue, at4.rect()), 0);
  QVERIFY(pixelsNear(at6, Blue, at6.rect()) > 20);
}

void tst_TimeExport::dialogChecksTheRange_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("from");
  QTest::addColumn<QString>("to");
  QTest::addColumn<double>("rate");
  QTest::addColumn<double>("seconds"); // 0: OK stays disabled
  QTest::addColumn<QString>("problem");
  QTest::newRow("numbers") << int(omx::viewer::TimeAxis::Number) << "2" << "12" << 4.0 << 2.5 << "";
  QTest::newRow("dates, days a second") << int(omx::viewer::TimeAxis::Date) << "2024-01-01" << "2024-01-31" << 10.0
                                        << 3.0 << "";
  QTest::newRow("backwards") << int(omx::viewer::TimeAxis::Number) << "12" << "2" << 1.0 << 0.0
                             << "The time range ends before it starts.";
  QTest::newRow("not a date") << int(omx::viewer::TimeAxis::Date) << "2024-01-01" << "soon" << 1.0 << 0.0
                              << "'soon' is no time of this graph: it is written as 1970-01-01.";
}

// The dialog's range reads on the graph's axis and sets the length; OK
// only for a range that runs forward.
void tst_TimeExport::dialogChecksTheRange() {
  QFETCH(int, kind);
  QFETCH(QString, from);
  QFETCH(QString, to);
  QFETCH(double, rate);
  QFETCH(double, seconds);
  QFETCH(QString, problem);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  omx::viewer::ExportDialog dialog(QSize(320, 240), dir.filePath("a.gif"));
  const omx::viewer::TimeAxis axis(static_cast<omx::viewer::TimeAxis::Kind>(kind));
  dialog.setTimeRange(axis, 0, 1, 1);
  QVERIFY(dialog.hasTime());
  dialog.findChild<QLineEdit*>("timeFrom")->setText(from);
  dialog.findChild<QLineEdit*>("timeTo")->setText(to);
  dialog.findChild<QDoubleSpinBox*>("timeRate")->setValue(rate);
  auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
  QCOMPARE(ok->isEnabled(), problem.isEmpty());
  QCOMPARE(dialog.findChild<QLabel*>("problem")->text(), problem);
  if (problem.isEmpty()) {
    QCOMPARE(dialog.seconds(), seconds);
    double moment = 0;
    QVERIFY(axis.parse(from, &moment));
    QCOMPARE(dialog.timeFrom(), moment);
    QCOMPARE(dialog.timeRate(), rate);
  }
}

void tst_TimeExport::optionsThatDoNotFit_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<int>("exitCode");
  QTest::addColumn<QString>("message");
  QTest::newRow("a date on numbers") << QStringList{"--screenshot", "x.png", "--time", "2024-05-01", Growing} << 1
                                     << "--time '2024-05-01': expected a number";
  QTest::newRow("rate 0") << QStringList{"--export", "x.gif", "--time-rate", "0", Growing} << 1
                          << "--time-rate '0': expected time units a second, above 0";
  QTest::newRow("range backwards") << QStringList{"--export", "x.gif", "--time-from", "9", "--time-to", "1", Growing}
                                   << 1 << "--time-from 9 is after --time-to 1";
  QTest::newRow("the sample has no times") << QStringList{"--screenshot", "x.png", "--time-play"} << 1
                                           << "the graph has no times";
  QTest::newRow("from without export") << QStringList{"--screenshot", "x.png", "--time-from", "1", Growing} << 2
                                       << "--time-from goes with --export.";
}

void tst_TimeExport::optionsThatDoNotFit() {
  QFETCH(QStringList, arguments);
  QFETCH(int, exitCode);
  QFETCH(QString, message);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  // Nothing is written where a bad command line runs.
  QVERIFY(QDir::setCurrent(dir.path()));
  Run run;
  QVERIFY(runViewer(arguments, &run));
  QCOMPARE(run.exitCode, exitCode);
  QVERIFY2(run.err.contains(message), qPrintable(run.err));
  QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
  QVERIFY(QDir::setCurrent(QDir::tempPath()));
}

QTEST_MAIN(tst_TimeExport)
#include "tst_timeexport.moc"
