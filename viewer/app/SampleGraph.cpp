/*
 * Builds the sample in stages: lattice links are listed and shuffled, a connected subset is
 * chosen, and hops from the centre are counted over that subset. create() then places the nodes,
 * adds the edges and fills the properties, with directions, textures, frames and the distance
 * metric all taken from the hops. One Random object runs through all stages, so adding, removing
 * or moving a draw changes everything drawn after it.
 */
#include "SampleGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <queue>
#include <random>
#include <utility>

#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>

namespace omx::viewer {
namespace {

constexpr std::uint32_t Seed = 5201;
// Share of the lattice links outside the spanning tree that become edges.
constexpr double ExtraLinkShare = 0.45;
// How far a node may move from its lattice point, as a share of Spacing.
constexpr double Jitter = 0.22;
constexpr float EdgeWidth = 0.3f;

// The standard distributions are free to differ between standard libraries;
// these few draws are spelled out so the sample is the same everywhere.
class Random {
public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  // Uniform in [0, 1).
  double unit() { return (engine_() >> 8) * (1.0 / 16777216.0); }
  // Uniform in [-1, 1).
  double symmetric() { return 2.0 * unit() - 1.0; }
  // Fisher-Yates from the back: each step swaps the last open place with one of the first i items,
  // itself included. Lists of no or one item use no draw.
  template <typename T>
  void shuffle(std::vector<T>& items) {
    for (std::size_t i = items.size(); i > 1; --i)
      std::swap(items[i - 1], items[engine_() % i]);
  }

private:
  std::mt19937 engine_;
};

// Row by row, the same order in which create() adds its nodes: row 1, column 0 is 18.
int latticeIndex(int row, int column) {
  return row * SampleGraph::Columns + column;
}

// Each lattice point's links to its right and lower neighbours, so every link
// appears once. Odd rows are shifted right by half a spacing.
std::vector<std::pair<int, int>> latticeLinks() {
  std::vector<std::pair<int, int>> links;
  for (int row = 0; row < SampleGraph::Rows; ++row) {
    for (int column = 0; column < SampleGraph::Columns; ++column) {
      const int here = latticeIndex(row, column);
      if (column + 1 < SampleGraph::Columns)
        links.emplace_back(here, latticeIndex(row, column + 1));
      if (row + 1 == SampleGraph::Rows)
        continue;
      // The two nearest points below sit at column - 1 and column under an even row, at column and
      // column + 1 under an odd, shifted one. At the borders one falls outside: row 0, column 0
      // gives -1 and 0, and only 0 is kept.
      const int left = row % 2 == 0 ? column - 1 : column;
      for (int below : {left, left + 1})
        if (below >= 0 && below < SampleGraph::Columns)
          links.emplace_back(here, latticeIndex(row + 1, below));
    }
  }
  return links;
}

// A random spanning tree of the lattice (Kruskal over shuffled links), plus
// a random share of the other links.
std::vector<std::pair<int, int>> chooseLinks(Random& random) {
  // The lattice has 797 links: 272 along the rows and 525 between them. A tree over 288 points
  // takes 287, and of the other 510 about 230 are kept.
  std::vector<std::pair<int, int>> links = latticeLinks();
  random.shuffle(links);
  std::vector<int> parent(SampleGraph::Rows * SampleGraph::Columns);
  std::iota(parent.begin(), parent.end(), 0);
  // Finds the representative of a point's set, pointing each visited entry at its grandparent on
  // the way so that later searches are shorter.
  auto root = [&parent](int i) {
    while (parent[i] != i)
      i = parent[i] = parent[parent[i]];
    return i;
  };
  std::vector<std::pair<int, int>> chosen;
  for (const auto& link : links) {
    const int a = root(link.first);
    const int b = root(link.second);
    // Different roots mean the link joins two separate parts, so it must be kept for the graph to
    // be connected. Only a link that would close a cycle uses a random draw.
    if (a != b) {
      parent[a] = b;
      chosen.push_back(link);
    } else if (random.unit() < ExtraLinkShare) {
      chosen.push_back(link);
    }
  }
  return chosen;
}

// Breadth-first search, ignoring direction: the queue reaches nearer points first, so the first
// count given to a point is its smallest. -1 marks a point not reached; none remains here because
// the chosen links hold a spanning tree.
std::vector<int> hopsFrom(int centre, int count, const std::vector<std::pair<int, int>>& links) {
  std::vector<std::vector<int>> neighbours(count);
  for (const auto& link : links) {
    neighbours[link.first].push_back(link.second);
    neighbours[link.second].push_back(link.first);
  }
  std::vector<int> hops(count, -1);
  std::queue<int> pending;
  hops[centre] = 0;
  pending.push(centre);
  while (!pending.empty()) {
    const int here = pending.front();
    pending.pop();
    for (int next : neighbours[here]) {
      if (hops[next] < 0) {
        hops[next] = hops[here] + 1;
        pending.push(next);
      }
    }
  }
  return hops;
}

} // namespace

const std::vector<std::string>& SampleGraph::nodeTextures() {
  // Built once at the first call, so the returned reference stays valid.
  static const std::vector<std::string> paths = {
      ":/sample/textures/node_hue_h12.png",  ":/sample/textures/node_wheel_h8.png",
      ":/sample/textures/node_pulse_v6.png", ":/sample/textures/node_star_v16.png",
      ":/sample/textures/node_blink_h4.png",
  };
  return paths;
}

const std::vector<std::string>& SampleGraph::edgeTextures() {
  static const std::vector<std::string> paths = {
      ":/sample/textures/edge_chevrons_h8.png",
      ":/sample/textures/edge_dashes_v4.png",
  };
  return paths;
}

std::unique_ptr<Graph> SampleGraph::create() {
  Random random(Seed);
  constexpr int count = Rows * Columns;
  const std::vector<std::pair<int, int>> links = chooseLinks(random);
  // Row 8, column 9, which is index 153.
  const int centre = latticeIndex(Rows / 2, Columns / 2);
  const std::vector<int> hops = hopsFrom(centre, count, links);

  std::unique_ptr<Graph> graph(newGraph());
  auto* layout = graph->getLocalProperty<LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
  auto* size = graph->getLocalProperty<SizeProperty>(omx::GlGraphInputData::SIZE_PROPERTY);
  auto* texture = graph->getLocalProperty<StringProperty>(omx::GlGraphInputData::TEXTURE_PROPERTY);
  auto* frame =
      graph->getLocalProperty<IntegerProperty>(omx::GlGraphInputData::ANIMATION_FRAME_PROPERTY);
  auto* degree = graph->getLocalProperty<DoubleProperty>("degree");
  auto* distance = graph->getLocalProperty<DoubleProperty>("distance");
  auto* randomMetric = graph->getLocalProperty<DoubleProperty>("random");
  auto* constant = graph->getLocalProperty<DoubleProperty>("constant");

  // The height of an equilateral triangle: with Spacing 2 the rows are about 1.732 apart, and a
  // lower neighbour, 1 to the side, is again 2 away.
  const double rowHeight = Spacing * std::sqrt(3.0) / 2.0;
  std::vector<node> nodes;
  nodes.reserve(count);
  for (int row = 0; row < Rows; ++row) {
    for (int column = 0; column < Columns; ++column) {
      const node n = graph->addNode();
      const double x = (column + (row % 2 == 0 ? 0.0 : 0.5)) * Spacing;
      const double y = row * rowHeight;
      // The braces matter: they fix the order of evaluation, so x takes its draw before y on every
      // compiler. Each coordinate moves by at most 0.44.
      layout->setNodeValue(n, Coord{static_cast<float>(x + Jitter * Spacing * random.symmetric()),
                                    static_cast<float>(y + Jitter * Spacing * random.symmetric()),
                                    0.0f});
      // Keeps nodes[i] the node of lattice index i, which links and hops rely on.
      nodes.push_back(n);
    }
  }

  // Pointing edges away from the centre makes the edge animations flow outwards.
  for (auto [a, b] : links) {
    // a and b are copies, so links is unchanged. Afterwards a is the nearer end, or the lower
    // index when both are equally far.
    if (hops[a] > hops[b] || (hops[a] == hops[b] && a > b))
      std::swap(a, b);
    const edge e = graph->addEdge(nodes[a], nodes[b]);
    const bool alongRing = hops[a] == hops[b];
    texture->setEdgeValue(e, edgeTextures()[alongRing ? 1 : 0]);
    size->setEdgeValue(e, Size{EdgeWidth, EdgeWidth, EdgeWidth});
    // Taken from the nearer end: an edge from hop 3 to hop 4 starts at frame -3 and has distance
    // 3.5.
    frame->setEdgeValue(e, -hops[a]);
    distance->setEdgeValue(e, (hops[a] + hops[b]) / 2.0);
    randomMetric->setEdgeValue(e, random.unit());
  }

  // With five sheets, hops 0 and 1 use the first, 8 and 9 the fifth, and 10 starts again at the
  // first.
  const std::vector<std::string>& sheets = nodeTextures();
  for (int i = 0; i < count; ++i) {
    const node n = nodes[i];
    const unsigned linkCount = graph->deg(n);
    // Degrees run from 1 to 6 here, so sides run from 1.02 to 1.62, below the spacing of 2.
    const float side = 0.9f + 0.12f * static_cast<float>(linkCount);
    size->setNodeValue(n, Size{side, side, side});
    // Rings two hops wide share a sheet, so the picture shows the distances.
    texture->setNodeValue(n, sheets[static_cast<std::size_t>(hops[i] / 2) % sheets.size()]);
    frame->setNodeValue(n, -hops[i]);
    degree->setNodeValue(n, linkCount);
    distance->setNodeValue(n, hops[i]);
    randomMetric->setNodeValue(n, random.unit());
  }

  // Runs once all edges are in, as the degrees are final only then. Ends of degree 3 and 6 give
  // 4.5.
  Iterator<edge>* edges = graph->getEdgeIterator();
  while (edges->hasNext()) {
    const edge e = edges->next();
    const auto& ends = graph->getEnds(e);
    degree->setEdgeValue(e, (graph->deg(ends.first) + graph->deg(ends.second)) / 2.0);
  }
  // The iterator is the caller's to delete.
  delete edges;

  constant->setAllNodeValue(1.0);
  constant->setAllEdgeValue(1.0);
  return graph;
}

} // namespace omx::viewer
