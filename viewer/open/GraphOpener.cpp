#include "GraphOpener.h"

#include <utility>

#include <QFileInfo>

#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/LayoutProperty.h>

#include "DrawingSizes.h"
#include "GraphFiles.h"

namespace omx::viewer {
namespace {

// Whether a graph of several nodes has them all at one position.
bool allOnOneSpot(const Graph& graph) {
  const auto* layout = dynamic_cast<const LayoutProperty*>(graph.getProperty(GlGraphInputData::LAYOUT_PROPERTY));
  if (!layout || graph.numberOfNodes() < 2)
    return false;
  std::unique_ptr<Iterator<node>> nodes(graph.getNodeIterator());
  const Coord first = layout->getNodeValue(nodes->next());
  while (nodes->hasNext())
    if (!(layout->getNodeValue(nodes->next()) == first))
      return false;
  return true;
}

} // namespace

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
  // Positions that put every node on one spot (a tool that writes 0 0 for
  // each) are no drawing: such a graph is laid out as one without any.
  bool positioned = content.positionsRead;
  if (positioned && allOnOneSpot(*graph)) {
    positioned = false;
    content.notes << QString("%1: every node of the file is at the same position: laid out instead").arg(path);
  }
  if (!positioned && !layout_(graph.get(), name_))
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
