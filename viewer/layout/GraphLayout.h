#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QPointF>

namespace omx {
class Graph;
}

namespace omx::viewer {

// Places the nodes of a graph for drawing, with igraph's Fruchterman-Reingold
// layout (its grid variant for large parts): each connected part on its own, then the parts packed in rows,
// largest first. The same graph gives the same picture on every run (fixed
// seeds). Edges in the layout's unit are about 1 long.
class GraphLayout {
public:
  // Told the share done so far, from 0 to 1; returns false to cancel. Called
  // on the thread that runs the layout.
  using Progress = std::function<bool(double done)>;

  // Positions for count nodes joined by links (pairs of node indices; loops
  // and repeated pairs allowed). Nothing when progress cancelled it.
  static std::optional<std::vector<QPointF>> compute(int count,
                                                     const std::vector<std::pair<int, int>>& links,
                                                     const Progress& progress = {});

  // Lays out every node of graph into its "viewLayout". False, the graph
  // untouched, when progress cancelled it. Touches nothing but graph, so it
  // may run on another thread while nobody else uses graph.
  static bool apply(Graph* graph, const Progress& progress = {});
};

} // namespace omx::viewer
