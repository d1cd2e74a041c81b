#include "GraphOpener.h"

#include <utility>

#include <QFileInfo>

#include <ormel/Graph.h>

#include "DrawingSizes.h"
#include "GraphMLReader.h"

namespace omx::viewer {

GraphOpener::GraphOpener(Layout layout) : layout_(std::move(layout)) {}

GraphOpener::~GraphOpener() = default;

std::unique_ptr<Graph> GraphOpener::takeGraph() {
  return std::move(graph_);
}

GraphOpener::Result GraphOpener::open(const QString& path) {
  graph_.reset();
  schema_ = GraphMLSchema();
  notes_.clear();
  savePath_.clear();
  error_.clear();
  name_ = QFileInfo(path).fileName();

  GraphMLReader reader(path);
  std::unique_ptr<Graph> graph = reader.read();
  if (!graph) {
    error_ = reader.error();
    return Result::Failed;
  }
  if (!reader.positionsRead() && !layout_(graph.get(), name_))
    return Result::Cancelled;
  if (!reader.sizesRead())
    DrawingSizes::apply(graph.get());
  graph_ = std::move(graph);
  schema_ = reader.schema();
  notes_ = reader.notes();
  if (!reader.compressedRead())
    savePath_ = path;
  return Result::Opened;
}

} // namespace omx::viewer
