#include "FrameBins.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QRectF>
#include <QRgb>

#include <ormel/ColorProperty.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/internal/ParallelFor.h>

#include "BandedRenderer.h"
#include "CoverageCanvas.h"
#include "EdgeShapes.h"
#include "ElementPainter.h"
#include "ElementShapes.h"
#include "FrameCache.h"
#include "FramePlan.h"

namespace omx {
namespace {

// Elements per chunk of the shared pass, at the least; fewer of those the
// index found, which lie anywhere in memory and cost more each.
constexpr std::size_t MinChunk = 8192;
constexpr std::size_t MinMarkedChunk = 2048;
// How far beyond the picture the lines and dots handed to the bands are
// kept, in pixels: their smoothing reaches a pixel beyond them.
constexpr double ItemMargin = 2.0;
// How many edges ahead the shared pass asks for the places of the ends.
constexpr std::size_t PrefetchAhead = 16;
// An element reaching over more rows than this is kept once, with the bands
// it reaches, instead of in the list of each.
constexpr double LongPixels = 48.0;

// The positions of a chunk [first, last) that the pass visits: every one, or
// those marked.
template <typename Visit>
void visitPositions(std::size_t first, std::size_t last, const std::vector<std::uint64_t>* marks, Visit&& visit) {
  if (!marks) {
    for (std::size_t p = first; p < last; ++p)
      visit(p);
    return;
  }
  for (std::size_t word = first / 64; word * 64 < last; ++word) {
    std::uint64_t bits = (*marks)[word];
    while (bits) {
      const std::size_t p = word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
      bits &= bits - 1;
      if (p >= first && p < last)
        visit(p);
    }
  }
}

// Pixels as 16-bit fixed point, as fine as the picture's size leaves room for.
class FixedPoint {
public:
  explicit FixedPoint(const QRectF& picture) {
    int fraction = 4;
    while (fraction > 0 && (std::max(picture.width(), picture.height()) + 64.0) * (1 << fraction) > 32000.0)
      --fraction;
    unit_ = 1 << fraction;
  }
  double unit() const { return unit_; }
  std::int16_t operator()(double v) const {
    const double scaled = v * unit_;
    return static_cast<std::int16_t>(static_cast<int>(scaled + (scaled < 0.0 ? -0.5 : 0.5)));
  }

private:
  double unit_ = 1.0;
};

// One chunk of the shared pass: its edges, then its nodes, into its lists.
class ChunkBinner {
public:
  ChunkBinner(const PictureContext& context, const ElementOrder& order, const FramePlan& plan,
              const std::vector<ScreenPoint>* screen, const FixedPoint& fixed, ChunkBins& bins, DensityField* field,
              int worker)
      : context_(context), roles_(context.roles), order_(order), plan_(plan), screen_(screen), fixed_(fixed),
        bins_(bins), field_(field), worker_(worker), picture_(context.picture),
        kept_(picture_.adjusted(-ItemMargin, -ItemMargin, ItemMargin, ItemMargin)), keptLeft_(kept_.left()),
        keptTop_(kept_.top()), keptRight_(kept_.right()), keptBottom_(kept_.bottom()) {
    shape_.points.reserve(16);
  }

  void edges(std::size_t first, std::size_t last, const std::vector<std::uint64_t>* marks) {
    visitPositions(first, last, marks, [&](std::size_t p) {
      // The ends of edges a little ahead, asked for now: their places are
      // anywhere in the array, and waiting for one at a time is what
      // costs.
      if (screen_ && p + PrefetchAhead < last) {
        const std::pair<node, node>& ahead = context_.graph->getEnds(order_.edgeAt(p + PrefetchAhead));
        if (ahead.first.id < screen_->size() && ahead.second.id < screen_->size()) {
          __builtin_prefetch(&(*screen_)[ahead.first.id]);
          __builtin_prefetch(&(*screen_)[ahead.second.id]);
        }
      }
      binEdge(p);
    });
  }

  void nodes(std::size_t first, std::size_t last, const std::vector<std::uint64_t>* marks) {
    visitPositions(first, last, marks, [&](std::size_t p) { binNode(p); });
  }

  std::size_t work = 0;
  FrameBins::Totals placed;

private:
  void binEdge(std::size_t p) {
    const edge e = order_.edgeAt(p);
    // A hidden edge costs nothing further: no line, no sum of dense lines.
    const double opacity = context_.edgeOpacity(e);
    if (!PictureContext::shown(opacity))
      return;
    const std::pair<node, node>& ends = context_.graph->getEnds(e);
    const double wanted = std::abs(roles_.size->getEdgeValue(e).width) * context_.edgeScale;
    // A thin straight line with no arrowhead: a line from the ends' places
    // alone.
    if (wanted < ThinEdgePixels && ends.first != ends.second && roles_.layout->getEdgeValue(e).empty() &&
        !(roles_.arrow && hasArrowhead(roles_.arrow->getEdgeValue(e))) &&
        !(context_.parallel->any() && context_.parallel->find(e).count > 1)) {
      const ScreenPoint s0 = screenOf(ends.first), s1 = screenOf(ends.second);
      if (!(std::isfinite(s0.x) && std::isfinite(s0.y) && std::isfinite(s1.x) && std::isfinite(s1.y)))
        return;
      QPointF a(s0.x, s0.y), b(s1.x, s1.y);
      const bool inside = kept(s0) && kept(s1);
      if (!inside && !clipSegment(a, b, kept_))
        return;
      Color color = roles_.color->getEdgeValue(e);
      color.a = thinAlpha(color.a, wanted);
      if (opacity < 1.0)
        color.a = fadedAlpha(color.a, opacity);
      const BinItem item{fixed_(a.x()), fixed_(a.y()), fixed_(b.x()), fixed_(b.y()), argbOf(color)};
      bins_.lineFragments.add(a, b);
      bins_.thinLines.push_back(item);
      if (field_) {
        // From the fixed-point ends, as the bands draw it.
        const double unit = 1.0 / fixed_.unit();
        field_->line(worker_, item.x0 * unit, item.y0 * unit, item.x1 * unit, item.y1 * unit,
                     qPremultiply(item.value));
      }
      place(bins_.edges, bins_.longEdges, bins_.longEdgePlaces, item, std::min(a.y(), b.y()) - 1.0,
            std::max(a.y(), b.y()) + 1.0, 1);
      ++placed.edges;
      return;
    }
    if (!shapeEdge(context_, e, shape_))
      return;
    double top = 0.0, bottom = 0.0;
    if (roles_.arrow && hasArrowhead(roles_.arrow->getEdgeValue(e))) {
      // An arrowhead reaches beyond the line by up to a share of its span.
      const QPointF span = shape_.points.back() - shape_.points.front();
      const double reach = 1.0 + ArrowEdgeShare * std::hypot(span.x(), span.y());
      if (!meets(shape_, picture_.adjusted(-reach, -reach, reach, reach)))
        return;
      top = shape_.top - reach;
      bottom = shape_.bottom + reach;
    } else if (!rowsShown(top, bottom)) {
      return;
    }
    ++bins_.wholeEdges;
    place(bins_.edges, bins_.longEdges, bins_.longEdgePlaces,
          BinItem{BinItem::Whole, 0, 0, 0, static_cast<std::uint32_t>(p)}, top, bottom, FramePlan::WholeWork);
    work += FramePlan::pixelWork(shownPixels());
    ++placed.edges;
  }

  // About the pixels the edge's line covers in the picture: its runs' length
  // there times its thickness.
  double shownPixels() const {
    const std::vector<QPointF>& points = shape_.points;
    double length = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i) {
      QPointF a = points[i - 1], b = points[i];
      if (clipSegment(a, b, picture_))
        length += std::hypot(b.x() - a.x(), b.y() - a.y());
    }
    return length * shape_.thickness;
  }

  // The rows of the picture that the edge's line, as thick as it is
  // drawn, reaches, from the runs of its polyline near the picture: a long
  // edge whose box covers the view but whose line passes beside it, or
  // crosses a few rows of it, is not handed to the bands it never
  // reaches. False when no run comes near.
  bool rowsShown(double& top, double& bottom) const {
    if (!meets(shape_, picture_.adjusted(-1.0, -1.0, 1.0, 1.0)))
      return false;
    const double reach = shape_.thickness / 2.0 + 1.0;
    const QRectF near = picture_.adjusted(-reach, -reach, reach, reach);
    bool any = false;
    const std::vector<QPointF>& points = shape_.points;
    for (std::size_t i = 1; i < points.size(); ++i) {
      QPointF a = points[i - 1], b = points[i];
      if (!clipSegment(a, b, near))
        continue;
      const double low = std::min(a.y(), b.y()) - reach, high = std::max(a.y(), b.y()) + reach;
      top = any ? std::min(top, low) : low;
      bottom = any ? std::max(bottom, high) : high;
      any = true;
    }
    return any;
  }

  void binNode(std::size_t p) {
    const node n = order_.nodeAt(p);
    const double opacity = context_.nodeOpacity(n);
    if (!PictureContext::shown(opacity))
      return;
    if (roles_.label && labelCandidate(context_, n, candidate_))
      bins_.labels.push_back(candidate_);
    const QSizeF drawn = context_.nodePixels(roles_.size->getNodeValue(n));
    if (std::max(drawn.width(), drawn.height()) < MinNodePixels) {
      // A dot.
      const ScreenPoint at = screenOf(n);
      const double reach = MinNodePixels / 2.0 + 1.0;
      if (!(at.x + reach >= picture_.left() && at.x - reach <= picture_.right() && at.y + reach >= picture_.top() &&
            at.y - reach <= picture_.bottom()))
        return;
      Color color = roles_.color->getNodeValue(n);
      if (opacity < 1.0)
        color.a = fadedAlpha(color.a, opacity);
      place(bins_.nodes, bins_.longNodes, bins_.longNodePlaces, BinItem{fixed_(at.x), fixed_(at.y), 0, 0, argbOf(color)},
            at.y - reach, at.y + reach, 1);
      ++placed.nodes;
      return;
    }
    shapeNode(context_, n, nodeShape_);
    if (!meets(nodeShape_, picture_.adjusted(-1.0, -1.0, 1.0, 1.0)))
      return;
    place(bins_.nodes, bins_.longNodes, bins_.longNodePlaces,
          BinItem{BinItem::Whole, 0, 0, 0, static_cast<std::uint32_t>(p)}, nodeShape_.rect.top() - 1.0,
          nodeShape_.rect.bottom() + 1.0, FramePlan::WholeWork);
    const QRectF shown = nodeShape_.rect & picture_;
    work += FramePlan::pixelWork(shown.width() * shown.height());
    ++placed.nodes;
  }

  // Into the lists of the bands that the rows top to bottom meet; once,
  // with those bands, when they are many: a line alone, what the painter
  // draws with where it falls in each of their lists.
  // In line, as it was before long items kept their places: a call for
  // each element shows in the pass.
  [[gnu::always_inline]] void place(std::vector<std::vector<BinItem>>& perBand, std::vector<LongItem>& longs,
                                    std::vector<std::uint32_t>& places, const BinItem& item, double top,
                                    double bottom, std::size_t weight) {
    const int first = plan_.bandOf(top), last = plan_.bandOf(bottom);
    work += weight * static_cast<std::size_t>(last - first + 1);
    if (bottom - top > LongPixels) {
      if (item.x0 == BinItem::Whole)
        keepLong(perBand, longs, places, item, first, last);
      else
        bins_.longLines.push_back({item, static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last), 0});
      return;
    }
    for (int band = first; band <= last; ++band)
      perBand[static_cast<std::size_t>(band)].push_back(item);
  }

  // Few elements take this way: kept out of the path of every element.
  [[gnu::noinline]] static void keepLong(const std::vector<std::vector<BinItem>>& perBand,
                                         std::vector<LongItem>& longs, std::vector<std::uint32_t>& places,
                                         const BinItem& item, int first, int last) {
    longs.push_back({item, static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last),
                     static_cast<std::uint32_t>(places.size())});
    for (int band = first; band <= last; ++band)
      places.push_back(static_cast<std::uint32_t>(perBand[static_cast<std::size_t>(band)].size()));
  }

  // Whether p lies within kept_, edges included, as QRectF::contains
  // tells for a rectangle of some size, without a call for each end.
  bool kept(const ScreenPoint& p) const {
    const double x = p.x, y = p.y;
    return x >= keptLeft_ && x <= keptRight_ && y >= keptTop_ && y <= keptBottom_;
  }

  ScreenPoint screenOf(node n) const {
    if (screen_)
      return (*screen_)[n.id];
    const Coord& at = roles_.layout->getNodeValue(n);
    return ScreenPoint{static_cast<float>(context_.scale * at.x + context_.shift.x()),
                       static_cast<float>(context_.scale * at.y + context_.shift.y())};
  }

  const PictureContext& context_;
  const RenderRoles& roles_;
  const ElementOrder& order_;
  const FramePlan& plan_;
  const std::vector<ScreenPoint>* screen_; // null: not every node's place is known
  const FixedPoint& fixed_;
  ChunkBins& bins_;
  DensityField* field_; // null: the lines are not added up in the pass
  int worker_;
  const QRectF& picture_;
  const QRectF kept_;
  const double keptLeft_, keptTop_, keptRight_, keptBottom_;
  EdgeShape shape_;
  NodeShape nodeShape_;
  LabelCandidate candidate_;
};

} // namespace

void FrameBins::recycle(int chunks, std::size_t bands) {
  std::size_t used = 0, held = 0;
  const auto count = [&](const auto& list) {
    used += list.size() * sizeof(list[0]);
    held += list.capacity() * sizeof(list[0]);
  };
  for (const ChunkBins& chunk : chunks_) {
    for (const auto* lists : {&chunk.edges, &chunk.nodes})
      for (const auto& list : *lists)
        count(list);
    count(chunk.longEdges);
    count(chunk.longNodes);
    count(chunk.longLines);
    count(chunk.longEdgePlaces);
    count(chunk.longNodePlaces);
    count(chunk.thinLines);
  }
  for (const auto& piece : nearShallow_)
    for (const auto& list : piece)
      count(list);
  // A view zoomed in after showing the whole of a large graph does not hold
  // the whole graph's lists.
  const bool release = held > 4 * used + (1u << 20);
  const auto empty = [release](auto& list) {
    list.clear();
    if (release)
      list.shrink_to_fit();
  };
  chunks_.resize(static_cast<std::size_t>(chunks));
  for (ChunkBins& chunk : chunks_) {
    for (auto* lists : {&chunk.edges, &chunk.nodes}) {
      lists->resize(bands);
      for (auto& list : *lists)
        empty(list);
    }
    empty(chunk.longEdges);
    empty(chunk.longNodes);
    empty(chunk.longLines);
    empty(chunk.longEdgePlaces);
    empty(chunk.longNodePlaces);
    empty(chunk.thinLines);
    chunk.frameDraws.clear();
    chunk.looks = 0;
  }
  for (auto& piece : nearShallow_)
    for (auto& list : piece)
      empty(list);
}

FrameBins::Totals FrameBins::bin(const PictureContext& context, const ElementOrder& order,
                                 const Selection& selection, const FramePlan& plan, DensityField* field) {
  const int threads = plan.threads();
  const bool indexed = selection.indexed();
  // A few chunks per thread: a thread held up elsewhere delays the pass by
  // less than a whole share.
  const int chunks = static_cast<int>(
      std::max<std::size_t>(1, std::min<std::size_t>(static_cast<std::size_t>(threads) * 4,
                                                      selection.elements / (indexed ? MinMarkedChunk : MinChunk))));
  recycle(chunks, plan.bands().size());
  const auto bounds = [chunks](std::size_t count, int chunk) {
    // Chunks start on whole words of the marks.
    const auto at = [&](int k) {
      return std::min(count, (count * static_cast<std::size_t>(k) / static_cast<std::size_t>(chunks) + 63) / 64 * 64);
    };
    return std::make_pair(chunk == 0 ? std::size_t(0) : at(chunk), chunk == chunks - 1 ? count : at(chunk + 1));
  };
  const FixedPoint fixed(context.picture);
  rows_ = static_cast<int>(std::ceil(std::max(0.0, std::min(context.picture.height(), 1e6))));
  pixelsPerUnit_ = 1.0 / fixed.unit();

  // Where the nodes are on screen, once each, when every node is looked at:
  // the edges then read their ends from one small array.
  const bool allNodes = !indexed;
  if (allNodes) {
    screen_.resize(order.nodeIdBound());
    parallelFor(BandedRenderer::pool(), chunks, threads, [&](int chunk, int) {
      const auto range = bounds(order.nodeCount(), chunk);
      for (std::size_t p = range.first; p < range.second; ++p) {
        const node n = order.nodeAt(p);
        const Coord& at = context.roles.layout->getNodeValue(n);
        screen_[n.id] = {static_cast<float>(context.scale * at.x + context.shift.x()),
                         static_cast<float>(context.scale * at.y + context.shift.y())};
      }
    });
  }

  // Counted per chunk, added up at the end: the chunks' counters would
  // share cache lines.
  std::vector<Totals> totals(static_cast<std::size_t>(chunks));
  parallelFor(BandedRenderer::pool(), chunks, threads, [&](int chunk, int worker) {
    ChunkBins& bins = chunks_[static_cast<std::size_t>(chunk)];
    bins.labels.clear();
    bins.wholeEdges = 0;
    bins.lineFragments.reset(rows_);
    ChunkBinner binner(context, order, plan, allNodes ? &screen_ : nullptr, fixed, bins, field, worker);
    const auto edgeRange = bounds(order.edgeCount(), chunk);
    binner.edges(edgeRange.first, edgeRange.second, selection.edgeMarks);
    const auto nodeRange = bounds(order.nodeCount(), chunk);
    binner.nodes(nodeRange.first, nodeRange.second, selection.nodeMarks);
    binner.placed.work = binner.work;
    totals[static_cast<std::size_t>(chunk)] = binner.placed;
  });
  Totals sum;
  for (const Totals& t : totals) {
    sum.edges += t.edges;
    sum.nodes += t.nodes;
    sum.work += t.work;
  }
  return sum;
}

std::vector<LabelCandidate> FrameBins::labelCandidates() const {
  std::vector<LabelCandidate> candidates;
  for (const ChunkBins& chunk : chunks_)
    candidates.insert(candidates.end(), chunk.labels.begin(), chunk.labels.end());
  return candidates;
}

std::vector<double> FrameBins::lineFragmentsByRow() const {
  std::vector<double> total(static_cast<std::size_t>(rows_), 0.0);
  for (const ChunkBins& chunk : chunks_)
    chunk.lineFragments.addTo(total);
  return total;
}

bool FrameBins::anyWholeEdges() const {
  for (const ChunkBins& chunk : chunks_)
    if (chunk.wholeEdges)
      return true;
  return false;
}

void FrameBins::prepareLong(const PictureContext& context, const ElementOrder& order, const FramePlan& plan,
                            const QRectF& picture, ScaledFrames& scaled) {
  const int chunks = static_cast<int>(chunks_.size());
  std::size_t longs = 0;
  for (ChunkBins& bins : chunks_) {
    bins.frameDraws.clear();
    bins.looks = bins.longEdges.size() + bins.longNodes.size();
    longs += bins.looks;
  }
  if (longs == 0)
    return;
  // Threads only for as many as are worth waking for.
  constexpr std::size_t LongsPerThread = 256;
  const int threads = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(plan.threads()),
                                                             1 + longs / LongsPerThread));
  parallelFor(BandedRenderer::pool(), chunks, threads, [&](int chunk, int) {
    ChunkBins& bins = chunks_[static_cast<std::size_t>(chunk)];
    if (bins.looks == 0)
      return;
    if (bins.longLooks.size() < bins.looks)
      bins.longLooks.resize(bins.looks);
    // Found once for the chunk: its long elements mostly share a few
    // textures and frames.
    PassFrames frames(scaled);
    TextureLookup textures;
    std::size_t k = 0;
    const auto prepared = [&](LongItem& item) {
      item.item = BinItem{BinItem::Whole, BinItem::Prepared, static_cast<std::int16_t>(chunk), 0,
                          static_cast<std::uint32_t>(k++)};
    };
    for (LongItem& item : bins.longEdges) {
      ElementPainter::prepareEdge(context, order.edgeAt(item.item.value), picture, frames, textures,
                                  bins.longLooks[k], bins.frameDraws);
      prepared(item);
    }
    for (LongItem& item : bins.longNodes) {
      ElementPainter::prepareNode(context, order.nodeAt(item.item.value), picture, frames, textures,
                                  bins.longLooks[k], bins.frameDraws);
      prepared(item);
    }
    for (std::size_t i = 0; i < bins.looks; ++i)
      bins.longLooks[i].draws = bins.frameDraws.data() + bins.longLooks[i].firstDraw;
  });
}

template <typename Visit>
void FrameBins::forThinLines(std::size_t first, std::size_t last, Visit&& visit) const {
  // The chunk holding the first line, then on.
  std::size_t c = static_cast<std::size_t>(
      std::upper_bound(linesBefore_.begin(), linesBefore_.end(), first) - linesBefore_.begin() - 1);
  for (std::size_t k = first; k < last && c < chunks_.size(); ++c) {
    const std::vector<BinItem>& lines = chunks_[c].thinLines;
    const std::size_t end = std::min(last, linesBefore_[c + 1]);
    for (; k < end; ++k)
      visit(lines[k - linesBefore_[c]]);
  }
}

void FrameBins::addUpLines(DensityField& field, const FramePlan& plan, double deepFrom, bool walked) {
  const int threads = plan.threads();
  linesBefore_.assign(chunks_.size() + 1, 0);
  for (std::size_t c = 0; c < chunks_.size(); ++c)
    linesBefore_[c + 1] = linesBefore_[c] + chunks_[c].thinLines.size();
  const std::size_t lines = linesBefore_.back();
  // Pieces of as many lines, several per thread: the lines of a chunk
  // are not as long as those of another (the hubs' come first), and a
  // thread whose piece was long takes fewer.
  constexpr std::size_t LeastPiece = 1024;
  const int pieces = static_cast<int>(
      std::max<std::size_t>(1, std::min<std::size_t>(8 * static_cast<std::size_t>(threads), lines / LeastPiece)));
  const auto piece = [&](int p) {
    return std::make_pair(lines * static_cast<std::size_t>(p) / static_cast<std::size_t>(pieces),
                          lines * static_cast<std::size_t>(p + 1) / static_cast<std::size_t>(pieces));
  };
  if (!walked)
    parallelFor(BandedRenderer::pool(), pieces, threads, [&](int p, int worker) {
      const auto range = piece(p);
      forThinLines(range.first, range.second, [&](const BinItem& item) {
        const QPointF from = pixels(item.x0, item.y0), to = pixels(item.x1, item.y1);
        field.line(worker, from.x(), from.y(), to.x(), to.y(), qPremultiply(item.value));
      });
    });
  field.prepare();
  // In stretches of rows, a few per thread.
  const int rows = field.gridRows();
  const int stretches = std::max(1, std::min(rows, 4 * threads));
  parallelFor(BandedRenderer::pool(), stretches, threads,
              [&](int s, int) { field.sum(rows * s / stretches, rows * (s + 1) / stretches); });
  field.sortTiles(deepFrom);
  // Each line into the lists of the bands that hold the blocks where it
  // comes near a tile that is not deep: there it is added up pixel by
  // pixel, and a band looks at those lines alone.
  const std::size_t bands = plan.bands().size();
  if (nearShallow_.size() < static_cast<std::size_t>(pieces))
    nearShallow_.resize(static_cast<std::size_t>(pieces));
  for (std::size_t p = 0; p < nearShallow_.size(); ++p) {
    nearShallow_[p].resize(bands);
    for (std::vector<BinItem>& list : nearShallow_[p])
      list.clear();
  }
  parallelFor(BandedRenderer::pool(), pieces, threads, [&](int p, int) {
    std::vector<std::vector<BinItem>>& near = nearShallow_[static_cast<std::size_t>(p)];
    const auto range = piece(p);
    forThinLines(range.first, range.second, [&](const BinItem& item) {
      const QPointF from = pixels(item.x0, item.y0), to = pixels(item.x1, item.y1);
      int lastBand = -1;
      field.forShallowBlocks(from.x(), from.y(), to.x(), to.y(), [&](int block) {
        const int top = block * DensityPlan::BlockRows;
        const int first = std::max(lastBand + 1, plan.bandOf(top));
        const int last = plan.bandOf(top + DensityPlan::BlockRows - 1);
        for (int band = first; band <= last; ++band)
          near[static_cast<std::size_t>(band)].push_back(item);
        lastBand = std::max(lastBand, last);
      });
    });
  });
}

} // namespace omx
