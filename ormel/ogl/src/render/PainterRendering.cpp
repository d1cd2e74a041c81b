/*
 * Draws a graph through a QPainter in a single pass on the calling thread. The pass resolves the
 * picture's context first, then walks the edges and after them the nodes, so that nodes cover
 * edges, and gathers label candidates during the node walk to place and draw them on top at the
 * end. Elements faded to nothing or lying outside the visible rectangle are skipped, and the
 * returned counts cover what was drawn.
 */
#include "PainterRendering.h"

#include <memory>
#include <vector>

#include <QPainter>
#include <QRectF>
#include <QSizeF>

#include <ormel/GlScene.h>
#include <ormel/Graph.h>

#include "EdgeShapes.h"
#include "ElementPainter.h"
#include "ElementShapes.h"
#include "FrameCache.h"
#include "Labels.h"
#include "PictureContext.h"

namespace omx {

GlGraphRenderer::Drawn renderWithPainter(const GlGraphInputData& data, const Camera& camera, QPainter& painter,
                                         const QSizeF& viewport) {
  return renderWithPainter(data, camera, painter, viewport, QRectF(QPointF(0.0, 0.0), viewport));
}

GlGraphRenderer::Drawn renderWithPainter(const GlGraphInputData& data, const Camera& camera, QPainter& painter,
                                         const QSizeF& viewport, const QRectF& visible) {
  GlGraphRenderer::Drawn drawn;
  ParallelEdgesTable parallel;
  PictureContext context;
  // A failure here leaves the painter untouched and returns the counts as they were initialised,
  // which is why save() comes only afterwards.
  if (!makePicture(data, camera, viewport, parallel, context))
    return drawn;
  painter.save();
  ScaledFrames scaled;
  PassFrames frames(scaled);
  TextureLookup textures;
  ElementPainter elements(painter, context, visible, frames, textures);

  // One shape serves the whole loop, so its point buffer keeps its memory from edge to edge.
  EdgeShape edgeShape;
  edgeShape.points.reserve(16);
  std::unique_ptr<Iterator<edge>> edges(context.graph->getEdgeIterator());
  while (edges->hasNext()) {
    const edge e = edges->next();
    if (!PictureContext::shown(context.edgeOpacity(e)))
      continue;
    if (shapeEdge(context, e, edgeShape) && meets(edgeShape, visible)) {
      elements.drawEdge(e, edgeShape);
      ++drawn.edges;
    }
  }

  elements.beginNodes();
  NodeShape nodeShape;
  std::vector<LabelCandidate> candidates;
  LabelCandidate candidate;
  std::unique_ptr<Iterator<node>> nodes(context.graph->getNodeIterator());
  while (nodes->hasNext()) {
    const node n = nodes->next();
    if (!PictureContext::shown(context.nodeOpacity(n)))
      continue;
    shapeNode(context, n, nodeShape);
    if (meets(nodeShape, visible)) {
      elements.drawNode(n, nodeShape);
      ++drawn.nodes;
    }
    // Candidates are taken from nodes outside visible too, and placed against the whole picture:
    // which labels win their place then does not depend on the part being drawn, and parts drawn
    // separately agree.
    if (context.roles.label && labelCandidate(context, n, candidate))
      candidates.push_back(candidate);
  }
  const std::vector<PlacedLabel> labels = placeLabels(candidates, context.picture, painter.font());
  drawLabels(elements, labels);
  drawn.labels = labels.size();
  drawn.filteredPixels = elements.filteredPixels();
  painter.restore();
  return drawn;
}

void drawScene(const GlScene& scene, QPainter& painter, const QSizeF& viewport) {
  painter.fillRect(QRectF(QPointF(0.0, 0.0), viewport), scene.backgroundColor());
  renderWithPainter(*scene.getGlGraphComposite()->getInputData(), scene.getCamera(), painter, viewport);
}

void drawScene(const GlScene& scene, QPainter& painter, const QSizeF& viewport, const QRectF& visible) {
  painter.fillRect(visible, scene.backgroundColor());
  renderWithPainter(*scene.getGlGraphComposite()->getInputData(), scene.getCamera(), painter, viewport, visible);
}

} // namespace omx
