#include "GraphMLFormat.h"

#include <QFileInfo>

#include <ormel/Graph.h>

#include "FileHead.h"
#include "GraphMLReader.h"

namespace omx::viewer {

GraphFileFormat::Match GraphMLFormat::match(const QByteArray& head, const QString& path) const {
  const QString root = FileHead::xmlRootName(head);
  if (root == QLatin1String("graphml"))
    return Match::Content;
  // Otherwise by name: a format that knows the content better wins over
  // that, and the reader says what is wrong with the file.
  return extensions().contains(QFileInfo(path).suffix().toLower()) ? Match::Extension : Match::No;
}

bool GraphMLFormat::read(const QString& path, GraphFileContent* content, QString* error) const {
  GraphMLReader reader(path);
  std::unique_ptr<Graph> graph = reader.read();
  if (!graph) {
    *error = reader.error();
    return false;
  }
  content->graph = std::move(graph);
  content->schema = reader.schema();
  content->notes = reader.notes();
  content->positionsRead = reader.positionsRead();
  content->sizesRead = reader.sizesRead();
  content->savableInPlace = !reader.compressedRead();
  return true;
}

} // namespace omx::viewer
