#include "GraphLayout.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <queue>

#include <QRectF>

#include <igraph/igraph.h>

#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/LayoutProperty.h>

namespace omx::viewer {
namespace {

using Links = std::vector<std::pair<int, int>>;

// Fruchterman-Reingold, exact for small parts, with its grid (repulsion only
// between nearby nodes, about linear per step) from this many nodes on.
constexpr int GridFrom = 300;
constexpr int Rounds = 500;
// Progress is told every this many rounds.
constexpr int ProgressEvery = 25;
// Space left around each part when packing, in edge lengths.
constexpr double PartMargin = 1.0;
constexpr unsigned long LayoutSeed = 20211;

// igraph asks whether to stop through a process-wide handler, once per round
// of the grid variant: the layout that runs says here how far it is and
// whether it is cancelled. One layout runs at a time (the mutex), igraph not
// being thread-safe in Debian's build.
std::mutex running;
struct Report {
  const GraphLayout::Progress* progress = nullptr;
  double before = 0.0; // share of the nodes in the parts already done
  double share = 0.0;  // share of the nodes in the part being done
  int rounds = 0;      // rounds of the part being done, 0 when not counted
  int checks = 0;
  bool cancelled = false;

  // Tells the progress that done of the current part is done.
  void tell(double done) {
    if (!cancelled && progress && *progress && !(*progress)(before + share * done))
      cancelled = true;
  }
};
Report* current = nullptr;

igraph_error_t onInterruptionCheck(void*) {
  if (!current)
    return IGRAPH_SUCCESS;
  if (current->rounds > 0 && ++current->checks % ProgressEvery == 0)
    current->tell(std::min(1.0, static_cast<double>(current->checks) / current->rounds));
  if (!current->cancelled)
    return IGRAPH_SUCCESS;
  // An interrupted function returns at once, leaving what it allocated on
  // igraph's clean-up stack. Those entries point into the frames of the
  // functions now running, so they are freed here, while those frames still
  // exist; once the layout has returned they point at dead stack.
  IGRAPH_FINALLY_FREE();
  return IGRAPH_INTERRUPTED;
}

void installHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The default handlers abort the program on an error.
    igraph_set_error_handler(igraph_error_handler_ignore);
    igraph_set_warning_handler(igraph_warning_handler_ignore);
    igraph_set_interruption_handler(onInterruptionCheck);
  });
}

// Positions of one connected part (links between its own node indices),
// scaled so that the median edge is 1 long. Empty when cancelled.
std::vector<QPointF> placePart(int count, const Links& links) {
  if (count == 1)
    return {QPointF()};
  igraph_vector_int_t ends;
  igraph_vector_int_init(&ends, static_cast<igraph_integer_t>(2 * links.size()));
  for (std::size_t i = 0; i < links.size(); ++i) {
    VECTOR(ends)[2 * i] = links[i].first;
    VECTOR(ends)[2 * i + 1] = links[i].second;
  }
  igraph_t g;
  igraph_create(&g, &ends, count, IGRAPH_UNDIRECTED);
  igraph_vector_int_destroy(&ends);
  igraph_matrix_t m;
  igraph_matrix_init(&m, 0, 0);
  igraph_rng_seed(igraph_rng_default(), LayoutSeed);
  const bool grid = count >= GridFrom;
  if (current) {
    current->rounds = grid ? Rounds : 0;
    current->checks = 0;
  }
  const igraph_error_t status = igraph_layout_fruchterman_reingold(
      &g, &m, false, Rounds, std::sqrt(static_cast<double>(count)) / 10.0,
      grid ? IGRAPH_LAYOUT_GRID : IGRAPH_LAYOUT_NOGRID, nullptr, nullptr, nullptr, nullptr, nullptr);
  std::vector<QPointF> positions;
  if (status == IGRAPH_SUCCESS && !(current && current->cancelled)) {
    positions.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
      positions[i] = QPointF(MATRIX(m, i, 0), MATRIX(m, i, 1));
  }
  igraph_matrix_destroy(&m);
  igraph_destroy(&g);
  if (positions.empty())
    return positions;

  std::vector<double> lengths;
  lengths.reserve(links.size());
  for (const auto& link : links) {
    const QPointF d = positions[link.first] - positions[link.second];
    const double length = std::hypot(d.x(), d.y());
    if (length > 0.0)
      lengths.push_back(length);
  }
  if (!lengths.empty()) {
    std::nth_element(lengths.begin(), lengths.begin() + lengths.size() / 2, lengths.end());
    const double scale = 1.0 / lengths[lengths.size() / 2];
    for (QPointF& p : positions)
      p *= scale;
  }
  return positions;
}

// The smallest box holding every position. Not a union of empty rectangles:
// Qt takes a rectangle without width and height for none, and a union of
// such keeps only the last, which let packed parts overlap.
QRectF boxAround(const std::vector<QPointF>& positions) {
  double left = positions.front().x(), right = left;
  double top = positions.front().y(), bottom = top;
  for (const QPointF& p : positions) {
    left = std::min(left, p.x());
    right = std::max(right, p.x());
    top = std::min(top, p.y());
    bottom = std::max(bottom, p.y());
  }
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

} // namespace

std::optional<std::vector<QPointF>> GraphLayout::compute(int count, const Links& links,
                                                         const Progress& progress) {
  std::vector<std::vector<int>> neighbours(count);
  for (const auto& link : links) {
    if (link.first == link.second)
      continue;
    neighbours[link.first].push_back(link.second);
    neighbours[link.second].push_back(link.first);
  }
  // Parts in breadth-first order, and each node's place in its part.
  std::vector<std::vector<int>> parts;
  std::vector<int> part(count, -1);
  std::vector<int> local(count, 0);
  for (int start = 0; start < count; ++start) {
    if (part[start] >= 0)
      continue;
    const int id = static_cast<int>(parts.size());
    parts.emplace_back();
    std::vector<int>& members = parts.back();
    part[start] = id;
    std::queue<int> pending;
    pending.push(start);
    while (!pending.empty()) {
      const int here = pending.front();
      pending.pop();
      local[here] = static_cast<int>(members.size());
      members.push_back(here);
      for (int other : neighbours[here]) {
        if (part[other] < 0) {
          part[other] = id;
          pending.push(other);
        }
      }
    }
  }
  neighbours = {};
  // Each part's links once, without loops: a repeated pair would only pull harder.
  std::vector<Links> partLinks(parts.size());
  for (const auto& link : links) {
    if (link.first == link.second)
      continue;
    int a = local[link.first];
    int b = local[link.second];
    if (a > b)
      std::swap(a, b);
    partLinks[part[link.first]].emplace_back(a, b);
  }
  for (Links& l : partLinks) {
    std::sort(l.begin(), l.end());
    l.erase(std::unique(l.begin(), l.end()), l.end());
  }

  std::lock_guard<std::mutex> lock(running);
  installHandlers();
  Report report;
  report.progress = &progress;
  current = &report;
  struct Placed {
    std::vector<QPointF> positions;
    QRectF box;
  };
  std::vector<Placed> placed(parts.size());
  double area = 0.0;
  for (std::size_t c = 0; c < parts.size(); ++c) {
    report.share = static_cast<double>(parts[c].size()) / count;
    placed[c].positions = placePart(static_cast<int>(parts[c].size()), partLinks[c]);
    partLinks[c] = {};
    report.tell(1.0);
    report.before += report.share;
    if (report.cancelled) {
      current = nullptr;
      return std::nullopt;
    }
    placed[c].box = boxAround(placed[c].positions)
                        .adjusted(-PartMargin / 2, -PartMargin / 2, PartMargin / 2, PartMargin / 2);
    area += placed[c].box.width() * placed[c].box.height();
  }
  current = nullptr;

  std::vector<std::size_t> bySize(parts.size());
  for (std::size_t c = 0; c < bySize.size(); ++c)
    bySize[c] = c;
  std::stable_sort(bySize.begin(), bySize.end(),
                   [&](std::size_t a, std::size_t b) { return parts[a].size() > parts[b].size(); });
  double rowWidth = std::sqrt(area) * 1.3;
  for (const Placed& p : placed)
    rowWidth = std::max(rowWidth, p.box.width());

  std::vector<QPointF> positions(count);
  double x = 0.0;
  double y = 0.0;
  double rowHeight = 0.0;
  for (std::size_t c : bySize) {
    const QRectF& box = placed[c].box;
    if (x > 0.0 && x + box.width() > rowWidth) {
      x = 0.0;
      y += rowHeight;
      rowHeight = 0.0;
    }
    const QPointF offset = QPointF(x, y) - box.topLeft();
    for (std::size_t i = 0; i < parts[c].size(); ++i)
      positions[parts[c][i]] = placed[c].positions[i] + offset;
    x += box.width();
    rowHeight = std::max(rowHeight, box.height());
  }
  return positions;
}

bool GraphLayout::apply(Graph* graph, const Progress& progress) {
  std::vector<node> nodes;
  nodes.reserve(graph->numberOfNodes());
  Iterator<node>* nodeIt = graph->getNodeIterator();
  while (nodeIt->hasNext())
    nodes.push_back(nodeIt->next());
  delete nodeIt;
  // Node ids are dense in a freshly read graph, but need not be.
  std::vector<int> index;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].id >= index.size())
      index.resize(nodes[i].id + 1, -1);
    index[nodes[i].id] = static_cast<int>(i);
  }
  Links links;
  links.reserve(graph->numberOfEdges());
  Iterator<edge>* edgeIt = graph->getEdgeIterator();
  while (edgeIt->hasNext()) {
    const auto& ends = graph->getEnds(edgeIt->next());
    links.emplace_back(index[ends.first.id], index[ends.second.id]);
  }
  delete edgeIt;

  const std::optional<std::vector<QPointF>> positions =
      compute(static_cast<int>(nodes.size()), links, progress);
  if (!positions)
    return false;
  auto* layout = graph->getProperty<LayoutProperty>(GlGraphInputData::LAYOUT_PROPERTY);
  for (std::size_t i = 0; i < nodes.size(); ++i)
    layout->setNodeValue(nodes[i], Coord{static_cast<float>((*positions)[i].x()),
                                         static_cast<float>((*positions)[i].y()), 0.0f});
  return true;
}

} // namespace omx::viewer
