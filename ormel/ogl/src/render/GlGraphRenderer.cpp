#include "render/GlGraphRenderer.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSizeF>

#include <ormel/Graph.h>

#include "render/BandedRenderer.h"
#include "render/ElementPainter.h"
#include "render/ElementShapes.h"
#include "render/FrameBins.h"
#include "render/FrameCache.h"
#include "render/FramePlan.h"
#include "render/Labels.h"
#include "render/PictureContext.h"
#include "render/RenderCache.h"

namespace omx {
namespace {

// Draws the bands of plan with drawing threads, each band from what the
// shared pass put into its lists, then the labels. Returns the pixels of
// the filtered draws of frames.
double drawBands(QImage& image, const FramePlan& plan, int drawing, const PictureContext& context,
               const ElementOrder& order, const FrameBins& bins, const std::vector<PlacedLabel>& labels,
               const QColor& background, ScaledFrames& scaled) {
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
  BandedRenderer::render(image, plan.bands(), drawing, [&](QPainter& painter, const QRect& band, int b, int worker) {
    std::unique_ptr<Worker>& state = workers[static_cast<std::size_t>(worker)];
    if (!state)
      state = std::make_unique<Worker>(scaled);
    painter.fillRect(band, background);
    painter.save();
    ElementPainter elements(painter, context, QRectF(band), state->frames, state->textures);
    EdgeShape edgeShape;
    edgeShape.points.reserve(16);
    bins.forEdgesIn(b, [&](const BinItem& item) {
      if (item.x0 != BinItem::Whole) {
        elements.drawLine(bins.pixels(item.x0, item.y0), bins.pixels(item.x1, item.y1), item.value);
        return;
      }
      const edge e = order.edgeAt(item.value);
      if (shapeEdge(context, e, edgeShape))
        elements.drawEdge(e, edgeShape);
    });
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
  drawn.filteredPixels = drawBands(image, plan, plan.drawingThreads(totals.work), context,
                                   state->selection.order(), state->bins, labels, background, cache->frames);
  return drawn;
}

} // namespace omx
