#include "GraphMLReader.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QFile>

#include <ormel/Graph.h>

#include "GraphMLParser.h"
#include "GraphMLSource.h"

namespace omx::viewer {
namespace {

// The parser's record of every element (ids, values as text, a hash of the
// ids) takes a few times what the graph does, in small blocks, and is freed
// once the graph is built; the graph's own blocks, allocated last, lie above
// it in the heap. glibc gives back only the free memory at the heap's top,
// so the rest would stay resident for as long as the process runs: several
// hundred megabytes after a graph of a million nodes. malloc_trim hands
// every free page back.
void releaseFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

} // namespace

GraphMLReader::GraphMLReader(const QString& path) : path_(path) {}

std::unique_ptr<Graph> GraphMLReader::read() {
  positionsRead_ = false;
  sizesRead_ = false;
  compressedRead_ = false;
  schema_ = GraphMLSchema();
  error_.clear();
  notes_.clear();
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) {
    error_ = QString("%1: cannot open the file (%2)").arg(path_, file.errorString());
    return nullptr;
  }
  return read(&file);
}

std::unique_ptr<Graph> GraphMLReader::read(QIODevice* device) {
  error_.clear();
  notes_.clear();
  std::unique_ptr<Graph> graph;
  {
    GraphMLSource source(device, limits_.inflateFloor, limits_.inflateRatio);
    graphml::Parser parser(path_, limits_, checkTextures_, &notes_);
    if (parser.parse(&source))
      graph = parser.build();
    if (graph)
      parser.takeSchema(&schema_);
    else
      schema_ = GraphMLSchema();
    positionsRead_ = graph && parser.positionsRead();
    sizesRead_ = graph && parser.sizesRead();
    compressedRead_ = graph && source.compressed();
    if (!graph) {
      error_ = parser.error();
      notes_.clear();
    }
  }
  releaseFreedMemory();
  return graph;
}

} // namespace omx::viewer
