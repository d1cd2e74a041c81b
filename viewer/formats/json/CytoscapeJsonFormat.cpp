/*
 * Recognises and reads one JSON dialect by handing both jobs to JsonGraphReader, keeping nothing
 * between calls.
 */
#include "CytoscapeJsonFormat.h"

#include <QFileInfo>

#include "JsonGraphReader.h"

namespace omx::viewer {

GraphFileFormat::Match CytoscapeJsonFormat::match(const QByteArray& head, const QString& path) const {
  if (JsonGraphReader::looksLike(head, JsonGraphReader::Dialect::Cytoscape))
    return Match::Content;
  // The first extension alone counts here, so a .json file matches by content or not at all.
  return QFileInfo(path).suffix().toLower() == extensions().first() ? Match::Extension : Match::No;
}

bool CytoscapeJsonFormat::read(const QString& path, GraphFileContent* content, QString* error) const {
  JsonGraphReader reader(path, JsonGraphReader::Dialect::Cytoscape);
  return reader.read(content, error);
}

} // namespace omx::viewer
