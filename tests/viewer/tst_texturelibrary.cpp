#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <ormel/AnimatedTexture.h>

#include "TestSupport.h"
#include "TextureFixtures.h"
#include "TextureLibrary.h"

using omx::viewer::TextureLibrary;

namespace {

bool writeImage(const QString& path, const QSize& size) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::red);
  return image.save(path);
}

bool writeText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write("not an image\n") > 0;
}

} // namespace

class tst_TextureLibrary : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void findsTheBuildTreeFolder();
  void aProgramElsewhereChoosesTheFolder();
  void everyDefaultSheetIsAStripOfFourToSixteenFrames();
  void locatesBuildTreeThenInstall();
  void resolves_data();
  void resolves();
  void firstFrameSaysWhyThereIsNone();
};

void tst_TextureLibrary::initTestCase() {
  omx::test::failOnUnexpectedMessages();
}

// The tests run from build/bin, as the viewer does: the default folder is the
// build tree's copy, holding every sheet of the sources' two folders.
void tst_TextureLibrary::findsTheBuildTreeFolder() {
  const QString folder = TextureLibrary::defaultFolder();
  QCOMPARE(folder, QDir::cleanPath(ORMEL_BUILD_TEXTURES));
  const TextureLibrary library(folder);
  QStringList sources;
  for (const char* dir : {ORMEL_SAMPLE_TEXTURES, ORMEL_GENERAL_TEXTURES})
    for (const QFileInfo& file : QDir(dir).entryInfoList({"*.png"}, QDir::Files))
      sources << file.completeBaseName();
  sources.sort();
  QCOMPARE(library.names(), sources);
  for (const char* name : {"node_wheel_h8", "edge_dashes_v4", "edge_dashes_blue_h8", "edge_arrows_red_v8",
                           "node_pulse_green_h10", "node_spinner_purple_v12"})
    QVERIFY2(library.names().contains(name), name);
  QCOMPARE(library.path("node_wheel_h8"), QDir(folder).filePath("node_wheel_h8.png"));
  QCOMPARE(library.path("no_such_sheet"), QString());
}

// A program run from elsewhere (the Python module, whose program is the
// interpreter) says where the folder is; an empty folder goes back to looking.
void tst_TextureLibrary::aProgramElsewhereChoosesTheFolder() {
  QTemporaryDir elsewhere;
  QVERIFY(elsewhere.isValid());
  TextureLibrary::setDefaultFolder(elsewhere.path() + "/textures/../textures");
  QCOMPARE(TextureLibrary::defaultFolder(), elsewhere.path() + "/textures");
  TextureLibrary::setDefaultFolder(QString());
  QCOMPARE(TextureLibrary::defaultFolder(), QDir::cleanPath(ORMEL_BUILD_TEXTURES));
}

void tst_TextureLibrary::everyDefaultSheetIsAStripOfFourToSixteenFrames() {
  const TextureLibrary library(TextureLibrary::defaultFolder());
  QVERIFY(library.names().size() >= 20);
  for (const QString& name : library.names()) {
    const QImage sheet(library.path(name));
    QVERIFY2(!sheet.isNull(), qPrintable(name));
    const omx::AnimatedTexture texture(sheet);
    const int side = qMin(sheet.width(), sheet.height());
    QVERIFY2(texture.frameCount() >= 4 && texture.frameCount() <= 16 &&
                 texture.frameCount() * side == qMax(sheet.width(), sheet.height()),
             qPrintable(QString("%1: %2x%3").arg(name).arg(sheet.width()).arg(sheet.height())));
    // The name ends in its orientation and frame count, as _h8 or _v12.
    const QString suffix = QString("_%1%2")
                               .arg(texture.orientation() == Qt::Horizontal ? 'h' : 'v')
                               .arg(texture.frameCount());
    QVERIFY2(name.endsWith(suffix), qPrintable(name + " should end in " + suffix));
    QCOMPARE(TextureLibrary::firstFrame(library.path(name)).size(), QSize(side, side));
  }
}

void tst_TextureLibrary::locatesBuildTreeThenInstall() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QDir root(dir.path());
  QVERIFY(root.mkpath("prefix/bin"));
  const QString program = root.filePath("prefix/bin");
  QCOMPARE(TextureLibrary::locate(program, "../data/ormel/textures"),
           root.filePath("prefix/data/ormel/textures"));
  QVERIFY(root.mkpath("prefix/share/ormel/textures"));
  QCOMPARE(TextureLibrary::locate(program, "../data/ormel/textures"),
           root.filePath("prefix/share/ormel/textures"));
  // A folder that does not exist lists nothing.
  QVERIFY(TextureLibrary(root.filePath("prefix/data/ormel/textures")).names().isEmpty());
}

void tst_TextureLibrary::resolves_data() {
  QTest::addColumn<QString>("text");       // %1 stands for the scratch folder
  QTest::addColumn<QString>("expected");   // likewise; empty when refused
  QTest::addColumn<QString>("says");       // the start of the error
  QTest::newRow("name") << "spin_h4" << "%1/lib/spin_h4.png" << "";
  QTest::newRow("file name of a sheet") << "spin_h4.png" << "%1/lib/spin_h4.png" << "";
  QTest::newRow("two files, one name") << "dup" << "%1/lib/dup.jpg" << "";
  QTest::newRow("absolute file") << "%1/own.png" << "%1/own.png" << "";
  // The current folder's own.png, not the sheet own.png.
  QTest::newRow("relative file") << "own.png" << "%1/own.png" << "";
  QTest::newRow("a sheet named like a file") << "own" << "%1/lib/own.png" << "";
  QTest::newRow("file that is no image")
      << "%1/notes.png" << "" << "'%1/notes.png' is not a readable image";
  QTest::newRow("unknown name")
      << "wheel" << ""
      << "'wheel' is no file, nor a texture of %1/lib; known names: dup, folder_h4, own, piped_h4, spin_h4";
  QTest::newRow("path of a missing file") << "%1/lib/gone.png" << "" << "'%1/lib/gone.png' is no file";
  QTest::newRow("named pipe")
      << "%1/pipe.png" << ""
      << "'%1/pipe.png' is a named pipe (FIFO), not an image file: only regular files are read as textures";
  // Whatever bears a sheet's name is the sheet meant, and why it cannot be
  // one is said, rather than that there is no such sheet.
  QTest::newRow("sheet that is a named pipe")
      << "piped_h4" << "" << "'piped_h4' is a named pipe (FIFO), not an image file";
  QTest::newRow("sheet that is a folder") << "folder_h4" << "" << "'folder_h4' is a folder, not an image file";
  QTest::newRow("a loop of links")
      << "%1/loop.png" << "" << "'%1/loop.png' cannot be opened: Too many levels of symbolic links";
  QTest::newRow("file beyond the size limit")
      << "%1/huge.png" << ""
      << "'%1/huge.png' is 100000 x 100000 pixels, more than the 16384 x 16384 a texture may have";
}

void tst_TextureLibrary::resolves() {
  QFETCH(QString, text);
  QFETCH(QString, expected);
  QFETCH(QString, says);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QDir root(dir.path());
  QVERIFY(root.mkpath("lib"));
  QVERIFY(writeImage(root.filePath("lib/spin_h4.png"), QSize(64, 16)));
  // Two files of one base name: the first by suffix (jpg before png) stands for it.
  QVERIFY(writeImage(root.filePath("lib/dup.jpg"), QSize(16, 16)));
  QVERIFY(writeImage(root.filePath("lib/dup.png"), QSize(16, 16)));
  QVERIFY(writeText(root.filePath("lib/readme.txt")));
  QVERIFY(writeImage(root.filePath("own.png"), QSize(8, 8)));
  QVERIFY(writeText(root.filePath("notes.png")));
  QVERIFY(writeImage(root.filePath("lib/own.png"), QSize(16, 16)));
  QVERIFY(::mkfifo(QFile::encodeName(root.filePath("pipe.png")).constData(), 0600) == 0);
  QVERIFY(omx::test::writePngDeclaring(root.filePath("huge.png"), QSize(100000, 100000)));
  QVERIFY(::mkfifo(QFile::encodeName(root.filePath("lib/piped_h4.png")).constData(), 0600) == 0);
  QVERIFY(root.mkpath("lib/folder_h4.png"));
  QVERIFY(QFile::link("loop.png", root.filePath("loop.png")));
  const TextureLibrary library(root.filePath("lib"));
  QCOMPARE(library.names(), (QStringList{"dup", "folder_h4", "own", "piped_h4", "spin_h4"}));

  const QString former = QDir::currentPath();
  QVERIFY(QDir::setCurrent(root.path()));
  QString error;
  const QString resolved = library.resolve(QString(text).replace("%1", root.path()), &error);
  QVERIFY(QDir::setCurrent(former));
  QCOMPARE(resolved, QString(expected).replace("%1", root.path()));
  if (says.isEmpty())
    QCOMPARE(error, QString());
  else
    QVERIFY2(error.startsWith(QString(says).replace("%1", root.path())), qPrintable(error));
}

// The preview of a sheet reads it as the renderer does: a file beyond the
// limits gives no frame and a message, never an attempt to decode it.
void tst_TextureLibrary::firstFrameSaysWhyThereIsNone() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath("huge.png");
  QVERIFY(omx::test::writePngDeclaring(path, QSize(100000, 100000)));
  QString error;
  QVERIFY(TextureLibrary::firstFrame(path, &error).isNull());
  QCOMPARE(error, QString("'%1' is 100000 x 100000 pixels, more than the 16384 x 16384 a texture may have").arg(path));
  QVERIFY(writeImage(path, QSize(64, 16)));
  QCOMPARE(TextureLibrary::firstFrame(path, &error).size(), QSize(16, 16));
}

QTEST_GUILESS_MAIN(tst_TextureLibrary)
#include "tst_texturelibrary.moc"
