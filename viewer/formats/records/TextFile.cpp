/*
 * Gathers a device's whole content in memory, pulling chunks from a GraphMLSource that inflates
 * and checks them. Size limits are tested before the first chunk and again before each append,
 * since a compressed or sequential input does not reveal its final length. The path overload only
 * opens the file and hands it on. The text and the compressed flag are stored only on success.
 */
#include "TextFile.h"

#include <unistd.h>

#include <algorithm>
#include <limits>

#include <QFile>

#include "GraphMLSource.h"

namespace omx::viewer {
namespace {

qint64 physicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  // Zero means the amount is unknown, which switches off both memory limits in read().
  return pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : 0;
}

QString mebibytes(qint64 bytes) {
  return QString("%1 MiB").arg(static_cast<double>(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

} // namespace

bool TextFile::read(QIODevice* device, const QString& path, const QString& format, QByteArray* bytes,
                    bool* compressed, QString* error) {
  // The reader holds the text and its records of every element: more than
  // half the memory would not fit beside them.
  const qint64 memory = physicalMemory();
  // A sequential device has no size to ask for, so only the checks in the loop bound it.
  if (!device->isSequential() && memory > 0 && device->size() > memory / 2) {
    *error = QString("%1: the %2 file is %3, too big to read in this machine's memory (%4)")
                 .arg(path, format, mebibytes(device->size()), mebibytes(memory));
    return false;
  }
  GraphMLSource source(device, InflateFloor, InflateRatio);
  QByteArray text;
  // The cap of 1 << 30 keeps the cast to int in range; longer text still grows by appending.
  if (!device->isSequential())
    text.reserve(static_cast<int>(std::min<qint64>(device->size(), 1 << 30)));
  for (;;) {
    const QByteArray chunk = source.next();
    if (!source.error().isEmpty()) {
      *error = source.errorLine() > 0 ? QString("%1:%2: %3").arg(path).arg(source.errorLine()).arg(source.error())
                                      : QString("%1: %2").arg(path, source.error());
      return false;
    }
    // An empty chunk alone does not end the loop; the source must also be at its end.
    if (chunk.isEmpty() && source.atEnd())
      break;
    if (memory > 0 && text.size() + qint64(chunk.size()) > memory / 2) {
      *error = QString("%1: the %2 file inflates to more than %3, too big for this machine's memory")
                   .arg(path, format, mebibytes(memory / 2));
      return false;
    }
    // Added as qint64, because the sum could overflow int.
    if (qint64(text.size()) + chunk.size() > qint64(std::numeric_limits<int>::max()) - 1) {
      *error = QString("%1: the %2 file is larger than 2 GiB, more than the viewer reads").arg(path, format);
      return false;
    }
    text += chunk;
  }
  *compressed = source.compressed();
  *bytes = std::move(text);
  return true;
}

bool TextFile::read(const QString& path, const QString& format, QByteArray* bytes, bool* compressed,
                    QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = QString("%1: cannot open the file (%2)").arg(path, file.errorString());
    return false;
  }
  return read(&file, path, format, bytes, compressed, error);
}

} // namespace omx::viewer
