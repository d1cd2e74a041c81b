/*
 * Fills an empty graph with its nodes before its edges, since the edges refer to nodes by number.
 */
#include "BulkBuild.h"

namespace omx::viewer::bulk {

std::unique_ptr<Graph> newGraph(unsigned nodes, const std::vector<std::pair<unsigned, unsigned>>& ends) {
  std::unique_ptr<Graph> g(omx::newGraph());
  g->addNodes(nodes);
  std::vector<std::pair<node, node>> pairs;
  pairs.reserve(ends.size());
  // Numbers become node handles as they are, so each must be below nodes: with 3 nodes, {0, 2}
  // joins the first and last.
  for (const auto& [source, target] : ends)
    pairs.emplace_back(node(source), node(target));
  g->addEdges(pairs);
  return g;
}

std::unique_ptr<Graph> newGraph(unsigned nodes, const std::vector<std::pair<node, node>>& ends) {
  std::unique_ptr<Graph> g(omx::newGraph());
  g->addNodes(nodes);
  g->addEdges(ends);
  return g;
}

} // namespace omx::viewer::bulk
