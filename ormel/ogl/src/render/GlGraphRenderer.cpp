#include "render/GlGraphRenderer.h"

#include <algorithm>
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
// on, one per drawing thread, and how many lines there are at most.
struct DenseLines {
  const DensityPlan& plan;
  std::vector<std::unique_ptr<CoverageCanvas>>& canvases;
  std::size_t lines;
};

// Draws the edges of band b: one after another in the order of its lists,
// except in the stretches of rows the plan says are dense, where the thin
// lines are added up on coverage and their ink put into the image first,
// and the other edges then drawn over them.
template <typename DrawEdge>
void drawBandEdges(QPainter& painter, const QRect& band, int b, const PictureContext& context,
                   const FrameBins& bins, const DenseLines& dense, CoverageCanvas& coverage,
                   PassFrames& frames, TextureLookup& textures, ElementPainter& elements, DrawEdge&& drawEdge) {
  bool anyDense = false;
  dense.plan.forRuns(band.top(), band.top() + band.height(), [&](int, int, bool d) { anyDense |= d; });
  if (!anyDense) {
    bins.forEdgesIn(b, [&](const BinItem& item) { drawEdge(elements, item); });
    return;
  }
  dense.plan.forRuns(band.top(), band.top() + band.height(), [&](int top, int bottom, bool isDense) {
    const QRect rows(band.left(), top, band.width(), bottom - top);
    painter.save();
    painter.setClipRect(rows, Qt::IntersectClip);
    ElementPainter part(painter, context, QRectF(rows), frames, textures);
    const PixelCanvas pixels = PixelCanvas::of(painter, QRectF(rows));
    if (!isDense || !pixels.valid()) {
      bins.forEdgesIn(b, [&](const BinItem& item) { drawEdge(part, item); });
    } else {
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
  const FrameBins::Totals totals = state->bins.bin(context, state->selection.order(), selection, plan);
  drawn.edges = totals.edges;
  drawn.nodes = totals.nodes;
  std::vector<LabelCandidate> candidates = state->bins.labelCandidates();
  const std::vector<PlacedLabel> labels = placeLabels(candidates, context.picture, QFont());
  drawn.labels = labels.size();
  state->lastWork = std::max<std::size_t>(1, totals.work);
  // Where the thin lines would paint their pixels over and over, they are
  // added up instead (DensityPlan).
  const DensityPlan density(state->bins.lineFragmentsByRow(),
                            static_cast<int>(std::ceil(std::min(context.picture.width(), 1e6))), cache->denseLines);
  drawn.filteredPixels = drawBands(image, plan, plan.drawingThreads(totals.work), context, state->selection.order(),
                                   state->bins, labels, background, cache->frames,
                                   DenseLines{density, state->coverage, totals.edges});
  return drawn;
}

} // namespace omx
