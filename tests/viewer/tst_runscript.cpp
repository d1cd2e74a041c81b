// run.sh with a stand-in viewer that prints the platform it was given and
// its arguments, one a line: what the script passes on, and what it adds
// when there is no display.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "TestSupport.h"

// Each table row runs the script once under bash and compares its standard output, line by line,
// with what the row expects. The viewer is a small shell script that initTestCase writes once into
// scratch_; the rows reach it through ORMEL_VIEWER, while each gets a fresh build folder and an
// environment set up for it alone. The output is read as an optional message from the script, then
// the platform line, then one bracketed line per argument.
class tst_RunScript : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void passesArgumentsOn_data();
  void passesArgumentsOn();

private:
  // Holds the stub, so it must live as long as the test object: the folder is deleted with it.
  QTemporaryDir scratch_;
  QString viewer_;
};

void tst_RunScript::initTestCase() {
  omx::test::failOnUnexpectedMessages();
  QVERIFY(scratch_.isValid());
  viewer_ = scratch_.filePath("viewer");
  QFile stub(viewer_);
  QVERIFY(stub.open(QIODevice::WriteOnly));
  // "-unset" without a colon stands in only for a variable that is not set at all, so an empty one
  // would print differently. The brackets show where an argument ends: "my graph.graphml" split at
  // its blank would give two lines.
  stub.write("#!/bin/sh\n"
             "echo \"platform ${QT_QPA_PLATFORM-unset}\"\n"
             "for argument in \"$@\"; do echo \"[$argument]\"; done\n");
  // Closing flushes the text, and Linux will not execute a file still open for writing.
  stub.close();
  QVERIFY(stub.setPermissions(stub.permissions() | QFile::ExeOwner));
}

void tst_RunScript::passesArgumentsOn_data() {
  QTest::addColumn<QString>("display"); // DISPLAY; empty: unset
  QTest::addColumn<bool>("ci");
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QStringList>("viewer"); // what the viewer got; %1: the build folder
  QTest::addColumn<QString>("says");       // a line run.sh prints; empty: none

  const QString offscreen = "platform offscreen";
  // %1 stays as it is here, since the build folder is only created when the row runs.
  const QStringList recording = {"[--record]", "[%1/frames]", "[--frames]", "[50]"};
  const QString records = "No display: running the viewer off-screen and recording the animation "
                          "into %1/frames/.";
  const QString runs = "No display: running the viewer off-screen.";

  QTest::newRow("no display, no arguments")
      << "" << false << QStringList{} << QStringList{offscreen} + recording << records;
  QTest::newRow("no display, a graph and a metric")
      << "" << false << QStringList{"my graph.graphml", "--metric", "degree"}
      << QStringList{offscreen, "[my graph.graphml]", "[--metric]", "[degree]"} + recording
      << records;
  // With --frames given, only --record is added, so the user's 7 is not followed by a 50.
  QTest::newRow("no display, the user's frame count")
      << "" << false << QStringList{"--frames", "7"}
      << QStringList{offscreen, "[--frames]", "[7]", "[--record]", "[%1/frames]"} << records;
  QTest::newRow("no display, a screenshot")
      << "" << false << QStringList{"--screenshot", "x.png"}
      << QStringList{offscreen, "[--screenshot]", "[x.png]"} << runs;
  QTest::newRow("no display, a record folder")
      << "" << false << QStringList{"--record=mine", "--frames", "3"}
      << QStringList{offscreen, "[--record=mine]", "[--frames]", "[3]"} << runs;
  QTest::newRow("no display, an export")
      << "" << false << QStringList{"--export", "a.mp4"}
      << QStringList{offscreen, "[--export]", "[a.mp4]"} << runs;
  QTest::newRow("no display, a saved graph")
      << "" << false << QStringList{"--save", "b.graphml"}
      << QStringList{offscreen, "[--save]", "[b.graphml]"} << runs;
  QTest::newRow("no display, help")
      << "" << false << QStringList{"--help"} << QStringList{offscreen, "[--help]"} << runs;
  QTest::newRow("display")
      << ":99" << false << QStringList{"--screenshot", "x.png"}
      << QStringList{"platform unset", "[--play]", "[--screenshot]", "[x.png]"} << "";
  // CI outweighs the display: the same result as with no display and no arguments.
  QTest::newRow("display under CI")
      << ":99" << true << QStringList{} << QStringList{offscreen} + recording << records;
}

void tst_RunScript::passesArgumentsOn() {
  QFETCH(QString, display);
  QFETCH(bool, ci);
  QFETCH(QStringList, arguments);
  QFETCH(QStringList, viewer);
  QFETCH(QString, says);
  QTemporaryDir build;
  QVERIFY(build.isValid());

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Cleared so that the row alone decides: a desktop's own DISPLAY or a build server's CI would
  // otherwise change the outcome.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "CI"})
    environment.remove(name);
  if (!display.isEmpty())
    environment.insert("DISPLAY", display);
  if (ci)
    environment.insert("CI", "true");
  environment.insert("ORMEL_VIEWER", viewer_);
  environment.insert("ORMEL_BUILD_DIR", build.path());
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start("bash", QStringList{RUN_SCRIPT} + arguments);
  QVERIFY(process.waitForFinished(30000));
  QCOMPARE(process.exitStatus(), QProcess::NormalExit);
  const QString err = QString::fromLocal8Bit(process.readAllStandardError());
  QVERIFY2(process.exitCode() == 0, qPrintable(err));
  QVERIFY2(err.isEmpty(), qPrintable(err));

  QStringList lines = QString::fromLocal8Bit(process.readAllStandardOutput()).split('\n');
  // Splitting "a\nb\n" gives "a", "b" and an empty string, which is taken off here.
  QCOMPARE(lines.takeLast(), QString()); // the last line ends too
  // With no message expected, the list stays whole, so an unexpected one fails the last
  // comparison.
  if (!says.isEmpty())
    QCOMPARE(lines.takeFirst(), QString(says).replace("%1", build.path()));
  for (QString& line : viewer)
    line.replace("%1", build.path());
  QCOMPARE(lines, viewer);
}

QTEST_GUILESS_MAIN(tst_RunScript)
#include "tst_runscript.moc"
