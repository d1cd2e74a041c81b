#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <zlib.h>

class QIODevice;

namespace omx::viewer {

// The bytes of a GraphML document, chunk by chunk, from a device (borrowed):
// inflated through zlib when they are gzip-compressed or a zlib stream
// (recognised by their first bytes, whatever the file's name), and checked on
// the way for what an XML parser would pass on silently: NUL bytes and, unless
// the document declares another encoding, invalid UTF-8. A compressed file's
// end is checked before its last chunk goes out: a missing or wrong trailer,
// and bytes after the compressed data, are errors. Nothing is held beyond two
// chunks.
class GraphMLSource {
public:
  // Inflating stops with an error past the larger of inflateFloor bytes and
  // inflateRatio times the compressed size (when the device knows its size).
  GraphMLSource(QIODevice* device, qint64 inflateFloor, int inflateRatio);
  ~GraphMLSource();
  GraphMLSource(const GraphMLSource&) = delete;
  GraphMLSource& operator=(const GraphMLSource&) = delete;

  // The next chunk; empty at the end or on an error (then error() is set).
  QByteArray next();
  bool atEnd() const { return atEnd_; }
  bool compressed() const { return compressed_; }
  // Bytes handed out so far (inflated ones for a compressed document).
  qint64 position() const { return position_; }
  // What is wrong and on which line of the document ("LINE: ..."); the line
  // is 0 when the problem is in the compressed stream itself.
  const QString& error() const { return error_; }
  int errorLine() const { return errorLine_; }

private:
  QByteArray readRaw();
  QByteArray inflateMore();
  QByteArray inflateChunk();
  bool check(const QByteArray& chunk);
  void fail(int line, const QString& message);

  QIODevice* device_;
  qint64 inflateFloor_;
  int inflateRatio_;
  bool started_ = false;
  bool atEnd_ = false;
  bool compressed_ = false;
  bool zlibReady_ = false;
  bool inflateStarted_ = false;
  bool streamEnded_ = false;
  bool checkUtf8_ = true;
  bool checkNul_ = true;
  z_stream zlib_{};
  QByteArray pending_; // compressed input not yet inflated
  QByteArray first_;   // the first raw chunk, read to recognise the format
  QByteArray ahead_;   // the inflated chunk after the one handed out last
  qint64 position_ = 0;
  qint64 inflateLimit_ = 0;
  qint64 inflated_ = 0; // bytes inflated so far, the chunk held back included
  int line_ = 1;
  // UTF-8 sequence state across chunks: continuation bytes still expected,
  // and the allowed range of the next one.
  int needed_ = 0;
  unsigned char low_ = 0x80;
  unsigned char high_ = 0xBF;
  QString error_;
  int errorLine_ = 0;
};

} // namespace omx::viewer
