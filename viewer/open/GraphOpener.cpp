#include "GraphOpener.h"

#include <utility>

#include <QFileInfo>

#include <ormel/Graph.h>

#include "DrawingSizes.h"
#include "GraphFiles.h"

namespace omx::viewer {

GraphOpener::GraphOpener(Layout layout) : layout_(std::move(layout)) {}

GraphOpener::~GraphOpener() = default;

std::unique_ptr<Graph> GraphOpener::takeGraph() {
  return std::move(graph_);
}

GraphOpener::Result GraphOpener::open(const QString& path) {
  return open(path, [&path](GraphFileContent* content, QString* error) { return GraphFiles::read(path, content, error); });
}

GraphOpener::Result GraphOpener::open(const QString& path, const Read& read) {
  graph_.reset();
  schema_ = GraphMLSchema();
  notes_.clear();
  savePath_.clear();
  error_.clear();
  name_ = QFileInfo(path).fileName();

  GraphFileContent content;
  if (!read(&content, &error_))
    return Result::Failed;
  std::unique_ptr<Graph>& graph = content.graph;
  if (!content.positionsRead && !layout_(graph.get(), name_))
    return Result::Cancelled;
  if (!content.sizesRead)
    DrawingSizes::apply(graph.get());
  graph_ = std::move(graph);
  schema_ = std::move(content.schema);
  notes_ = std::move(content.notes);
  if (content.savableInPlace)
    savePath_ = path;
  return Result::Opened;
}

} // namespace omx::viewer
