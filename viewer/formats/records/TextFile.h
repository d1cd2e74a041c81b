#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QIODevice;

namespace omx::viewer {

// The whole text of a graph file in a text format, plain or gzip-compressed
// (recognised by content), checked as GraphMLSource checks it: no NUL bytes,
// valid UTF-8. A file larger than half the machine's memory is refused with
// its size, before anything is read.
class TextFile {
public:
  // Inflating stops past the larger of these: a floor, and a ratio to the
  // compressed size.
  static constexpr qint64 InflateFloor = qint64(256) << 20;
  static constexpr int InflateRatio = 100;

  // The text of the device (borrowed) into *bytes; false with
  // "FILE:LINE: what is wrong" or "FILE: ..." in *error. format names the
  // format in messages.
  static bool read(QIODevice* device, const QString& path, const QString& format, QByteArray* bytes,
                   bool* compressed, QString* error);
  // The same for the file at path.
  static bool read(const QString& path, const QString& format, QByteArray* bytes, bool* compressed,
                   QString* error);
};

} // namespace omx::viewer
