#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

#include "ProgramRun.h"
#include "ScratchTargets.h"
#include "TestSupport.h"
#include "ViewerFixtures.h"

namespace {

using Run = omx::test::ProgramRun;
using omx::test::offscreenEnvironment;

// Runs the viewer, off-screen unless told otherwise; false when it did not
// start or end normally.
bool runViewer(const QStringList& arguments, Run* run,
               const QProcessEnvironment& environment = offscreenEnvironment()) {
  return omx::test::runProgram(ORMEL_VIEWER_PATH, arguments, run, 60000, environment);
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

// How many pixels of the picture are near one of the colours.
int pixelsNear(const QImage& picture, const QVector<QRgb>& colours) {
  int matching = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      for (QRgb colour : colours)
        if (near(picture.pixel(x, y), colour)) {
          ++matching;
          break;
        }
  return matching;
}

using omx::test::fixture;

// The animation fixture's sprite sheet: 64 frames of 8 x 8 pixels, left to
// right, frame i a solid colour whose red is 4 i, green 255 - 4 i, blue 128.
constexpr int SheetFrames = 64;

QRgb frameColour(int frame) {
  return qRgb(4 * frame, 255 - 4 * frame, 128);
}

// The sheet frame a pixel shows; -1 for a pixel of no frame.
int frameOf(QRgb pixel) {
  if (qAbs(qRed(pixel) + qGreen(pixel) - 255) > 3 || qAbs(qBlue(pixel) - 128) > 3)
    return -1;
  const int frame = (qRed(pixel) + 2) / 4;
  return frame < SheetFrames ? frame : -1;
}

// Three nodes in a row, left to right with the metric "speed" at 0, 5 and
// 10, all showing the sheet; plain edges between them.
bool writeAnimationFixture(const QDir& dir, QString* graphFile) {
  QImage sheet(8 * SheetFrames, 8, QImage::Format_RGB32);
  for (int frame = 0; frame < SheetFrames; ++frame)
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        sheet.setPixel(8 * frame + x, y, frameColour(frame));
  if (!dir.mkpath("sheets") || !sheet.save(dir.filePath("sheets/frames64.png"), "PNG"))
    return false;
  *graphFile = dir.filePath("three.graphml");
  QFile file(*graphFile);
  if (!file.open(QIODevice::WriteOnly))
    return false;
  // Single-quoted attributes keep the text free of escapes.
  file.write(
      "<?xml version='1.0' encoding='UTF-8'?>\n"
      "<graphml xmlns='http://graphml.graphdrawing.org/xmlns'>\n"
      "  <key id='x' for='node' attr.name='x' attr.type='double'/>\n"
      "  <key id='y' for='node' attr.name='y' attr.type='double'><default>0</default></key>\n"
      "  <key id='size' for='node' attr.name='size' attr.type='double'><default>3</default></key>\n"
      "  <key id='speed' for='node' attr.name='speed' attr.type='double'/>\n"
      "  <key id='sheet' for='node' attr.name='viewTexture' attr.type='string'>\n"
      "    <default>sheets/frames64.png</default>\n"
      "  </key>\n"
      "  <graph edgedefault='directed'>\n"
      "    <node id='slow'><data key='x'>0</data><data key='speed'>0</data></node>\n"
      "    <node id='mid'><data key='x'>5</data><data key='speed'>5</data></node>\n"
      "    <node id='fast'><data key='x'>10</data><data key='speed'>10</data></node>\n"
      "    <edge source='slow' target='mid'/>\n"
      "    <edge source='mid' target='fast'/>\n"
      "  </graph>\n"
      "</graphml>\n");
  return file.error() == QFile::NoError;
}

// Four untextured nodes in a row across the middle of the view, of the
// categories a, b, a and c; the lower left corner stays empty.
bool writeCategoryFixture(const QDir& dir, QString* graphFile) {
  *graphFile = dir.filePath("kinds.graphml");
  QFile file(*graphFile);
  if (!file.open(QIODevice::WriteOnly))
    return false;
  file.write(
      "<?xml version='1.0' encoding='UTF-8'?>\n"
      "<graphml xmlns='http://graphml.graphdrawing.org/xmlns'>\n"
      "  <key id='x' for='node' attr.name='x' attr.type='double'/>\n"
      "  <key id='y' for='node' attr.name='y' attr.type='double'><default>0</default></key>\n"
      "  <key id='size' for='node' attr.name='size' attr.type='double'><default>2</default></key>\n"
      "  <key id='kind' for='node' attr.name='kind' attr.type='string'/>\n"
      "  <graph edgedefault='undirected'>\n"
      "    <node id='n0'><data key='x'>0</data><data key='kind'>a</data></node>\n"
      "    <node id='n1'><data key='x'>10</data><data key='kind'>b</data></node>\n"
      "    <node id='n2'><data key='x'>20</data><data key='kind'>a</data></node>\n"
      "    <node id='n3'><data key='x'>30</data><data key='kind'>c</data></node>\n"
      "    <edge source='n0' target='n1'/>\n"
      "  </graph>\n"
      "</graphml>\n");
  return file.error() == QFile::NoError;
}

// Pixels of exactly that colour in the lower left corner of the picture,
// where the legend goes.
int cornerPixels(const QImage& picture, QRgb colour) {
  int count = 0;
  for (int y = picture.height() - 130; y < picture.height(); ++y)
    for (int x = 0; x < 200; ++x)
      count += (picture.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
  return count;
}

// The frames that the nodes show along the middle row of a recorded view,
// left to right: the middle pixel of each run of sheet pixels.
QVector<int> nodeFrames(const QImage& image) {
  QVector<int> frames;
  const int y = image.height() / 2;
  int runStart = -1;
  for (int x = 0; x <= image.width(); ++x) {
    const bool inside = x < image.width() && frameOf(image.pixel(x, y)) >= 0;
    if (inside && runStart < 0)
      runStart = x;
    if (!inside && runStart >= 0) {
      frames.append(frameOf(image.pixel((runStart + x - 1) / 2, y)));
      runStart = -1;
    }
  }
  return frames;
}

} // namespace

class tst_Viewer : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void withoutADisplay_data();
  void withoutADisplay();
  void screenshotShowsTexturedSample();
  void unwritableScreenshotPath_data();
  void unwritableScreenshotPath();
  void badCommandLine_data();
  void badCommandLine();
  void recordsTheMetricAnimation();
  void badGraphFile_data();
  void badGraphFile();
  void graphFileNotes_data();
  void graphFileNotes();
  void pluginFolderProblemsLeaveTheRestLoaded();
  void extraPluginFolderLoadsBesideTheDefault();
  void recordingNeedsTheAnimatorAndAFolder_data();
  void recordingNeedsTheAnimatorAndAFolder();
  void textureOptions_data();
  void textureOptions();
  void textureOptionsReplaceTheSamplesSheets();
  void savesTheGraphAndExits();
  void colourByDrawsTheLegend_data();
  void colourByDrawsTheLegend();
  void writesOnlyOverRegularFiles_data();
  void writesOnlyOverRegularFiles();
  void aGraphWithoutTexturesMovesOnPlay_data();
  void aGraphWithoutTexturesMovesOnPlay();
  void metricOfAnotherType();
};

void tst_Viewer::initTestCase() {
  omx::test::failOnUnexpectedMessages();
  QVERIFY2(QFileInfo(ORMEL_VIEWER_PATH).isExecutable(), ORMEL_VIEWER_PATH);
}

void tst_Viewer::withoutADisplay_data() {
  QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM; empty: unset
  QTest::addColumn<QStringList>("arguments"); // %1 stands for a scratch folder
  QTest::addColumn<int>("exitCode");
  QTest::addColumn<QString>("out");
  QTest::addColumn<QString>("err"); // empty: nothing on standard error

  // A window system that cannot start without a display: a program that
  // opened one would abort.
  QTest::newRow("help, no window system")
      << "xcb" << QStringList{"--help"} << 0 << "--plugins-also <dir>" << "";
  QTest::newRow("version, no window system")
      << "xcb" << QStringList{"--version"} << 0 << "ormel-viewer 5.2.0\n" << "";
  QTest::newRow("bad option, no window system")
      << "xcb" << QStringList{"--frobnicate"} << 2 << "" << "Unknown option 'frobnicate'";
  QTest::newRow("empty extra plug-in folder")
      << "xcb" << QStringList{"--plugins-also", ""} << 2 << ""
      << "--plugins-also folder name is empty";
  QTest::newRow("help") << "" << QStringList{"-h"} << 0 << "Usage: " << "";
  QTest::newRow("screenshot")
      << "" << QStringList{"--size", "320x240", "--screenshot", "%1/shot.png"} << 0
      << "Screenshot written to %1/shot.png" << "";
  QTest::newRow("record")
      << "" << QStringList{"--size", "320x240", "--record", "%1/frames", "--frames", "2"} << 0
      << "Wrote 2 frames to %1/frames (frame-0000.png to frame-0001.png)" << "";
}

// What the README gives to run works where there is no display: what needs
// no window opens none, what draws draws off-screen.
void tst_Viewer::withoutADisplay() {
  QFETCH(QString, platform);
  QFETCH(QStringList, arguments);
  QFETCH(int, exitCode);
  QFETCH(QString, out);
  QFETCH(QString, err);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  for (QString& argument : arguments)
    argument.replace("%1", dir.path());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    environment.remove(name);
  if (!platform.isEmpty())
    environment.insert("QT_QPA_PLATFORM", platform);

  Run run;
  QVERIFY(runViewer(arguments, &run, environment));
  QVERIFY2(run.exitCode == exitCode,
           qPrintable(QString("exit %1\n%2").arg(run.exitCode).arg(run.err)));
  QVERIFY2(run.out.contains(QString(out).replace("%1", dir.path())), qPrintable(run.out));
  if (err.isEmpty())
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
  else
    QVERIFY2(run.err.contains(err), qPrintable(run.err));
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
    const int matching = pixelsNear(shot, colours);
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
  QTest::newRow("two graph files") << QStringList{"a.graphml", "b.graphml"} << "b.graphml";
  QTest::newRow("after without screenshot") << QStringList{"--after", "10"} << "--after";
  QTest::newRow("frames without record") << QStringList{"--frames", "3"} << "--frames";
  QTest::newRow("no frames") << QStringList{"--record", "out", "--frames", "0"} << "'0'";
  QTest::newRow("colour-by empty") << QStringList{"--colour-by", ""}
                                   << "The property of --colour-by is empty.";
  QTest::newRow("colour-by no such property")
      << QStringList{"--colour-by", "club", QDir(ORMEL_VIEWER_FIXTURES).filePath("networkx-blockmodel.graphml")}
      << "--colour-by: Cannot colour the nodes by 'club': the graph has no such property; usable ones: "
         "community, core\n";
  QTest::newRow("colour-edges-by a node property")
      << QStringList{"--colour-edges-by", "group", QDir(ORMEL_VIEWER_FIXTURES).filePath("networkx.graphml")}
      << "--colour-edges-by: Cannot colour the edges by 'group': the file declares it for nodes only; "
         "usable ones: weight\n";
  QTest::newRow("colour-edges-by empty") << QStringList{"--colour-edges-by", ""}
                                         << "The property of --colour-edges-by is empty.";
  QTest::newRow("colour-by drawing property")
      << QStringList{"--colour-by", "viewLayout"} << "'viewLayout': it is one of the drawing properties";
  QTest::newRow("record and screenshot")
      << QStringList{"--record", "out", "--screenshot", "x.png"} << "--record and --screenshot";
  QTest::newRow("nodes without a table") << QStringList{"--nodes", "n.csv"} << "--nodes goes with an edge table";
  QTest::newRow("undirected without a table") << QStringList{"--undirected"} << "--undirected goes with";
}

void tst_Viewer::badCommandLine() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, named);
  Run run;
  QVERIFY(runViewer(arguments, &run));
  QCOMPARE(run.exitCode, 2);
  QVERIFY2(run.err.contains(named), qPrintable(run.err));
}

// The whole way: the viewer loads the animator from the build tree's plug-in
// folder, opens a GraphML file with textures and a metric, activates the
// animator, switches it to metric mode, presses play and lets the real
// timeline run while it records.
void tst_Viewer::recordsTheMetricAnimation() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QString graphFile;
  QVERIFY(writeAnimationFixture(QDir(dir.path()), &graphFile));
  constexpr int frames = 30; // at 25 frames a second, 1.2 s of animation
  const QString out = dir.filePath("frames");
  Run run;
  QVERIFY(runViewer({"--size", "640x400", "--metric", "speed", "--record", out, "--frames",
                     QString::number(frames), graphFile},
                    &run));
  QVERIFY2(run.exitCode == 0, qPrintable(run.err));
  QVERIFY2(run.out.contains("Loaded 1 plug-in library"), qPrintable(run.out));
  QVERIFY2(run.out.contains(out) && run.out.contains("frame-0029.png"), qPrintable(run.out));
  QVERIFY(!QFile::exists(QDir(out).filePath("frame-0030.png")));

  // Each redraw is one step: the fastest node (factor 1) advances one frame
  // per recorded frame, the middle one (0.55) and the slowest (0.1) less.
  QVector<int> last;
  QImage first;
  QImage final;
  for (int i = 0; i < frames; ++i) {
    const QString path = QDir(out).filePath(QString("frame-%1.png").arg(i, 4, 10, QChar('0')));
    const QImage image = QImage(path, "PNG").convertToFormat(QImage::Format_RGB32);
    QVERIFY2(!image.isNull(), qPrintable(path));
    const QVector<int> shown = nodeFrames(image);
    QVERIFY2(shown.size() == 3, qPrintable(QString("%1: %2 nodes found").arg(path).arg(shown.size())));
    QCOMPARE(shown[2], i + 1);
    QVERIFY2(shown[0] <= shown[1] && shown[1] <= shown[2], qPrintable(path));
    if (i == 0)
      first = image;
    final = image;
    last = shown;
  }
  QVERIFY2(first != final, "the recorded frames do not differ");
  QVERIFY2(qAbs(last[1] - 16) <= 1, qPrintable(QString("middle node at frame %1").arg(last[1])));
  QVERIFY2(qAbs(last[0] - 3) <= 1, qPrintable(QString("slow node at frame %1").arg(last[0])));

  const QRegularExpressionMatch rate =
      QRegularExpression("Redraw rate read-out: (\\d+) fps").match(run.out);
  QVERIFY2(rate.hasMatch(), qPrintable(run.out));
}

void tst_Viewer::badGraphFile_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("says");
  QTest::newRow("not XML") << "not-xml.graphml" << ":1: not an XML file";
  QTest::newRow("empty") << "empty.graphml" << ":1: the file is empty";
  QTest::newRow("malformed") << "malformed.graphml" << ":5: malformed XML";
  QTest::newRow("truncated") << "truncated.graphml" << ":6: the file ends before";
  QTest::newRow("not GraphML") << "not-graphml.graphml" << ":2: not a GraphML file";
  QTest::newRow("edge to an unknown node") << "unknown-node.graphml" << ":7: edge 'b' -> 'ghost'";
  QTest::newRow("duplicate node id") << "duplicate-id.graphml" << ":6: node id 'a' is used twice";
  QTest::newRow("text in a double key") << "numeric-text.graphml" << ":6: key 'weight' (double) holds 'heavy'";
  QTest::newRow("missing texture") << "missing-texture.graphml" << ":6: texture 'textures/no-such-sheet.png' does not exist";
  QTest::newRow("texture not an image") << "texture-not-image.graphml" << ":7: texture 'textures/not-an-image.png' is not a readable image";
  QTest::newRow("no such file") << "no-such-file.graphml" << ": cannot open the file";
  QTest::newRow("a table's quote never closed")
      << "tables/unclosed-quote.csv" << ":2: a quoted field is not closed";
  QTest::newRow("a table's edge without a target") << "tables/missing-target.csv" << ":3: the edge has no target";
  QTest::newRow("broken node-link JSON") << "json/broken-syntax.json" << ":3: not valid node-link JSON";
  QTest::newRow("a link without a target") << "json/link-without-target.json"
                                           << ": node-link JSON: links[1] has no \"target\"";
}

// On the command line a bad file ends the viewer with its message.
void tst_Viewer::badGraphFile() {
  QFETCH(QString, file);
  QFETCH(QString, says);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  Run run;
  QVERIFY(runViewer({"--screenshot", dir.filePath("shot.png"), fixture(file)}, &run));
  QCOMPARE(run.exitCode, 1);
  QVERIFY2(run.err.contains(fixture(file) + says), qPrintable(run.err));
  QVERIFY(!QFile::exists(dir.filePath("shot.png")));
}

void tst_Viewer::graphFileNotes_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("says");
  QTest::newRow("enormous declared count")
      << "huge-count.graphml" << ":3: parse.nodes declares 1000000000000 nodes, the graph holds 2";
  QTest::newRow("texture sides not multiples")
      << "odd-texture.graphml" << ":5: texture 'textures/odd.png' is 6x4 pixels";
}

// What the reader gets past is said, and the graph is shown.
void tst_Viewer::graphFileNotes() {
  QFETCH(QString, file);
  QFETCH(QString, says);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  Run run;
  QVERIFY(runViewer({"--screenshot", dir.filePath("shot.png"), fixture(file)}, &run));
  QVERIFY2(run.exitCode == 0, qPrintable(run.err));
  QVERIFY2(run.err.contains(fixture(file) + says), qPrintable(run.err));
  QVERIFY(QFile::exists(dir.filePath("shot.png")));
}

namespace {

bool writeFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// What a build folder holds beside its libraries; none of it is tried.
bool writeBuildLeftovers(const QDir& dir) {
  QFile program(dir.filePath("check-plugin"));
  return writeFile(dir.filePath("CMakeCache.txt"), "CMAKE_GENERATOR:INTERNAL=Ninja\n") &&
         writeFile(dir.filePath("Makefile"), "all:\n") &&
         writeFile(dir.filePath("a-notes.txt"), "Not a library.\n") &&
         writeFile(program.fileName(), "#!/bin/sh\n") &&
         program.setPermissions(program.permissions() | QFile::ExeOwner);
}

} // namespace

// A file named as a library that is not one, a library that registers
// nothing, and the animator found a second time (a copy, and a link) are each
// reported by name; files that are no libraries by name are passed over
// without a word; the animator loaded first still animates.
void tst_Viewer::pluginFolderProblemsLeaveTheRestLoaded() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QDir plugins(dir.filePath("plugins"));
  QVERIFY(plugins.mkpath("."));
  QVERIFY(writeBuildLeftovers(plugins));
  QVERIFY(writeFile(plugins.filePath("a-text.so"), "Not a library either.\n"));
  QVERIFY(QFile::copy(EMPTY_LIBRARY_FILE, plugins.filePath("b-registers-nothing.so")));
  QVERIFY(QFile::copy(ANIMATOR_PLUGIN_FILE, plugins.filePath("c-animator.so")));
  QVERIFY(QFile::copy(ANIMATOR_PLUGIN_FILE, plugins.filePath("d-animator-copy.so")));
  QVERIFY(QFile::link("c-animator.so", plugins.filePath("e-animator-link.so")));

  Run run;
  QVERIFY(runViewer({"--plugins", plugins.path(), "--size", "320x240", "--record",
                     dir.filePath("frames"), "--frames", "3"},
                    &run));
  QVERIFY2(run.exitCode == 0, qPrintable(run.err));
  QVERIFY2(run.out.contains("Loaded 1 plug-in library from " + plugins.path()), qPrintable(run.out));
  const QStringList expected = {
      "a-text.so: not a loadable library",
      "b-registers-nothing.so: registers no plug-in",
      "d-animator-copy.so: registers no plug-in (plug-in \"NodesAndEdgesAnimatorInteractor\" is "
      "already registered",
      "e-animator-link.so: already loaded",
  };
  for (const QString& message : expected)
    QVERIFY2(run.err.contains(plugins.filePath(message)), qPrintable(message + "\n" + run.err));
  QCOMPARE(run.err.count('\n'), expected.size());
  for (const char* passedOver : {"CMakeCache.txt", "Makefile", "a-notes.txt", "check-plugin"})
    QVERIFY2(!run.err.contains(passedOver), qPrintable(run.err));
  QVERIFY(QFile::exists(QDir(dir.filePath("frames")).filePath("frame-0002.png")));
}

// --plugins-also keeps the default folder: the animator comes from the build
// tree, the extra folder's library loads after it, the rest of that folder is
// passed over.
void tst_Viewer::extraPluginFolderLoadsBesideTheDefault() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QDir extra(dir.filePath("build-example"));
  QVERIFY(extra.mkpath("."));
  QVERIFY(writeBuildLeftovers(extra));
  QVERIFY(QFile::copy(GOOD_LIBRARY_FILE, extra.filePath("libgood.so")));

  Run run;
  QVERIFY(runViewer({"--plugins-also", extra.path(), "--size", "320x240", "--record",
                     dir.filePath("frames"), "--frames", "2"},
                    &run));
  QVERIFY2(run.exitCode == 0, qPrintable(run.err));
  QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
  const QString defaultFolder = QDir::cleanPath(QFileInfo(ANIMATOR_PLUGIN_FILE).absolutePath());
  QCOMPARE(run.out.section('\n', 0, 1),
           QString("Loaded 1 plug-in library from %1\nLoaded 1 plug-in library from %2")
               .arg(defaultFolder, extra.path()));
  QVERIFY(QFile::exists(QDir(dir.filePath("frames")).filePath("frame-0001.png")));
}

void tst_Viewer::recordingNeedsTheAnimatorAndAFolder_data() {
  QTest::addColumn<QString>("plugins"); // relative to a scratch folder; empty: the build tree's
  QTest::addColumn<QString>("frames");  // likewise
  QTest::addColumn<QStringList>("says");
  QTest::newRow("no plug-in folder")
      << "none" << "frames"
      << QStringList{"none: not a readable directory",
                     "--record: the animator plug-in (NodesAndEdgesAnimatorInteractor) is not loaded"};
  QTest::newRow("frames folder below a file")
      << "" << "file/frames" << QStringList{"Cannot make the folder '%1'"};
}

void tst_Viewer::recordingNeedsTheAnimatorAndAFolder() {
  QFETCH(QString, plugins);
  QFETCH(QString, frames);
  QFETCH(QStringList, says);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QFile file(dir.filePath("file"));
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.close();
  QStringList arguments = {"--size", "320x240", "--record", dir.filePath(frames), "--frames", "2"};
  if (!plugins.isEmpty())
    arguments << "--plugins" << dir.filePath(plugins);
  Run run;
  QVERIFY(runViewer(arguments, &run));
  QCOMPARE(run.exitCode, 1);
  for (const QString& message : says) {
    const QString text = message.contains("%1") ? message.arg(dir.filePath(frames)) : message;
    QVERIFY2(run.err.contains(text), qPrintable(text + "\n" + run.err));
  }
}

void tst_Viewer::textureOptions_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<int>("exitCode");
  QTest::addColumn<QStringList>("says"); // on standard error
  QTest::newRow("named sheets")
      << QStringList{"--node-texture", "node_spinner_red_v12", "--edge-texture", "edge_arrows_blue_v8"} << 0
      << QStringList{};
  QTest::newRow("file name of a sheet") << QStringList{"--edge-texture", "edge_dashes_v4.png"} << 0
                                        << QStringList{};
  QTest::newRow("image file") << QStringList{"--node-texture", fixture("textures/sheet4.png")} << 0
                              << QStringList{};
  QTest::newRow("unknown name")
      << QStringList{"--node-texture", "node_whirl"} << 1
      << QStringList{"ormel-viewer: --node-texture: 'node_whirl' is no file, nor a texture of ",
                     "share/ormel/textures; known names: edge_arrows_blue_v8, ", ", node_wheel_h8\n"};
  QTest::newRow("file that is no image")
      << QStringList{"--edge-texture", fixture("textures/not-an-image.png")} << 1
      << QStringList{"--edge-texture: '" + fixture("textures/not-an-image.png") + "' is not a readable image"};
  QTest::newRow("file beyond the size limit")
      << QStringList{"--node-texture", fixture("textures/too-large.png")} << 1
      << QStringList{"--node-texture: '" + fixture("textures/too-large.png") +
                     "' is 100000 x 100000 pixels, more than the 16384 x 16384 a texture may have"};
  QTest::newRow("empty") << QStringList{"--node-texture", ""} << 2
                         << QStringList{"The texture of --node-texture is empty."};
  QTest::newRow("no value") << QStringList{"--edge-texture"} << 2
                            << QStringList{"Missing value after '--edge-texture'."};
  // The textures go on the graph of the file too, before it shows.
  QTest::newRow("unknown name with a graph file")
      << QStringList{"--edge-texture", "dashes", fixture("valid.graphml")} << 1
      << QStringList{"--edge-texture: 'dashes' is no file"};
}

void tst_Viewer::textureOptions() {
  QFETCH(QStringList, arguments);
  QFETCH(int, exitCode);
  QFETCH(QStringList, says);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString shot = dir.filePath("shot.png");
  Run run;
  QVERIFY(runViewer(QStringList{"--size", "320x240", "--screenshot", shot} + arguments, &run));
  QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
  for (const QString& message : says)
    QVERIFY2(run.err.contains(message), qPrintable(message + "\n" + run.err));
  QCOMPARE(QFile::exists(shot), exitCode == 0);
}

// Every node and edge of the sample shows the sheets given instead of its own.
void tst_Viewer::textureOptionsReplaceTheSamplesSheets() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath("shot.png");
  Run run;
  QVERIFY(runViewer({"--size", "640x480", "--node-texture", "node_pulse_green_h10", "--edge-texture",
                     "edge_dashes_purple_h8", "--screenshot", path},
                    &run));
  QVERIFY2(run.exitCode == 0, qPrintable(run.err));
  const QImage shot = QImage(path, "PNG").convertToFormat(QImage::Format_RGB32);
  QVERIFY(!shot.isNull());
  const QDir general(ORMEL_GENERAL_TEXTURES_DIR);
  const QDir sample(ORMEL_SAMPLE_TEXTURES_DIR);
  const struct {
    QString file;
    bool shown;
  } sheets[] = {
      {general.filePath("node_pulse_green_h10.png"), true},
      {general.filePath("edge_dashes_purple_h8.png"), true},
      {sample.filePath("node_star_v16.png"), false},
      {sample.filePath("node_wheel_h8.png"), false},
      {sample.filePath("edge_dashes_v4.png"), false},
  };
  for (const auto& sheet : sheets) {
    const QVector<QRgb> colours =
        signatureColours(QImage(sheet.file).convertToFormat(QImage::Format_ARGB32));
    QVERIFY2(!colours.isEmpty(), qPrintable(sheet.file));
    const int matching = pixelsNear(shot, colours);
    QVERIFY2(sheet.shown ? matching >= 20 : matching == 0,
             qPrintable(QString("%1: %2 pixels of its colours").arg(sheet.file).arg(matching)));
  }
}

// The legend's swatches show in the corner of every picture the command line
// writes, the nodes in their category's colour.
void tst_Viewer::colourByDrawsTheLegend_data() {
  QTest::addColumn<QStringList>("output");
  QTest::addColumn<QString>("picture"); // relative to the temporary folder
  QTest::newRow("screenshot") << QStringList{"--screenshot", "shot.png"} << "shot.png";
  QTest::newRow("record") << QStringList{"--record", "frames", "--frames", "2"} << "frames/frame-0001.png";
  QTest::newRow("export") << QStringList{"--export", "out.png", "--seconds", "0.08"} << "out-0001.png";
}

void tst_Viewer::colourByDrawsTheLegend() {
  QFETCH(QStringList, output);
  QFETCH(QString, picture);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QString graphFile;
  QVERIFY(writeCategoryFixture(QDir(dir.path()), &graphFile));
  output[1] = dir.filePath(output[1]); // the file or folder written
  Run run;
  QVERIFY(runViewer(QStringList{"--size", "640x480", "--colour-by", "kind", graphFile} + output, &run));
  QVERIFY2(run.exitCode == 0, qPrintable(run.err));
  const QImage image = QImage(dir.filePath(picture), "PNG").convertToFormat(QImage::Format_RGB32);
  QVERIFY2(!image.isNull(), qPrintable(dir.filePath(picture)));
  // Okabe and Ito's first three colours, for a, b and c: a swatch of each in
  // the corner, which no node reaches.
  for (const QRgb swatch : {qRgb(0xE6, 0x9F, 0x00), qRgb(0x56, 0xB4, 0xE9), qRgb(0x00, 0x9E, 0x73)}) {
    const int count = cornerPixels(image, swatch);
    QVERIFY2(count >= 64, qPrintable(QString("%1: %2 pixels in the corner").arg(QColor(swatch).name()).arg(count)));
  }
  // The nodes show the colours too: more of the first than its swatch holds.
  int orange = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      orange += (image.pixel(x, y) & 0xffffff) == 0xE69F00;
  QVERIFY2(orange > cornerPixels(image, qRgb(0xE6, 0x9F, 0x00)) + 50,
           qPrintable(QString("%1 orange pixels in all").arg(orange)));
}

void tst_Viewer::savesTheGraphAndExits() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString saved = dir.filePath("gephi-saved.graphml");
  Run run;
  QVERIFY(runViewer({"--save", saved, QDir(ORMEL_VIEWER_FIXTURES).filePath("gephi.graphml")}, &run));
  QVERIFY2(run.exitCode == 0, qPrintable(run.err));
  QCOMPARE(run.out.trimmed(), "Saved to " + saved);
  QFile file(saved);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  // Gephi's r, g, b of the first node, saved as its colour.
  QVERIFY2(text.contains("attr.name=\"viewColor\"") && text.contains(">#EB5148FF</data>"), text.constData());

  // A target that cannot be written: the message, and exit code 1.
  const QString missing = dir.filePath("no/such/folder/graph.graphml");
  QVERIFY(runViewer({"--save", missing}, &run));
  QCOMPARE(run.exitCode, 1);
  QVERIFY2(run.err.contains(QString("Cannot save to '%1'").arg(missing)), qPrintable(run.err));
}

void tst_Viewer::writesOnlyOverRegularFiles_data() {
  QTest::addColumn<QString>("option");
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("expected"); // %1: the node's path
  const QString notRegular = "it is %1, not a regular file; only regular files are replaced";
  QTest::newRow("save onto a fifo") << "--save" << "fifo"
                                    << "Cannot save to '%1': " + notRegular.arg("a FIFO (named pipe)");
  QTest::newRow("save onto a device") << "--save" << "full"
                                      << "Cannot save to '%1': " + notRegular.arg("a character device");
  QTest::newRow("record onto a fifo") << "--record" << "fifo"
                                      << "Cannot write the frame '%1': " + notRegular.arg("a FIFO (named pipe)");
  QTest::newRow("screenshot onto a device")
      << "--screenshot" << "full"
      << "Cannot write the screenshot to '%1': " + notRegular.arg("a character device");
}

// The command line refuses to write over a device or a FIFO, exits with 1,
// and leaves the node as it was.
void tst_Viewer::writesOnlyOverRegularFiles() {
  QFETCH(QString, option);
  QFETCH(QString, kind);
  QFETCH(QString, expected);
  if (kind == "full" && !omx::test::isRoot())
    QSKIP("device nodes are made by root only");
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const bool toFile = option != "--record";
  const QString node = dir.filePath(option == "--save" ? "graph.graphml"
                                    : toFile           ? "shot.png"
                                                       : "frame-0000.png");
  QVERIFY(omx::test::makeNode(kind, node));
  // A reader, so that a writer opening the FIFO would not wait for one.
  const int reader = kind == "fifo" ? ::open(QFile::encodeName(node).constData(), O_RDONLY | O_NONBLOCK) : -1;
  Run run;
  const bool ran = runViewer({option, toFile ? node : dir.path()}, &run);
  if (reader >= 0)
    ::close(reader);
  QVERIFY(ran);
  QCOMPARE(run.exitCode, 1);
  QVERIFY2(run.err.contains(expected.arg(node)), qPrintable(run.err));
  QCOMPARE(omx::test::nodeOf(node), kind == "fifo" ? QString("fifo") : QString("char 1,7"));
  QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
           QStringList{QFileInfo(node).fileName()});
}

void tst_Viewer::aGraphWithoutTexturesMovesOnPlay_data() {
  QTest::addColumn<QStringList>("options"); // %1 stands for the output
  QTest::addColumn<QString>("frame");       // a frame's file, %1 for the output, %2 its number
  QTest::addColumn<int>("frames");
  QTest::addColumn<bool>("moves");
  const QStringList record{"--record", "%1", "--frames", "25"};
  const QStringList exportFrames{"--export", "%1.png", "--seconds", "1", "--fps", "25"};
  QTest::newRow("record") << record << "%1/frame-%2.png" << 25 << true;
  QTest::newRow("record, --no-default-textures")
      << record + QStringList{"--no-default-textures"} << "%1/frame-%2.png" << 25 << false;
  QTest::newRow("export") << exportFrames << "%1-%2.png" << 25 << true;
  QTest::newRow("export, --no-default-textures")
      << exportFrames + QStringList{"--no-default-textures"} << "%1-%2.png" << 25 << false;
}

// A second of the karate club as NetworkX writes it, which gives no
// texture, recorded or exported: the frames differ, unless the defaults
// are turned off.
void tst_Viewer::aGraphWithoutTexturesMovesOnPlay() {
  QFETCH(QStringList, options);
  QFETCH(QString, frame);
  QFETCH(int, frames);
  QFETCH(bool, moves);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  // The settings of this run alone, not the user's (View > Default textures).
  QProcessEnvironment environment = offscreenEnvironment();
  environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
  const QString out = dir.filePath("frames");
  options.replaceInStrings("%1", out);
  Run run;
  QVERIFY(runViewer(options + QStringList{"--size", "480x360",
                                          QDir(ORMEL_VIEWER_FIXTURES).filePath("networkx-karate.graphml")},
                    &run, environment));
  QVERIFY2(run.exitCode == 0, qPrintable(run.err));
  const auto frameFile = [&](int i) { return frame.arg(out).arg(i, 4, 10, QChar('0')); };
  const QImage first(frameFile(0));
  QVERIFY2(!first.isNull(), qPrintable(frameFile(0)));
  int changed = 0;
  for (int i = 1; i < frames; ++i) {
    const QImage image(frameFile(i));
    QVERIFY2(!image.isNull(), qPrintable(frameFile(i)));
    if (image != first)
      ++changed;
  }
  // The pictures are of the view alone, without the status bar's redraw
  // time: without textures nothing in them changes. With them, all but a
  // few (before the first step, or where both sheets are back at frame 0)
  // differ from the first.
  if (moves)
    QVERIFY2(changed >= frames - 5, qPrintable(QString("%1 of %2 frames differ from the first").arg(changed).arg(frames - 1)));
  else
    QCOMPARE(changed, 0);
}

// A text property named as a metric is said to be text, beside the numeric ones.
void tst_Viewer::metricOfAnotherType() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  Run run;
  QVERIFY(runViewer({"--metric", "club", "--screenshot", dir.filePath("unused.png"),
                     QDir(ORMEL_VIEWER_FIXTURES).filePath("networkx-karate.graphml")},
                    &run));
  QCOMPARE(run.exitCode, 1);
  QVERIFY2(run.err.contains("--metric club: 'club' is a text property, not a number; the numeric ones: weight"),
           qPrintable(run.err));
}

QTEST_GUILESS_MAIN(tst_Viewer)
#include "tst_viewer.moc"
