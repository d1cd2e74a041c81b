// Compares layout libraries on generated graphs: igraph's DrL and
// Fruchterman-Reingold (with its grid), and Graphviz's sfdp, on
// Barabasi-Albert (m = 2) and random geometric (mean degree about 4) graphs
// of 1k, 10k and 100k nodes. Prints, per run, the time and two quality
// figures of the picture:
//   - edge CV: the coefficient of variation of the edge lengths (lower is
//     more even);
//   - crowded: the share of nodes whose nearest neighbour is closer than a
//     tenth of the median edge length (lower leaves more room for nodes).
// Then times the viewer's own layout (which uses the chosen library, part by
// part) on the same graphs.
//   ormel-layout-compare [max-nodes [method]]   (default: 100000, every method;
//   a method is chosen by a part of its name, e.g. sfdp)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QPointF>

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>
#include <igraph/igraph.h>

#include "DrawingSizes.h"
#include "GraphLayout.h"

namespace {

using Links = std::vector<std::pair<int, int>>;

struct TestGraph {
  std::string name;
  int count = 0;
  Links links;
};

Links linksOf(const igraph_t* g) {
  Links links;
  const igraph_integer_t m = igraph_ecount(g);
  links.reserve(static_cast<std::size_t>(m));
  for (igraph_integer_t e = 0; e < m; ++e)
    links.emplace_back(static_cast<int>(IGRAPH_FROM(g, e)), static_cast<int>(IGRAPH_TO(g, e)));
  return links;
}

TestGraph barabasiAlbert(int n) {
  igraph_rng_seed(igraph_rng_default(), 7);
  igraph_t g;
  igraph_barabasi_game(&g, n, 1.0, 2, nullptr, false, 1.0, false, IGRAPH_BARABASI_PSUMTREE, nullptr);
  TestGraph t{"BA m=2", n, linksOf(&g)};
  igraph_destroy(&g);
  return t;
}

TestGraph randomGeometric(int n) {
  igraph_rng_seed(igraph_rng_default(), 7);
  igraph_t g;
  // n * pi * r^2 = mean degree
  const double radius = std::sqrt(4.0 / (M_PI * n));
  igraph_grg_game(&g, n, radius, false, nullptr, nullptr);
  TestGraph t{"RGG deg 4", n, linksOf(&g)};
  igraph_destroy(&g);
  return t;
}

void toIgraph(const TestGraph& t, igraph_t* g) {
  igraph_vector_int_t edges;
  igraph_vector_int_init(&edges, static_cast<igraph_integer_t>(2 * t.links.size()));
  for (std::size_t i = 0; i < t.links.size(); ++i) {
    VECTOR(edges)[2 * i] = t.links[i].first;
    VECTOR(edges)[2 * i + 1] = t.links[i].second;
  }
  igraph_create(g, &edges, t.count, false);
  igraph_vector_int_destroy(&edges);
}

std::vector<QPointF> fromMatrix(const igraph_matrix_t* m) {
  std::vector<QPointF> p(static_cast<std::size_t>(igraph_matrix_nrow(m)));
  for (std::size_t i = 0; i < p.size(); ++i)
    p[i] = QPointF(MATRIX(*m, i, 0), MATRIX(*m, i, 1));
  return p;
}

std::vector<QPointF> drl(const TestGraph& t) {
  igraph_rng_seed(igraph_rng_default(), 1);
  igraph_t g;
  toIgraph(t, &g);
  igraph_layout_drl_options_t options;
  igraph_layout_drl_options_init(&options, IGRAPH_LAYOUT_DRL_DEFAULT);
  igraph_matrix_t m;
  igraph_matrix_init(&m, 0, 0);
  igraph_layout_drl(&g, &m, false, &options, nullptr);
  std::vector<QPointF> p = fromMatrix(&m);
  igraph_matrix_destroy(&m);
  igraph_destroy(&g);
  return p;
}

std::vector<QPointF> fruchtermanReingold(const TestGraph& t) {
  igraph_rng_seed(igraph_rng_default(), 1);
  igraph_t g;
  toIgraph(t, &g);
  igraph_matrix_t m;
  igraph_matrix_init(&m, 0, 0);
  igraph_layout_fruchterman_reingold(&g, &m, false, 500, std::sqrt(static_cast<double>(t.count)) / 10.0,
                                     IGRAPH_LAYOUT_GRID, nullptr, nullptr, nullptr, nullptr, nullptr);
  std::vector<QPointF> p = fromMatrix(&m);
  igraph_matrix_destroy(&m);
  igraph_destroy(&g);
  return p;
}

std::vector<QPointF> sfdp(const TestGraph& t) {
  GVC_t* gvc = gvContext();
  char graphName[] = "g";
  Agraph_t* g = agopen(graphName, Agundirected, nullptr);
  // No overlap removal and no random start other than the fixed seed: the raw placement.
  agattr(g, AGRAPH, const_cast<char*>("overlap"), const_cast<char*>("true"));
  agattr(g, AGRAPH, const_cast<char*>("start"), const_cast<char*>("1"));
  std::vector<Agnode_t*> nodes(static_cast<std::size_t>(t.count));
  for (int i = 0; i < t.count; ++i)
    nodes[i] = agnode(g, const_cast<char*>(std::to_string(i).c_str()), 1);
  for (const auto& link : t.links)
    agedge(g, nodes[link.first], nodes[link.second], nullptr, 1);
  gvLayout(gvc, g, "sfdp");
  std::vector<QPointF> p(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i)
    p[i] = QPointF(ND_coord(nodes[i]).x, ND_coord(nodes[i]).y);
  gvFreeLayout(gvc, g);
  agclose(g);
  gvFreeContext(gvc);
  return p;
}

std::vector<QPointF> viewerLayout(const TestGraph& t) {
  return omx::viewer::GraphLayout::compute(t.count, t.links).value_or(std::vector<QPointF>());
}

struct Quality {
  double edgeCv = 0.0;
  double crowded = 0.0;
};

Quality quality(const TestGraph& t, const std::vector<QPointF>& p) {
  std::vector<double> lengths;
  double sum = 0.0, sumSquares = 0.0;
  for (const auto& link : t.links) {
    const QPointF d = p[link.first] - p[link.second];
    const double l = std::hypot(d.x(), d.y());
    lengths.push_back(l);
    sum += l;
    sumSquares += l * l;
  }
  Quality q;
  if (lengths.empty())
    return q;
  const double mean = sum / lengths.size();
  q.edgeCv = std::sqrt(std::max(0.0, sumSquares / lengths.size() - mean * mean)) / mean;
  std::nth_element(lengths.begin(), lengths.begin() + lengths.size() / 2, lengths.end());
  const double median = lengths[lengths.size() / 2];
  const std::vector<double> nearest = omx::viewer::DrawingSizes::nearestNeighbourDistances(p);
  const auto crowded = std::count_if(nearest.begin(), nearest.end(), [&](double d) { return d < 0.1 * median; });
  q.crowded = static_cast<double>(crowded) / p.size();
  return q;
}

} // namespace

int main(int argc, char** argv) {
  igraph_set_error_handler(igraph_error_handler_printignore);
  igraph_set_warning_handler(igraph_warning_handler_ignore);
  const int maxNodes = argc > 1 ? std::atoi(argv[1]) : 100000;
  const std::string only = argc > 2 ? argv[2] : "";
  const std::vector<std::pair<const char*, std::function<std::vector<QPointF>(const TestGraph&)>>> methods = {
      {"igraph DrL", drl},
      {"igraph FR grid", fruchtermanReingold},
      {"graphviz sfdp", sfdp},
      {"viewer layout", viewerLayout},
  };
  std::printf("| graph | nodes | edges | method | time (s) | edge CV | crowded |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (int n : {1000, 10000, 100000}) {
    if (n > maxNodes)
      break;
    for (const TestGraph& t : {barabasiAlbert(n), randomGeometric(n)}) {
      for (const auto& [name, method] : methods) {
        if (std::string(name).find(only) == std::string::npos)
          continue;
        const auto begin = std::chrono::steady_clock::now();
        const std::vector<QPointF> p = method(t);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        const Quality q = quality(t, p);
        std::printf("| %s | %d | %zu | %s | %.2f | %.2f | %.3f |\n", t.name.c_str(), t.count,
                    t.links.size(), name, seconds, q.edgeCv, q.crowded);
        std::fflush(stdout);
      }
    }
  }
  return 0;
}
