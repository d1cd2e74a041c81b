#pragma once

#include <memory>

#include <QString>

#include "GraphMLSchema.h"

namespace omx {
class Graph;
class StringProperty;
} // namespace omx

namespace omx::viewer {

// Node labels made from the ids of a file that names its nodes by their ids
// (NetworkX writes "Valjean", "Medici", "Mr. Hi" as ids and no label), for
// display only: the property belongs to the caller and to no graph, so that
// File > Save never writes it and the file reads back as it was.
class IdLabels {
public:
  // Whether id names its node: not empty, not a whole number ("0", "-17",
  // which NetworkX writes for integer nodes), not GraphML's ordinal "n0",
  // "n1", ... (igraph, yEd) and yEd's nested "n1::n0".
  static bool isName(const QString& id);

  // The labels of graph's nodes, the name ids of schema (others get none).
  // Null when the graph has node labels of its own (a viewLabel, label or
  // name key, yEd's labels: any non-empty node "viewLabel") or no node's id
  // is a name.
  static std::unique_ptr<StringProperty> make(const Graph* graph, const GraphMLSchema& schema);
};

} // namespace omx::viewer
