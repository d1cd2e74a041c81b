/*
 * Ties a graph to a camera and gives both to the renderer. The constructor and setGraph both end
 * in centerScene, which takes the box from boundingBox and resets the camera to it. draw computes
 * no box and uses the camera as it stands, so layout or size edits made after that leave the view
 * where it was until centerScene runs again.
 */
#include <ormel/GlScene.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include <QImage>

#include <ormel/Graph.h>
#include "render/GlGraphRenderer.h"
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>

#include "render/EdgeShapes.h"
#include "render/ElementShapes.h"
#include "render/RenderRoles.h"

namespace omx {

GlScene::GlScene(Graph* g) : composite_(g), cache_(GlGraphRenderer::makeCache()) {
  centerScene();
}

void GlScene::setGraph(Graph* g) {
  // Must come before centerScene, which reads the graph back through composite_.
  composite_.setGraph(g);
  centerScene();
}

void GlScene::centerScene() {
  const QRectF box = boundingBox();
  camera_.setSceneBox(box);
  camera_.setCenter(box.center());
  camera_.setZoom(1.0);
}

QRectF GlScene::boundingBox() const {
  const GlGraphInputData& data = *composite_.getInputData();
  const Graph* g = data.getGraph();
  const QRectF unitBox(-0.5, -0.5, 1.0, 1.0);
  if (!g)
    return unitBox;
  const RenderRoles roles = resolveRenderRoles(data);

  // The first rectangle replaces the zeros instead of merging with them, so the origin is not
  // pulled in: a lone 2 by 2 node at (10, 10) gives 9 to 11, not 0 to 11.
  bool any = false;
  double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
  const auto include = [&](double x0, double y0, double x1, double y1) {
    if (!any) {
      left = x0;
      top = y0;
      right = x1;
      bottom = y1;
      any = true;
      return;
    }
    left = std::min(left, x0);
    top = std::min(top, y0);
    right = std::max(right, x1);
    bottom = std::max(bottom, y1);
  };

  std::unique_ptr<Iterator<node>> nodes(g->getNodeIterator());
  while (nodes->hasNext()) {
    const node n = nodes->next();
    const Coord& c = roles.layout->getNodeValue(n);
    const Size& s = roles.size->getNodeValue(n);
    // A negative width would swap left and right: at x = 10, width -4 still spans 8 to 12.
    const double hw = std::abs(s.width) / 2.0;
    const double hh = std::abs(s.height) / 2.0;
    include(c.x - hw, c.y - hh, c.x + hw, c.y + hh);
  }
  // Self-loops stand out of their node by a share of its side, on the side
  // the renderer puts them: the widest loop of each node counts.
  const std::unordered_map<unsigned, QPointF> loops = loopDirections(g, roles.layout);
  std::vector<float> loopWidth; // by node id; below 0: no loop
  std::unique_ptr<Iterator<edge>> edges(g->getEdgeIterator());
  while (edges->hasNext()) {
    const edge e = edges->next();
    const std::vector<Coord>& bends = roles.layout->getEdgeValue(e);
    for (const Coord& bend : bends)
      include(bend.x, bend.y, bend.x, bend.y);
    const auto& ends = g->getEnds(e);
    // Loops with bends are left out here, as their bend points are already in the box.
    if (loops.empty() || ends.first != ends.second || !bends.empty())
      continue;
    // Ids may have gaps, so new slots start at -1, which any real width then beats.
    if (ends.first.id >= loopWidth.size())
      loopWidth.resize(ends.first.id + 1, -1.0f);
    loopWidth[ends.first.id] = std::max(loopWidth[ends.first.id], std::abs(roles.size->getEdgeValue(e).width));
  }
  for (const auto& [id, direction] : loops) {
    const node n(id);
    const Coord& c = roles.layout->getNodeValue(n);
    const Size& s = roles.size->getNodeValue(n);
    const double side = std::min(std::abs(s.width), std::abs(s.height));
    const double diameter = LoopShare * side;
    const QPointF middle = QPointF(c.x, c.y) + loopMiddle(side / 2.0, diameter, direction);
    // Half the line width lies outside the circle: diameter 4 and width 1 reach 2.5 from the
    // middle.
    const double reach = (diameter + loopWidth[id]) / 2.0;
    include(middle.x() - reach, middle.y() - reach, middle.x() + reach, middle.y() + reach);
  }
  // A graph without elements gets the same box as no graph, so the camera never receives an empty
  // one from here.
  if (!any)
    return unitBox;
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

void GlScene::draw(QImage& image, int threads) const {
  // The viewport is the image's own size in pixels, and the scene keeps ownership of the cache.
  GlGraphRenderer::render(*composite_.getInputData(), camera_, image, QSizeF(image.size()), threads, background_,
                          cache_.get());
}

} // namespace omx
