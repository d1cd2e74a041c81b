#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include <ormel/Edge.h>
#include <ormel/Graph.h>
#include <ormel/Node.h>

namespace omx::viewer::bulk {

// A new graph of nodes 0 .. nodes - 1 and one edge per pair of node
// numbers, in their order (edge i joins ends[i]), added in two calls
// rather than one per element: what GraphRecords and TypedGraphBuilder
// build their graphs on.
std::unique_ptr<Graph> newGraph(unsigned nodes, const std::vector<std::pair<unsigned, unsigned>>& ends);
// The same from pairs of nodes, as Graph::addEdges takes them: no copy of
// the ends is made on the way.
std::unique_ptr<Graph> newGraph(unsigned nodes, const std::vector<std::pair<node, node>>& ends);

// Sets value(i) on the elements 0 .. count - 1 of one domain of a graph
// that newGraph() made, where has(i); the others read the default as
// before. One call on the property for the whole run.
template <typename P, typename Has, typename Value>
void setValues(P* property, bool forNodes, std::size_t count, Has&& has, Value&& value) {
  if (count == 0)
    return;
  const auto fillWith = [&](const auto& fallback) {
    return [&](auto* values, std::size_t n) {
      for (std::size_t i = 0; i < n; ++i)
        values[i] = has(i) ? value(i) : fallback;
    };
  };
  // A property whose edges hold another type (a layout's bends) is set
  // on its nodes only.
  if (forNodes)
    property->setConsecutiveNodeValues(node(0), count, fillWith(property->getNodeDefaultValue()));
  else if constexpr (std::is_assignable_v<typename P::EdgeValueType&, decltype(value(std::size_t(0)))>)
    property->setConsecutiveEdgeValues(edge(0), count, fillWith(property->getEdgeDefaultValue()));
}

} // namespace omx::viewer::bulk
