/*
 * Saves the graph through a gexf::SaveDocument made afresh for each call; the path overload passes
 * the device overload to FileOutput::writeWhole as its callback.
 */
#include "GexfWriter.h"

#include <QIODevice>

#include "FileOutput.h"
#include "GexfSaveDocument.h"

namespace omx::viewer {

bool GexfWriter::write(const QString& path) {
  error_.clear();
  QString reason;
  if (!FileOutput::writeWhole(path, [&](QIODevice* device) { return write(device, path); }, &reason)) {
    // An empty reason keeps the message that the device overload has already put into error_.
    if (!reason.isEmpty())
      error_ = QString("Cannot save to '%1': %2").arg(path, reason);
    return false;
  }
  return true;
}

bool GexfWriter::write(QIODevice* device, const QString& fileName) {
  error_.clear();
  notes_.clear();
  QString problem;
  gexf::SaveDocument document(graph_, schema_);
  const bool written = document.write(device, &problem);
  // Taken before the check, so a failed write has its notes too.
  notes_ = document.notes();
  if (!written) {
    error_ = QString("Cannot save to '%1': %2").arg(fileName.isEmpty() ? QString("the device") : fileName, problem);
    return false;
  }
  return true;
}

} // namespace omx::viewer
