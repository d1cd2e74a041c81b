#pragma once

#include <memory>
#include <string>
#include <vector>

namespace omx {
class Graph;
}

namespace omx::viewer {

// Builds the graph the viewer shows when it is given no file: a jittered
// triangular lattice of a few hundred nodes, connected through a random
// spanning tree plus some of the remaining lattice links, so every edge joins
// near neighbours. The same graph every time (a fixed seed).
//
// Drawing properties: "viewLayout" (positions), "viewSize" (node size grows
// with degree; edge width is the drawn thickness), "viewTexture" (a sprite
// sheet of :/sample/textures/ on every node and edge) and "viewAnimationFrame"
// (each element starts at minus its distance, so rings show different frames).
//
// Metrics (DoubleProperty), on nodes and edges:
//   "degree"    node: its number of edges; edge: the mean of its ends'.
//   "distance"  node: hops from the centre node (0 there); edge: the mean of
//               its ends'. Edges point away from the centre, or along a ring.
//   "random"    a seeded value in [0, 1) on every node and edge.
//   "constant"  1.0 on every node and edge.
class SampleGraph {
public:
  static constexpr int Rows = 16;
  static constexpr int Columns = 18;
  // Distance between lattice neighbours before jitter, in world units.
  static constexpr double Spacing = 2.0;

  // A new root graph holding the sample; the caller owns it.
  static std::unique_ptr<Graph> create();

  // The resource paths of the node and edge sprite sheets the sample uses.
  static const std::vector<std::string>& nodeTextures();
  static const std::vector<std::string>& edgeTextures();
};

} // namespace omx::viewer
