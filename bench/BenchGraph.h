#pragma once

#include <memory>
#include <string>
#include <vector>

#include <ormel/Graph.h>

namespace omx {
class DoubleProperty;
}

// A benchmark graph: nodes on a lattice of about the 1280 x 800 image's
// aspect, each with two short edges to lattice neighbours, and one double
// property, "metric", with a value on every node and every edge.
class BenchGraph {
public:
  // A graph of that many nodes (four at least) and twice as many edges.
  explicit BenchGraph(unsigned nodes);

  // The graph of that size, built on first use and kept for the whole run.
  static BenchGraph& shared(unsigned nodes);

  omx::Graph* graph() const { return graph_.get(); }
  omx::DoubleProperty* metric() const { return metric_; }
  unsigned nodeCount() const { return graph_->numberOfNodes(); }
  unsigned edgeCount() const { return graph_->numberOfEdges(); }
  unsigned elementCount() const { return nodeCount() + edgeCount(); }

  // Gives every node and edge a lattice position, a size, a sprite sheet and
  // an animation frame, so that a view draws it with every element textured.
  // Done once; the sheets are generated into a temporary folder.
  void makeDrawable();

  // The sprite-sheet files of nodes and of edges, of 4 to 16 frames, written
  // once into a temporary folder that lives until the program ends.
  static const std::vector<std::string>& nodeSheets();
  static const std::vector<std::string>& edgeSheets();

private:
  std::unique_ptr<omx::Graph> graph_;
  omx::DoubleProperty* metric_ = nullptr; // owned by the graph
  unsigned columns_ = 0;
  bool drawable_ = false;
};
