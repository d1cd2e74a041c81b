#include "render/GlGraphRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRgb>
#include <QRectF>
#include <QSizeF>

#include <ormel/Graph.h>

#include "render/BandedRenderer.h"
#include "render/CoverageCanvas.h"
#include "render/DensityPlan.h"
#include "render/DensityTone.h"
#include "render/ElementPainter.h"
#include "render/ElementShapes.h"
#include "render/FrameBins.h"
#include "render/FrameCache.h"
#include "render/FramePlan.h"
#include "render/Labels.h"
#include "render/PictureContext.h"
#include "render/PixelCanvas.h"
#include "render/RenderCache.h"

namespace omx {
namespace {

// What the edges of a picture are drawn with, besides the painter: where
// thin lines are added up rather than painted, the canvases to add them up
// on, one per drawing thread, and how many lines there are at most; where
// they lie deepest, the field they were added up on for the whole picture.
struct DenseLines {
  const DensityPlan& plan;
  std::vector<std::unique_ptr<CoverageCanvas>>& canvases;
  std::size_t lines;
  const DensityField& field; // of the rows the plan says are deep
};

// Draws the thin lines of the rows of pixels (a stretch of a band b that the
// plan says is deep), then the band's other edges over them: from the field
// where its tiles are deep; elsewhere, where a line still shows as a line,
// added up pixel by pixel on coverage, as in a block that is only dense.
template <typename DrawEdge>
void drawFieldRows(ElementPainter& part, const PixelCanvas& pixels, int b, const FrameBins& bins,
                   const DenseLines& dense, CoverageCanvas& coverage, DrawEdge& drawEdge) {
  const raster::Limits rows = pixels.limits();
  // The stretches of tiles that are not deep, a few to a block of rows (a
  // busy disc's rim, each side), gathered over a few blocks, their lines
  // then added up in one look at the band's lines that come near them.
  std::array<raster::Limits, 32> shallow;
  std::size_t count = 0;
  // Where each block's stretches start in shallow, the blocks from the
  // first one's top on, one after another.
  std::array<std::size_t, 33> starts{};
  int blocks = 0, firstBlock = 0; // of the picture's blocks of rows
  bool begun = false;
  const auto addUp = [&] {
    if (count == 0) {
      blocks = 0;
      return;
    }
    if (!begun)
      coverage.begin(rows, dense.lines);
    begun = true;
    starts[static_cast<std::size_t>(blocks)] = count;
    constexpr double Rows = DensityPlan::BlockRows;
    bins.forLinesNearShallow(b, [&](const BinItem& item) {
      const QPointF from = bins.pixels(item.x0, item.y0), to = bins.pixels(item.x1, item.y1);
      // The blocks the line reaches, two pixels more each way; in each,
      // the columns it crosses, two more each way, against its stretches.
      const double lowest = std::min(from.y(), to.y()) - 2.0, highest = std::max(from.y(), to.y()) + 2.0;
      const int first = std::max(0, raster::floorInt(lowest / Rows) - firstBlock);
      const int last = std::min(blocks - 1, raster::floorInt(highest / Rows) - firstBlock);
      if (first > last)
        return;
      const double dy = to.y() - from.y();
      const double perRow = dy != 0.0 ? (to.x() - from.x()) / dy : 0.0;
      const double leftmost = std::min(from.x(), to.x()), rightmost = std::max(from.x(), to.x());
      const auto at = [&](double y) { // the line's column at row y, within its ends
        return std::max(leftmost, std::min(rightmost, from.x() + (y - from.y()) * perRow));
      };
      for (int block = first; block <= last; ++block) {
        const std::size_t k0 = starts[static_cast<std::size_t>(block)];
        const std::size_t k1 = starts[static_cast<std::size_t>(block) + 1];
        if (k0 == k1)
          continue;
        double left = leftmost, right = rightmost;
        if (dy != 0.0) {
          const double a = at(shallow[k0].top - 2.0), c = at(shallow[k0].bottom + 2.0);
          left = std::min(a, c);
          right = std::max(a, c);
        }
        for (std::size_t k = k0; k < k1; ++k)
          if (right + 2.0 >= shallow[k].left && left - 2.0 <= shallow[k].right)
            coverage.line(shallow[k], from.x(), from.y(), to.x(), to.y(), qPremultiply(item.value));
      }
    });
    count = 0;
    blocks = 0;
  };
  // The blocks one after another, a block's stretches in as many looks as
  // they take.
  const auto openBlock = [&](int top) {
    if (blocks + 1 >= static_cast<int>(starts.size()))
      addUp();
    if (blocks == 0)
      firstBlock = top / DensityPlan::BlockRows;
    starts[static_cast<std::size_t>(blocks++)] = count;
  };
  for (int top = rows.top; top < rows.bottom;) {
    const int bottom = std::min(rows.bottom, (top / DensityPlan::BlockRows + 1) * DensityPlan::BlockRows);
    bool open = false;
    dense.field.forShallow(top, rows.left, rows.right, [&](int left, int right) {
      if (count == shallow.size()) {
        addUp();
        open = false;
      }
      if (!open)
        openBlock(top);
      open = true;
      shallow[count++] = raster::Limits{left, top, right, bottom};
    });
    if (!open)
      openBlock(top);
    top = bottom;
  }
  addUp();
  if (begun)
    coverage.resolve(pixels);
  dense.field.resolve(pixels, rows.top, rows.bottom);
  if (bins.anyWholeEdges())
    bins.forEdgesIn(b, [&](const BinItem& item) {
      if (item.x0 == BinItem::Whole)
        drawEdge(part, item);
    });
}

// Draws the edges of band b: one after another in the order of its lists,
// except in the stretches of rows the plan says are dense, where the thin
// lines are added up on coverage (or, where deep, were added up on the
// field) and their ink put into the image first, and the other edges then
// drawn over them.
template <typename DrawEdge>
void drawBandEdges(QPainter& painter, const QRect& band, int b, const PictureContext& context,
                   const FrameBins& bins, const DenseLines& dense, CoverageCanvas& coverage,
                   PassFrames& frames, TextureLookup& textures, ElementPainter& elements, DrawEdge&& drawEdge) {
  bool anyDense = false;
  dense.plan.forRuns(band.top(), band.top() + band.height(),
                     [&](int, int, DensityPlan::Kind kind) { anyDense |= kind != DensityPlan::Kind::Painted; });
  if (!anyDense) {
    bins.forEdgesIn(b, [&](const BinItem& item) { drawEdge(elements, item); });
    return;
  }
  dense.plan.forRuns(band.top(), band.top() + band.height(), [&](int top, int bottom, DensityPlan::Kind kind) {
    const QRect rows(band.left(), top, band.width(), bottom - top);
    painter.save();
    painter.setClipRect(rows, Qt::IntersectClip);
    ElementPainter part(painter, context, QRectF(rows), frames, textures);
    const PixelCanvas pixels = PixelCanvas::of(painter, QRectF(rows));
    if (kind == DensityPlan::Kind::Painted || !pixels.valid()) {
      bins.forEdgesIn(b, [&](const BinItem& item) { drawEdge(part, item); });
    } else if (kind == DensityPlan::Kind::Added) {
      coverage.begin(pixels.limits(), dense.lines);
      bool others = false;
      bins.forEdgesIn(b, [&](const BinItem& item) {
        if (item.x0 == BinItem::Whole) {
          others = true;
          return;
        }
        const QPointF from = bins.pixels(item.x0, item.y0), to = bins.pixels(item.x1, item.y1);
        coverage.line(from.x(), from.y(), to.x(), to.y(), qPremultiply(item.value));
      });
      coverage.resolve(pixels);
      if (others)
        bins.forEdgesIn(b, [&](const BinItem& item) {
          if (item.x0 == BinItem::Whole)
            drawEdge(part, item);
        });
    } else {
      drawFieldRows(part, pixels, b, bins, dense, coverage, drawEdge);
    }
    painter.restore();
  });
}

// Draws the bands of plan with drawing threads, each band from what the
// shared pass put into its lists, then the labels. Returns the pixels of
// the filtered draws of frames.
double drawBands(QImage& image, const FramePlan& plan, int drawing, const PictureContext& context,
                 const ElementOrder& order, const FrameBins& bins, const std::vector<PlacedLabel>& labels,
                 const QColor& background, ScaledFrames& scaled, const DenseLines& dense) {
  // What a worker finds once and uses again in every band it draws: the
  // textures of paths, the scaled frames; found without a lock after the
  // first band.
  struct Worker {
    explicit Worker(ScaledFrames& shared) : frames(shared) {}
    PassFrames frames;
    TextureLookup textures;
    double filteredPixels = 0.0;
  };
  std::vector<std::unique_ptr<Worker>> workers(static_cast<std::size_t>(drawing));
  if (dense.plan.any() && dense.canvases.size() < workers.size())
    dense.canvases.resize(workers.size());
  BandedRenderer::render(image, plan.bands(), drawing, [&](QPainter& painter, const QRect& band, int b, int worker) {
    std::unique_ptr<Worker>& state = workers[static_cast<std::size_t>(worker)];
    if (!state)
      state = std::make_unique<Worker>(scaled);
    painter.fillRect(band, background);
    painter.save();
    ElementPainter elements(painter, context, QRectF(band), state->frames, state->textures);
    EdgeShape edgeShape;
    edgeShape.points.reserve(16);
    const auto drawEdge = [&](ElementPainter& into, const BinItem& item) {
      if (item.x0 != BinItem::Whole) {
        into.drawLine(bins.pixels(item.x0, item.y0), bins.pixels(item.x1, item.y1), item.value);
        return;
      }
      if (item.y0 == BinItem::Prepared) {
        into.drawLong(bins.look(item));
        return;
      }
      const edge e = order.edgeAt(item.value);
      if (shapeEdge(context, e, edgeShape))
        into.drawEdge(e, edgeShape);
    };
    if (dense.plan.any()) {
      std::unique_ptr<CoverageCanvas>& coverage = dense.canvases[static_cast<std::size_t>(worker)];
      if (!coverage)
        coverage = std::make_unique<CoverageCanvas>();
      drawBandEdges(painter, band, b, context, bins, dense, *coverage, state->frames, state->textures, elements,
                    drawEdge);
    } else {
      bins.forEdgesIn(b, [&](const BinItem& item) { drawEdge(elements, item); });
    }
    elements.beginNodes();
    NodeShape nodeShape;
    bins.forNodesIn(b, [&](const BinItem& item) {
      if (item.x0 != BinItem::Whole) {
        elements.drawDot(bins.pixels(item.x0, item.y0), item.value);
        return;
      }
      if (item.y0 == BinItem::Prepared) {
        elements.drawLong(bins.look(item));
        return;
      }
      const node n = order.nodeAt(item.value);
      shapeNode(context, n, nodeShape);
      elements.drawNode(n, nodeShape);
    });
    drawLabels(elements, labels);
    painter.restore();
    state->filteredPixels += elements.filteredPixels();
  });
  double filteredPixels = 0.0;
  for (const std::unique_ptr<Worker>& worker : workers)
    if (worker)
      filteredPixels += worker->filteredPixels;
  return filteredPixels;
}

} // namespace

std::shared_ptr<RenderCache> GlGraphRenderer::makeCache() {
  return std::make_shared<RenderCache>();
}

GlGraphRenderer::Drawn GlGraphRenderer::render(const GlGraphInputData& data, const Camera& camera, QImage& image,
                                               const QSizeF& viewport, int threads, const QColor& background,
                                               RenderCache* cache) {
  Drawn drawn;
  if (image.isNull())
    return drawn;
  std::shared_ptr<RenderCache> own;
  if (!cache) {
    own = makeCache();
    cache = own.get();
  }
  PictureContext context;
  if (!makePicture(data, camera, viewport, cache->parallel, context)) {
    QPainter painter(&image);
    painter.fillRect(QRectF(QPointF(0.0, 0.0), viewport), background);
    return drawn;
  }
  // A cache in use by another picture (of another thread) keeps its state
  // for that one; its scaled frames serve both.
  std::unique_lock<std::mutex> lock(cache->mutex, std::try_to_lock);
  std::unique_ptr<RenderCache::Picture> ownState;
  RenderCache::Picture* state = &cache->picture;
  if (!lock.owns_lock()) {
    ownState = std::make_unique<RenderCache::Picture>();
    state = ownState.get();
  }

  // Plan, select, bin, draw.
  const std::size_t estimate = state->lastWork > 0
                                   ? state->lastWork
                                   : std::size_t(context.graph->numberOfNodes()) + context.graph->numberOfEdges();
  const FramePlan plan(image, threads, estimate);
  const Selection selection = state->selection.select(context, camera, viewport, plan.threads());
  // Where the last picture had deep rows, this one is likely to: its thin
  // lines are added up on the field by the shared pass itself, which visits
  // each of them anyway (the grids hold every row; which are deep is known
  // only after the pass).
  const int width = static_cast<int>(std::ceil(std::min(context.picture.width(), 1e6)));
  const int height = static_cast<int>(std::ceil(std::max(0.0, std::min(context.picture.height(), 1e6))));
  const bool walkInPass = state->field.usedLast() && cache->fieldLines < DensityPlan::Never &&
                          cache->denseLines < DensityPlan::Never;
  if (walkInPass)
    state->field.beginLines(width, height, plan.threads());
  const FrameBins::Totals totals = state->bins.bin(context, state->selection.order(), selection, plan,
                                                   walkInPass ? &state->field : nullptr);
  // What the long elements take in every band they cross, once.
  state->bins.prepareLong(context, state->selection.order(), plan, QRectF(image.rect()) | context.picture,
                          cache->frames);
  drawn.edges = totals.edges;
  drawn.nodes = totals.nodes;
  std::vector<LabelCandidate> candidates = state->bins.labelCandidates();
  const std::vector<PlacedLabel> labels = placeLabels(candidates, context.picture, QFont());
  drawn.labels = labels.size();
  state->lastWork = std::max<std::size_t>(1, totals.work);
  // Where the thin lines would paint their pixels over and over, they are
  // added up instead (DensityPlan).
  const std::vector<double> fragments = state->bins.lineFragmentsByRow();
  const DensityPlan density(fragments, width, cache->denseLines, cache->fieldLines);
  if (density.anyField()) {
    // The deepest rows' lines, each walked once for the whole picture.
    const bool walked = walkInPass && state->field.begunFor(width, height, plan.threads());
    if (!walked)
      state->field.beginLines(width, height, plan.threads());
    state->field.resolveRows(density.fieldTop(), density.fieldBottom());
    // A tile is left to the field where its lines are, on the average,
    // as deep as the tone curve's knee: painted, they would be three
    // quarters dark, and no line shows alone.
    state->bins.addUpLines(state->field, plan, DensityToneKnee, walked);
  } else {
    state->field.unused();
  }
  drawn.filteredPixels = drawBands(image, plan, plan.drawingThreads(totals.work), context, state->selection.order(),
                                   state->bins, labels, background, cache->frames,
                                   DenseLines{density, state->coverage, totals.edges, state->field});
  return drawn;
}

} // namespace omx
