#include "PngFile.h"

#include <QImage>
#include <QImageWriter>

#include "FileOutput.h"

namespace omx::viewer {

bool PngFile::write(const QImage& picture, const QString& path, QString* reason) {
  FileOutput file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    *reason = file.errorString();
    return false;
  }
  QImageWriter writer(&file, "png");
  const bool written = writer.write(picture);
  // The file knows why its bytes did not go; the writer only that they did not.
  if (!file.finish() || !written) {
    *reason = file.failed() ? file.errorString() : writer.errorString();
    return false;
  }
  return true;
}

} // namespace omx::viewer
