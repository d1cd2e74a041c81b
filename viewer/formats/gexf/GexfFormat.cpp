/*
 * Recognises a GEXF file by its root element or, failing that, by its suffix, and loads it by
 * running a GexfReader on the path and moving what it holds into the caller's content.
 */
#include "GexfFormat.h"

#include <QFileInfo>

#include <ormel/Graph.h>

#include "FileHead.h"
#include "GexfReader.h"

namespace omx::viewer {

GraphFileFormat::Match GexfFormat::match(const QByteArray& head, const QString& path) const {
  if (FileHead::xmlRootName(head) == QLatin1String("gexf"))
    return Match::Content;
  return extensions().contains(QFileInfo(path).suffix().toLower()) ? Match::Extension : Match::No;
}

bool GexfFormat::read(const QString& path, GraphFileContent* content, QString* error) const {
  GexfReader reader(path);
  std::unique_ptr<Graph> graph = reader.read();
  // On failure only *error is written; content keeps what it held.
  if (!graph) {
    *error = reader.error();
    return false;
  }
  content->graph = std::move(graph);
  content->schema = reader.schema();
  content->notes = reader.notes();
  content->positionsRead = reader.positionsRead();
  content->sizesRead = reader.sizesRead();
  content->savableInPlace = false;
  return true;
}

} // namespace omx::viewer
