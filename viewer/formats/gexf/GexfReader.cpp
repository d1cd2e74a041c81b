#include "GexfReader.h"

#include <QFile>

#include <ormel/Graph.h>

#include "GexfParser.h"
#include "GraphMLSource.h"

namespace omx::viewer {

std::unique_ptr<Graph> GexfReader::read() {
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) {
    error_ = QString("%1: cannot open the file (%2)").arg(path_, file.errorString());
    notes_.clear();
    schema_ = GraphMLSchema();
    return nullptr;
  }
  return read(&file);
}

std::unique_ptr<Graph> GexfReader::read(QIODevice* device) {
  error_.clear();
  notes_.clear();
  schema_ = GraphMLSchema();
  positionsRead_ = sizesRead_ = false;
  GraphMLSource source(device, limits_.inflateFloor, limits_.inflateRatio);
  gexf::Parser parser(path_, limits_, &notes_);
  std::unique_ptr<Graph> graph;
  if (parser.parse(&source))
    graph = parser.build(&schema_);
  if (!graph) {
    error_ = parser.error();
    notes_.clear();
    schema_ = GraphMLSchema();
    return nullptr;
  }
  positionsRead_ = parser.positionsRead();
  sizesRead_ = parser.sizesRead();
  return graph;
}

} // namespace omx::viewer
