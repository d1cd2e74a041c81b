#include "GexfReader.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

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
  std::unique_ptr<Graph> graph;
  {
    GraphMLSource source(device, limits_.inflateFloor, limits_.inflateRatio);
    gexf::Parser parser(path_, limits_, &notes_);
    if (parser.parse(&source))
      graph = parser.build(&schema_);
    error_ = graph ? QString() : parser.error();
    positionsRead_ = graph && parser.positionsRead();
    sizesRead_ = graph && parser.sizesRead();
  }
#ifdef __GLIBC__
  // As for GraphML: the parser's records lay below the graph in the heap,
  // and glibc gives back only what is free at its top.
  malloc_trim(0);
#endif
  if (!graph) {
    notes_.clear();
    schema_ = GraphMLSchema();
  }
  return graph;
}

} // namespace omx::viewer
