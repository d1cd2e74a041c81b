#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <QPointF>

#include "DensityPlan.h"
#include "ElementSelection.h"
#include "Labels.h"
#include "LongLook.h"
#include "PictureContext.h"

namespace omx {

class DensityField;
class FramePlan;
class ScaledFrames;

// An element as the shared pass hands it to the bands: a line or a dot, in
// fixed-point pixels and a colour, drawn from these alone; or any other
// element, drawn from the graph, by its position in element order; or a
// long one, drawn as FrameBins::look() says.
struct BinItem {
  static constexpr std::int16_t Whole = INT16_MIN; // in x0: value is the position
  static constexpr std::int16_t Prepared = 1;      // in y0 of a whole one: x1 is the chunk, value its look
  std::int16_t x0, y0, x1, y1;
  std::uint32_t value; // ARGB, not premultiplied
};

// An element that reaches over many rows, kept once with the bands it
// reaches rather than once in each of them; one drawn through the painter
// with, for each of those bands, how many of the band's short items come
// before it in element order.
struct LongItem {
  BinItem item;
  std::uint16_t first, last; // bands
  std::uint32_t places;      // in ChunkBins' places: the first of last - first + 1; unused for a line
};

// What one chunk of the shared pass hands to the bands: per band, the
// edges and nodes of short reach, in element order; the long ones drawn
// through the painter, in element order, each with its bands and its places
// among their short ones; the long thin lines, in element order, each with
// its bands; and its nodes' label candidates.
struct ChunkBins {
  std::vector<std::vector<BinItem>> edges;
  std::vector<std::vector<BinItem>> nodes;
  std::vector<LongItem> longEdges;
  std::vector<LongItem> longNodes;
  std::vector<LongItem> longLines;
  std::vector<std::uint32_t> longEdgePlaces; // of the long edges, per band they reach
  std::vector<std::uint32_t> longNodePlaces;
  // How the long edges and nodes are drawn, worked out once for the
  // picture (FrameBins::prepareLong): their looks, those of the edges
  // first (the first `looks` are this picture's, the rest keep their
  // memory), and the frame draws they point at.
  std::vector<LongLook> longLooks;
  std::size_t looks = 0;
  std::vector<FrameDraw> frameDraws;
  std::vector<LabelCandidate> labels;
  RowFragments lineFragments; // of the lines in the lists, by row
  std::vector<BinItem> thinLines; // the lines in the lists, each once, in element order
  std::size_t wholeEdges = 0;     // edges in the lists that are not lines
};

struct ScreenPoint {
  float x, y;
};

// The shared pass of a picture drawn by bands, and what it hands to them:
// one pass over the selected elements, in chunks on every thread, puts each
// element into the lists of the bands it may reach, in element order, lines
// and dots ready to draw. The lists keep their memory from picture to
// picture.
class FrameBins {
public:
  // What the pass found: the elements that meet the picture, and the work
  // of drawing them (lines and dots; a painter's call counts as
  // FramePlan::WholeWork of them).
  struct Totals {
    std::size_t edges = 0;
    std::size_t nodes = 0;
    std::size_t work = 0;
  };

  // With field, its grids begun (DensityField::beginLines) for at least
  // the plan's threads, the pass also adds every thin line to them, once.
  Totals bin(const PictureContext& context, const ElementOrder& order, const Selection& selection,
             const FramePlan& plan, DensityField* field = nullptr);
  // The label candidates of the last pass, in element order.
  std::vector<LabelCandidate> labelCandidates() const;
  // The fragments the lines of the last pass would paint, by row of the
  // picture.
  std::vector<double> lineFragmentsByRow() const;
  // Adds every line of the last pass to field, once each, on the plan's
  // threads, unless the pass added them (walked), adds the field's grids
  // up and sorts its tiles (deep from deepFrom on the average); then hands
  // each band the lines that come near its tiles that are not deep. field
  // is begun already, with at least the plan's threads as workers.
  void addUpLines(DensityField& field, const FramePlan& plan, double deepFrom, bool walked = false);
  // Calls draw(line) for the lines of band b that come near tiles of the
  // field that are not deep, in element order.
  template <typename Draw>
  void forLinesNearShallow(int b, Draw&& draw) const {
    for (const std::vector<std::vector<BinItem>>& piece : nearShallow_)
      for (const BinItem& item : piece[static_cast<std::size_t>(b)])
        draw(item);
  }
  // Whether the last pass handed the bands any edge that is not a line.
  bool anyWholeEdges() const;
  // Works out once, on the plan's threads, what drawing each long edge and
  // node of the last pass takes in every band it reaches (its shape, its
  // frame cut to what picture, the rectangle of the image drawn, samples),
  // and hands it to the bands prepared: then each band draws only its rows
  // of it.
  void prepareLong(const PictureContext& context, const ElementOrder& order, const FramePlan& plan,
                   const QRectF& picture, ScaledFrames& scaled);
  // The look of an item of a band's lists that is BinItem::Prepared.
  const LongLook& look(const BinItem& item) const {
    return chunks_[static_cast<std::size_t>(item.x1)].longLooks[item.value];
  }

  // Calls draw(item) for the edges, or the nodes, of band b, in element
  // order, those of long reach among the short ones: a large element is
  // drawn under the smaller ones that come after it. The long thin lines
  // come last, in element order: a faint line's place among lines barely
  // shows, and keeping theirs would cost the shared pass a place for each
  // of the bands of each.
  template <typename Draw>
  void forEdgesIn(int b, Draw&& draw) const {
    inBand(b, &ChunkBins::edges, &ChunkBins::longEdges, &ChunkBins::longEdgePlaces, draw);
    for (const ChunkBins& chunk : chunks_)
      for (const LongItem& item : chunk.longLines)
        if (item.first <= b && b <= item.last)
          draw(item.item);
  }
  template <typename Draw>
  void forNodesIn(int b, Draw&& draw) const {
    inBand(b, &ChunkBins::nodes, &ChunkBins::longNodes, &ChunkBins::longNodePlaces, draw);
  }
  // A fixed-point place of an item, in pixels.
  QPointF pixels(std::int16_t x, std::int16_t y) const { return QPointF(x * pixelsPerUnit_, y * pixelsPerUnit_); }

private:
  // The chunks follow one another in element order: each chunk's short
  // items up to each long one's place in the band, the long one, the rest.
  template <typename PerBand, typename Longs, typename Places, typename Draw>
  void inBand(int b, PerBand perBand, Longs longs, Places places, Draw& draw) const {
    for (const ChunkBins& chunk : chunks_) {
      const std::vector<BinItem>& shorts = (chunk.*perBand)[static_cast<std::size_t>(b)];
      const std::vector<std::uint32_t>& at = chunk.*places;
      std::size_t next = 0;
      for (const LongItem& item : chunk.*longs) {
        if (b < item.first || b > item.last)
          continue;
        const std::size_t place = at[item.places + static_cast<std::size_t>(b - item.first)];
        for (; next < place; ++next)
          draw(shorts[next]);
        draw(item.item);
      }
      for (; next < shorts.size(); ++next)
        draw(shorts[next]);
    }
  }
  // Empties the lists for chunks chunks of bands bands, keeping their
  // memory unless the last picture used under a quarter of it.
  void recycle(int chunks, std::size_t bands);
  // Calls visit(line) for the thin lines first <= k < last of the last
  // pass, counted over its chunks one after another, in element order.
  template <typename Visit>
  void forThinLines(std::size_t first, std::size_t last, Visit&& visit) const;

  // Node positions on screen, by node id, when the pass looks at every node.
  std::vector<ScreenPoint> screen_;
  std::vector<ChunkBins> chunks_;
  // The thin lines of the chunks before each chunk, and of all: the lines
  // are added up on the field in pieces of as many lines, whatever chunk
  // they came in.
  std::vector<std::size_t> linesBefore_;
  // Per such piece, in element order, and per band, the lines that come
  // near the tiles of the band's deep rows that are not deep
  // (DensityField::forShallowBlocks).
  std::vector<std::vector<std::vector<BinItem>>> nearShallow_;
  double pixelsPerUnit_ = 1.0;
  int rows_ = 0; // of the picture
};

} // namespace omx
