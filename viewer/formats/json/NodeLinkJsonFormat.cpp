/*
 * Recognises and reads one JSON dialect by handing both jobs to JsonGraphReader, keeping nothing
 * between calls.
 */
#include "NodeLinkJsonFormat.h"

#include <QFileInfo>

#include "JsonGraphReader.h"

namespace omx::viewer {

GraphFileFormat::Match NodeLinkJsonFormat::match(const QByteArray& head, const QString& path) const {
  if (JsonGraphReader::looksLike(head, JsonGraphReader::Dialect::NodeLink))
    return Match::Content;
  // Content did not tell, so a .json name gives the weaker match and leaves the verdict to read().
  return QFileInfo(path).suffix().toLower() == extensions().first() ? Match::Extension : Match::No;
}

bool NodeLinkJsonFormat::read(const QString& path, GraphFileContent* content, QString* error) const {
  JsonGraphReader reader(path, JsonGraphReader::Dialect::NodeLink);
  return reader.read(content, error);
}

} // namespace omx::viewer
