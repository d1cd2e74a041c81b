/*
 * Runs omx::TextureFile on files made fresh in a temporary folder and checks what it refuses, with
 * which words, and what it accepts. The refusal rows carry a function that makes the file and the
 * message expected; one test body makes the file, then calls inspect() and read() on the same
 * object. The limits are tested from both sides: sizes just over them are refused from the
 * declared size, sizes exactly on them pass inspect() and fail only in read(). A small real image
 * shows the successful path.
 */
#include <functional>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <ormel/TextureFile.h>

#include "TestSupport.h"
#include "TextureFixtures.h"

namespace {

using Maker = std::function<bool(const QString& path)>;

// write() gives the count of bytes written or -1, so the comparison catches a failed write as well
// as a failed open.
bool writeText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write("not an image\n") > 0;
}

// The size is captured by value, as the maker runs in refuses(), after the data function has
// returned.
Maker png(const QSize& size) {
  return [size](const QString& path) { return omx::test::writePngDeclaring(path, size); };
}

} // namespace

// QTest columns and QFETCH pass values through QVariant, which needs the type declared, and at
// global scope.
Q_DECLARE_METATYPE(Maker)

class TestTextureFile : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }

  // Every file that is refused says why, naming the texture, and nothing
  // is decoded: neither inspect() nor read() takes the memory or the time
  // the file would want.
  void refuses_data() {
    QTest::addColumn<Maker>("make");
    QTest::addColumn<QString>("error"); // %1 stands for the path
    // Opening a FIFO for reading normally blocks until a writer comes, so a reader that opened it
    // first would hang here, not fail.
    QTest::newRow("named pipe") << Maker([](const QString& path) {
      return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    }) << "texture '%1' is a named pipe (FIFO), not an image file: only regular files are read as textures";
    QTest::newRow("device") << Maker([](const QString& path) {
      // A scratch node of the null device, in the test's own folder.
      return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    }) << "texture '%1' is a device, not an image file: only regular files are read as textures";
    QTest::newRow("folder") << Maker([](const QString& path) { return QDir().mkdir(path); })
                            << "texture '%1' is a folder, not an image file: only regular files are read as "
                               "textures";
    // Makes nothing and reports success, so the path stays free and the open itself fails.
    QTest::newRow("missing") << Maker([](const QString&) { return true; })
                             << "texture '%1' cannot be opened: No such file or directory";
    QTest::newRow("text") << Maker(writeText)
                          << "texture '%1' is not a readable image (Unsupported image format)";
    QTest::newRow("too wide and high")
        << png(QSize(100000, 100000))
        << "texture '%1' is 100000 x 100000 pixels, more than the 16384 x 16384 a texture may have";
    // Only 16385 pixels in all, so the limit on a side alone can refuse it.
    QTest::newRow("a strip one pixel too long")
        << png(QSize(1, 16385)) << "texture '%1' is 1 x 16385 pixels, more than the 16384 x 16384 a texture may have";
    // Both sides are within 16384, so only the total can refuse it: 4096 x 4097 is 16777216 +
    // 4096, one row of pixels over.
    QTest::newRow("a pixel too many")
        << png(QSize(4096, 4097))
        << "texture '%1' is 4096 x 4097 pixels, 16781312 in all, more than the 16777216 pixels (4096 x 4096, "
           "64 MiB decoded) a texture may have";
    // 35 bytes that would decode to 1 GB; the content, not the name, tells the format.
    QTest::newRow("GIF named .png")
        << Maker([](const QString& path) { return omx::test::writeGifDeclaring(path, QSize(16000, 16000)); })
        << "texture '%1' is 16000 x 16000 pixels, 256000000 in all, more than the 16777216 pixels (4096 x 4096, "
           "64 MiB decoded) a texture may have";
  }

  void refuses() {
    QFETCH(Maker, make);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("sheet.png");
    // Making a device node usually takes privileges; where a maker fails, its row is skipped, not
    // failed.
    if (!make(path))
      QSKIP(qPrintable(QString("cannot make the file: %1").arg(qt_error_string(errno))));
    const QString expected = error.arg(path);

    omx::TextureFile file(path);
    QVERIFY(!file.inspect());
    QCOMPARE(file.error(), expected);
    // After a refused inspect(), read() must refuse too and leave the message as it was, neither
    // replaced nor added to.
    QVERIFY(file.read().isNull());
    QCOMPARE(file.error(), expected);
    // Without the name, for messages that name the file their own way.
    QCOMPARE(file.problem(), expected.mid(QString("texture '%1' ").arg(path).size()));
  }

  void namesTheTextureAsGiven() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("pipe.png")).constData(), 0600) == 0);
    // The first argument is the path opened, the second the name used in messages. read() is
    // called without inspect() here, so it has to make the check itself.
    omx::TextureFile file(dir.filePath("pipe.png"), "textures/pipe.png");
    QVERIFY(file.read().isNull());
    QVERIFY2(file.error().startsWith("texture 'textures/pipe.png' is a named pipe"), qPrintable(file.error()));
  }

  // The largest sizes allowed pass the check before decoding; a file whose
  // header is right but whose pixels are missing fails only when decoded.
  void checksTheDeclaredSizeBeforeDecoding_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("longest strip") << QSize(16384, 1);
    QTest::newRow("most pixels") << QSize(4096, 4096);
    // On both limits at once: a side of 16384, and 16384 x 1024 = 16777216 pixels.
    QTest::newRow("most pixels, not square") << QSize(16384, 1024);
  }

  void checksTheDeclaredSizeBeforeDecoding() {
    QFETCH(QSize, size);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("header-only.png");
    QVERIFY(omx::test::writePngDeclaring(path, size));
    omx::TextureFile file(path);
    QVERIFY2(file.inspect(), qPrintable(file.error()));
    QCOMPARE(file.size(), size);
    QVERIFY(file.read().isNull());
    // Only the start is compared, as the reason in the brackets is left open.
    QVERIFY2(file.error().startsWith(QString("texture '%1' is not a readable image (").arg(path)),
             qPrintable(file.error()));
  }

  void readsAnImage() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QImage sheet(64, 16, QImage::Format_RGB32);
    sheet.fill(Qt::red);
    const QString path = dir.filePath("sheet.png");
    QVERIFY(sheet.save(path));
    omx::TextureFile file(path);
    const QImage image = file.read();
    QCOMPARE(image.size(), QSize(64, 16));
    // The last pixel of the last row shows that the image was decoded to its end; PNG is lossless,
    // so the colour must match exactly.
    QCOMPARE(image.pixelColor(63, 15), QColor(Qt::red));
    QCOMPARE(file.error(), QString());
    QCOMPARE(file.size(), QSize(64, 16));
  }
};

QTEST_MAIN(TestTextureFile)
#include "tst_texturefile.moc"
