// Which format a graph file is: by its content first, by its name second,
// and what a file that no format takes is told.

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

#include "FileHead.h"
#include "GraphFiles.h"

using omx::viewer::FileHead;
using omx::viewer::GraphFileContent;
using omx::viewer::GraphFiles;

namespace {

// An XML declaration and a comment come before the root element, so detection by content has to
// read past both before it meets graphml. The plain and the compressed rows of detect_data() share
// these bytes.
const QByteArray TinyGraphML =
    "<?xml version=\"1.0\"?>\n<!-- written by hand -->\n"
    "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\"><graph edgedefault=\"directed\">"
    "<node id=\"a\"/><node id=\"b\"/><edge source=\"a\" target=\"b\"/></graph></graphml>\n";

// Compresses in one call: the output buffer has the size that deflateBound() gives as the upper
// limit, so a single deflate() with Z_FINISH has room for the whole stream. Adding 16 to the
// window bits asks zlib for a gzip wrapper instead of its own.
QByteArray gzipped(const QByteArray& data) {
  z_stream stream{};
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound() depends on the settings given to deflateInit2(), so it has to come after it.
  QByteArray out(static_cast<int>(deflateBound(&stream, static_cast<uLong>(data.size()))), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  // The buffer was made for the worst case; total_out is what was really written, and without the
  // cut zero bytes would trail the stream.
  out.truncate(static_cast<int>(stream.total_out));
  deflateEnd(&stream);
  return out;
}

} // namespace

class tst_GraphFiles : public QObject {
  Q_OBJECT

private slots:
  void detect_data();
  void detect();
  void missingFileSaysWhy();
  void xmlRootName_data();
  void xmlRootName();
  void openDialogListsEveryFormat();
};

void tst_GraphFiles::detect_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<QString>("format"); // empty: refused
  QTest::addColumn<QString>("message"); // part of the refusal

  QTest::newRow("GraphML by content, any name") << "graph.txt" << TinyGraphML << "GraphML" << "";
  QTest::newRow("compressed GraphML by content") << "graph.bin" << gzipped(TinyGraphML) << "GraphML" << "";
  // The content matches no format, so the extension decides. Detection then still answers GraphML
  // and leaves it to the reader to say what is wrong inside.
  QTest::newRow("broken GraphML by name") << "graph.graphml" << QByteArray("not xml at all") << "GraphML"
                                          << "";
  // The length counts the 8 bytes of the PNG signature and the 4 dots after it: 8 + 4 = 12.
  QTest::newRow("a picture") << "graph.dat" << QByteArray("\x89PNG\r\n\x1a\n....", 12) << ""
                             << "it looks like a PNG image";
  QTest::newRow("a web page") << "page.htm" << QByteArray("<!DOCTYPE html>\n<html><body/></html>") << ""
                              << "it looks like a web page";
  // Being compressed is not enough to count as a graph: what comes out is the plain word hello,
  // and the refusal describes that.
  QTest::newRow("compressed text") << "notes.gzip" << gzipped("hello") << ""
                                   << "it looks like compressed text";
  QTest::newRow("empty") << "nothing.dat" << QByteArray() << "" << "it looks like an empty file";
}

// Writes the row's bytes under the row's name into a fresh folder, so that name and content can
// disagree, then checks either the refusal or the format found.
void tst_GraphFiles::detect() {
  QFETCH(QString, name);
  QFETCH(QByteArray, content);
  QFETCH(QString, format);
  QFETCH(QString, message);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath(name);
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(content), content.size());
  // Closing flushes the buffered bytes; detect() opens the path anew and could otherwise see a
  // file still empty.
  file.close();

  QString error;
  const omx::viewer::GraphFileFormat* found = GraphFiles::detect(path, &error);
  if (format.isEmpty()) {
    QVERIFY(!found);
    QVERIFY2(error.startsWith(path + ": not a graph file that the viewer reads"), qPrintable(error));
    QVERIFY2(error.contains(message), qPrintable(error));
    // Every format read is named, so the user knows what to bring.
    for (const omx::viewer::GraphFileFormat* each : GraphFiles::formats())
      QVERIFY2(error.contains(each->name() + " (."), qPrintable(error));
    // read() has to agree with detect(): the same path is refused again and no graph is left in
    // the result.
    GraphFileContent opened;
    QVERIFY(!GraphFiles::read(path, &opened, &error));
    QVERIFY(!opened.graph);
    return;
  }
  QVERIFY2(found, qPrintable(error));
  QCOMPARE(found->name(), format);
}

void tst_GraphFiles::missingFileSaysWhy() {
  QTemporaryDir dir;
  const QString path = dir.filePath("absent.graphml");
  QString error;
  // The name ends in .graphml, yet the extension does not decide here: a file that cannot be
  // opened has no format, and the error gives the system's reason.
  QVERIFY(!GraphFiles::detect(path, &error));
  QCOMPARE(error, path + ": cannot open the file (No such file or directory)");
}

void tst_GraphFiles::xmlRootName_data() {
  QTest::addColumn<QByteArray>("head");
  QTest::addColumn<QString>("root");
  QTest::newRow("plain") << QByteArray("<graphml>") << "graphml";
  // The comment holds an arrow, so a scan that ended it at the first > would take the rest for
  // markup. The byte order mark comes before the declaration and has to be skipped too.
  QTest::newRow("declaration, mark, comment, instruction")
      << QByteArray("\xEF\xBB\xBF<?xml version='1.0'?>\r\n<!-- a -> b -->\n<?style x?>\n<gexf version=\"1.3\">")
      << "gexf";
  // The > that closes ENTITY lies inside the brackets and does not end the document type. The
  // prefix g: is dropped from the root's name.
  QTest::newRow("document type with a subset") << QByteArray("<!DOCTYPE g [ <!ENTITY x \"y\"> ]><g:graphml/>")
                                                << "graphml";
  // A head may stop anywhere in a file. With the root not reached yet, the answer is an empty name
  // and not a guess.
  QTest::newRow("cut inside a comment") << QByteArray("<?xml version='1.0'?><!-- never ends") << "";
  QTest::newRow("not XML") << QByteArray("graph [ node [ id 1 ] ]") << "";
}

void tst_GraphFiles::xmlRootName() {
  QFETCH(QByteArray, head);
  QFETCH(QString, root);
  QCOMPARE(FileHead::xmlRootName(head), root);
}

void tst_GraphFiles::openDialogListsEveryFormat() {
  const QString filter = GraphFiles::openDialogFilter();
  // Qt separates the entries of a file dialog filter with two semicolons.
  const QStringList parts = filter.split(";;");
  QVERIFY2(parts.first().startsWith("All graph files ("), qPrintable(filter));
  QCOMPARE(parts.last(), QString("All files (*)"));
  for (const omx::viewer::GraphFileFormat* format : GraphFiles::formats())
    for (const QString& extension : format->extensions())
      QVERIFY2(parts.first().contains("*." + extension), qPrintable(extension));
  // One entry for each format, plus the first for all graph files and the last for all files:
  // three formats would give five parts.
  QCOMPARE(parts.size(), static_cast<int>(GraphFiles::formats().size()) + 2);
}

QTEST_GUILESS_MAIN(tst_GraphFiles)
#include "tst_graphfiles.moc"
