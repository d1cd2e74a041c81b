#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include "TestSupport.h"

namespace {

struct Run {
  int exitCode = -1;
  QString out;
  QString err;
};

// Runs the viewer off-screen; false when it did not start or end normally.
bool runViewer(const QStringList& arguments, Run* run) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  process.setProcessEnvironment(environment);
  process.start(ORMEL_VIEWER_PATH, arguments);
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
    return false;
  run->exitCode = process.exitCode();
  run->out = QString::fromLocal8Bit(process.readAllStandardOutput());
  run->err = QString::fromLocal8Bit(process.readAllStandardError());
  return true;
}

bool near(QRgb a, QRgb b) {
  constexpr int tolerance = 10;
  return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
         qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The vivid colours that cover a noticeable share of a sprite sheet: what a
// drawn element of that sheet shows, and the white background and a plain
// fill colour do not.
QVector<QRgb> signatureColours(const QImage& sheet) {
  QHash<QRgb, int> counts;
  int opaque = 0;
  for (int y = 0; y < sheet.height(); ++y) {
    for (int x = 0; x < sheet.width(); ++x) {
      const QRgb pixel = sheet.pixel(x, y);
      if (qAlpha(pixel) < 255)
        continue;
      ++opaque;
      if (QColor(pixel).hsvSaturation() >= 80)
        ++counts[pixel & 0xffffff];
    }
  }
  QVector<QRgb> colours;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() * 50 >= opaque)
      colours.append(it.key());
  return colours;
}

} // namespace

class tst_Viewer : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void screenshotShowsTexturedSample();
  void unwritableScreenshotPath_data();
  void unwritableScreenshotPath();
  void badCommandLine_data();
  void badCommandLine();
};

void tst_Viewer::initTestCase() {
  omx::test::failOnUnexpectedMessages();
  QVERIFY2(QFileInfo(ORMEL_VIEWER_PATH).isExecutable(), ORMEL_VIEWER_PATH);
}

void tst_Viewer::screenshotShowsTexturedSample() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath("shot.png");
  Run run;
  QVERIFY(runViewer({"--size", "640x480", "--screenshot", path}, &run));
  QVERIFY2(run.exitCode == 0, qPrintable(run.err));
  QVERIFY2(run.out.contains(path), qPrintable(run.out));

  QImage shot(path, "PNG");
  QVERIFY2(!shot.isNull(), "the screenshot is not a PNG image");
  QCOMPARE(shot.size(), QSize(640, 480));
  shot = shot.convertToFormat(QImage::Format_RGB32);

  QSet<QRgb> distinct;
  int background = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      distinct.insert(shot.pixel(x, y));
      background += shot.pixel(x, y) == qRgb(255, 255, 255);
    }
  QVERIFY2(distinct.size() > 100, qPrintable(QString("%1 colours").arg(distinct.size())));
  QVERIFY2(background < shot.width() * shot.height() * 8 / 10,
           qPrintable(QString("%1 background pixels").arg(background)));

  // Each sprite sheet of the sample must show: its colours are on screen.
  const QDir textures(ORMEL_SAMPLE_TEXTURES_DIR);
  const QStringList sheets = textures.entryList({"*.png"}, QDir::Files, QDir::Name);
  QVERIFY(sheets.size() >= 4);
  for (const QString& name : sheets) {
    const QImage sheet = QImage(textures.filePath(name)).convertToFormat(QImage::Format_ARGB32);
    const QVector<QRgb> colours = signatureColours(sheet);
    QVERIFY2(!colours.isEmpty(), qPrintable(name));
    int matching = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        for (QRgb colour : colours)
          if (near(shot.pixel(x, y), colour)) {
            ++matching;
            break;
          }
    QVERIFY2(matching >= 20,
             qPrintable(QString("%1: %2 pixels of its colours").arg(name).arg(matching)));
  }
}

void tst_Viewer::unwritableScreenshotPath_data() {
  QTest::addColumn<QString>("relativePath");
  QTest::newRow("missing folder") << "no/such/folder/shot.png";
  QTest::newRow("path is a folder") << "";
}

void tst_Viewer::unwritableScreenshotPath() {
  QFETCH(QString, relativePath);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = relativePath.isEmpty() ? dir.path() : dir.filePath(relativePath);
  Run run;
  QVERIFY(runViewer({"--screenshot", path}, &run));
  QCOMPARE(run.exitCode, 1);
  QVERIFY2(run.err.contains(path), qPrintable(run.err));
  QVERIFY2(!run.out.contains("written"), qPrintable(run.out));
}

void tst_Viewer::badCommandLine_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("named");
  QTest::newRow("unknown option") << QStringList{"--frobnicate"} << "frobnicate";
  QTest::newRow("size not WxH") << QStringList{"--size", "big"} << "big";
  QTest::newRow("size too small") << QStringList{"--size", "10x10"} << "10x10";
  QTest::newRow("stray argument") << QStringList{"extra"} << "extra";
}

void tst_Viewer::badCommandLine() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, named);
  Run run;
  QVERIFY(runViewer(arguments, &run));
  QCOMPARE(run.exitCode, 2);
  QVERIFY2(run.err.contains(named), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(tst_Viewer)
#include "tst_viewer.moc"
