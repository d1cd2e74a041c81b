#include <ormel/GlScene.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <QImage>

#include <ormel/Graph.h>
#include "render/GlGraphRenderer.h"
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>

#include "render/RenderRoles.h"

namespace omx {

GlScene::GlScene(Graph* g) : composite_(g), cache_(GlGraphRenderer::makeCache()) {
  centerScene();
}

void GlScene::setGraph(Graph* g) {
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
    const double hw = std::abs(s.width) / 2.0;
    const double hh = std::abs(s.height) / 2.0;
    include(c.x - hw, c.y - hh, c.x + hw, c.y + hh);
  }
  std::unique_ptr<Iterator<edge>> edges(g->getEdgeIterator());
  while (edges->hasNext()) {
    for (const Coord& bend : roles.layout->getEdgeValue(edges->next()))
      include(bend.x, bend.y, bend.x, bend.y);
  }
  if (!any)
    return unitBox;
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

void GlScene::draw(QImage& image, int threads) const {
  GlGraphRenderer::render(*composite_.getInputData(), camera_, image, QSizeF(image.size()), threads, background_,
                          cache_.get());
}

} // namespace omx
