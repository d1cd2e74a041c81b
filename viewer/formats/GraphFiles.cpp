#include "GraphFiles.h"

#include <QFileInfo>

#include "FileHead.h"
#include "GraphMLFormat.h"
#include "CytoscapeJsonFormat.h"
#include "EdgeTableFormat.h"
#include "NodeLinkJsonFormat.h"

namespace omx::viewer {

const std::vector<const GraphFileFormat*>& GraphFiles::formats() {
  static const GraphMLFormat graphml;
  static const NodeLinkJsonFormat nodeLinkJson;
  static const CytoscapeJsonFormat cytoscapeJson;
  // Last: its content test is the loosest, and a format that knows a file better wins.
  static const EdgeTableFormat edgeTable;
  static const std::vector<const GraphFileFormat*> all = {&graphml, &nodeLinkJson, &cytoscapeJson, &edgeTable};
  return all;
}

const GraphFileFormat* GraphFiles::detect(const QString& path, QString* error) {
  QByteArray head;
  bool compressed = false;
  QString reason;
  if (!FileHead::read(path, HeadBytes, &head, &compressed, &reason)) {
    *error = QString("%1: cannot open the file (%2)").arg(path, reason);
    return nullptr;
  }
  const GraphFileFormat* byName = nullptr;
  for (const GraphFileFormat* format : formats()) {
    const GraphFileFormat::Match match = format->match(head, path);
    if (match == GraphFileFormat::Match::Content)
      return format;
    if (match == GraphFileFormat::Match::Extension && !byName)
      byName = format;
  }
  if (byName)
    return byName;
  QStringList known;
  for (const GraphFileFormat* format : formats())
    known << QString("%1 (.%2)").arg(format->name(), format->extensions().join(", ."));
  *error = QString("%1: not a graph file that the viewer reads: it looks like %2%3. The viewer reads %4.")
               .arg(path, compressed ? "compressed " : "", FileHead::describe(head), known.join(", "));
  return nullptr;
}

bool GraphFiles::read(const QString& path, GraphFileContent* content, QString* error) {
  const GraphFileFormat* format = detect(path, error);
  if (!format)
    return false;
  GraphFileContent read;
  if (!format->read(path, &read, error))
    return false;
  *content = std::move(read);
  return true;
}

QString GraphFiles::openDialogFilter() {
  QStringList all;
  QStringList each;
  for (const GraphFileFormat* format : formats()) {
    QStringList patterns;
    for (const QString& extension : format->extensions())
      patterns << "*." + extension;
    all << patterns;
    each << QString("%1 files (%2)").arg(format->name(), patterns.join(' '));
  }
  all.removeDuplicates();
  return QString("All graph files (%1);;%2;;All files (*)").arg(all.join(' '), each.join(";;"));
}

} // namespace omx::viewer
