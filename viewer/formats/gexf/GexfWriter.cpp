#include "GexfWriter.h"

#include <QIODevice>

#include "FileOutput.h"
#include "GexfSaveDocument.h"
#include "TargetFile.h"

namespace omx::viewer {

bool GexfWriter::write(const QString& path) {
  error_.clear();
  TargetFile target;
  QString reason;
  if (!target.prepare(path, &reason)) {
    error_ = QString("Cannot save to '%1': %2").arg(path, reason);
    return false;
  }
  FileOutput file(target.writePath());
  if (!file.open(QIODevice::WriteOnly)) {
    error_ = QString("Cannot save to '%1': %2").arg(path, file.errorString());
    return false;
  }
  if (!write(&file, path))
    return false;
  if (!file.finish()) {
    error_ = QString("Cannot save to '%1': %2").arg(path, file.errorString());
    return false;
  }
  if (!target.commit(&reason)) {
    error_ = QString("Cannot save to '%1': %2").arg(path, reason);
    return false;
  }
  return true;
}

bool GexfWriter::write(QIODevice* device, const QString& fileName) {
  error_.clear();
  QString problem;
  if (!gexf::SaveDocument(graph_, schema_).write(device, &problem)) {
    error_ = QString("Cannot save to '%1': %2").arg(fileName.isEmpty() ? QString("the device") : fileName, problem);
    return false;
  }
  return true;
}

} // namespace omx::viewer
