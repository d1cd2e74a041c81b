#include <ormel/GlGraphRenderer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <ormel/AnimatedTexture.h>
#include <ormel/Camera.h>
#include <ormel/ColorProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>
#include <ormel/TextureManager.h>

#include "RenderRoles.h"

namespace omx {
namespace {

// Texture of each path met during one pass. Elements mostly share a few
// paths, often in runs, so the last path is compared first and the manager is
// asked once per distinct path.
class TextureLookup {
public:
  const AnimatedTexture* find(const std::string& path) {
    if (path.empty())
      return nullptr;
    if (lastPath_ && *lastPath_ == path)
      return last_;
    auto it = seen_.find(path);
    if (it == seen_.end()) {
      const AnimatedTexture* texture = TextureManager::instance().texture(path);
      if (texture && texture->frameCount() < 1)
        texture = nullptr;
      it = seen_.emplace(path, texture).first;
    }
    lastPath_ = &it->first; // map keys do not move
    last_ = it->second;
    return last_;
  }

private:
  std::map<std::string, const AnimatedTexture*> seen_;
  const std::string* lastPath_ = nullptr;
  const AnimatedTexture* last_ = nullptr;
};

QColor toQColor(const Color& c) {
  return QColor(c.r, c.g, c.b, c.a);
}

// Everything one pass needs, computed once.
struct Pass {
  const Graph* graph;
  RenderRoles roles;
  QTransform toScreen;
  double scale;
  QRectF visible;
  QTransform base; // the painter's transform when the pass began
};

QPointF screenPoint(const Pass& pass, const Coord& c) {
  return pass.toScreen.map(QPointF(c.x, c.y));
}

// Draws the frame along the polyline, as a band of that thickness: the frame's
// width is spread over the whole length, each segment showing its share.
void drawTexturedBand(QPainter& painter, const Pass& pass, const std::vector<QPointF>& points,
                      double thickness, const QImage& frame) {
  double total = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i)
    total += std::hypot(points[i].x() - points[i - 1].x(), points[i].y() - points[i - 1].y());
  if (!(total > 0.0))
    return;
  const double frameWidth = frame.width();
  const double frameHeight = frame.height();
  double covered = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const QPointF& from = points[i - 1];
    const double dx = points[i].x() - from.x();
    const double dy = points[i].y() - from.y();
    const double length = std::hypot(dx, dy);
    if (!(length > 0.0))
      continue;
    const double ux = dx / length;
    const double uy = dy / length;
    // Band coordinates: x along the segment from its start, y across it.
    const QTransform segment(ux, uy, -uy, ux, from.x(), from.y());
    painter.setWorldTransform(segment * pass.base);
    const QRectF source(frameWidth * covered / total, 0.0, frameWidth * length / total,
                        frameHeight);
    painter.drawImage(QRectF(0.0, -thickness / 2.0, length, thickness), frame, source);
    covered += length;
  }
  painter.setWorldTransform(pass.base);
}

void drawEdges(QPainter& painter, const Pass& pass, TextureLookup& textures) {
  const RenderRoles& roles = pass.roles;
  std::vector<QPointF> points; // reused by every edge
  points.reserve(16);
  bool penSet = false;
  Color penColor;
  double penWidth = 0.0;

  std::unique_ptr<Iterator<edge>> it(pass.graph->getEdgeIterator());
  while (it->hasNext()) {
    const edge e = it->next();
    const std::pair<node, node>& ends = pass.graph->getEnds(e);
    const std::vector<Coord>& bends = roles.layout->getEdgeValue(e);
    points.clear();
    points.push_back(screenPoint(pass, roles.layout->getNodeValue(ends.first)));
    for (const Coord& bend : bends)
      points.push_back(screenPoint(pass, bend));
    points.push_back(screenPoint(pass, roles.layout->getNodeValue(ends.second)));

    const double thickness = std::max(1.0, std::abs(roles.size->getEdgeValue(e).width) * pass.scale);
    double left = points.front().x(), right = left;
    double top = points.front().y(), bottom = top;
    for (const QPointF& p : points) {
      left = std::min(left, p.x());
      right = std::max(right, p.x());
      top = std::min(top, p.y());
      bottom = std::max(bottom, p.y());
    }
    const double half = thickness / 2.0;
    if (right + half < pass.visible.left() || left - half > pass.visible.right() ||
        bottom + half < pass.visible.top() || top - half > pass.visible.bottom())
      continue;

    const AnimatedTexture* texture =
        roles.texture ? textures.find(roles.texture->getEdgeValue(e)) : nullptr;
    if (texture) {
      const int value = roles.frame ? roles.frame->getEdgeValue(e) : 0;
      drawTexturedBand(painter, pass, points, thickness, texture->frameFor(value));
      continue;
    }
    const Color& color = roles.color->getEdgeValue(e);
    // A new pen only when it changes: most edges share colour and width.
    if (!penSet || color != penColor || thickness != penWidth) {
      painter.setPen(QPen(QBrush(toQColor(color)), thickness, Qt::SolidLine, Qt::FlatCap,
                          Qt::RoundJoin));
      penSet = true;
      penColor = color;
      penWidth = thickness;
    }
    painter.drawPolyline(points.data(), static_cast<int>(points.size()));
  }
}

void drawNodes(QPainter& painter, const Pass& pass, TextureLookup& textures) {
  const RenderRoles& roles = pass.roles;
  painter.setPen(Qt::NoPen);
  bool brushSet = false;
  Color brushColor;

  std::unique_ptr<Iterator<node>> it(pass.graph->getNodeIterator());
  while (it->hasNext()) {
    const node n = it->next();
    const QPointF centre = screenPoint(pass, roles.layout->getNodeValue(n));
    const Size& size = roles.size->getNodeValue(n);
    const double w = std::abs(size.width) * pass.scale;
    const double h = std::abs(size.height) * pass.scale;
    const QRectF rect(centre.x() - w / 2.0, centre.y() - h / 2.0, w, h);
    if (!rect.intersects(pass.visible))
      continue;

    const AnimatedTexture* texture =
        roles.texture ? textures.find(roles.texture->getNodeValue(n)) : nullptr;
    if (texture) {
      const int value = roles.frame ? roles.frame->getNodeValue(n) : 0;
      painter.drawImage(rect, texture->frameFor(value));
      continue;
    }
    const Color& color = roles.color->getNodeValue(n);
    if (!brushSet || color != brushColor) {
      painter.setBrush(toQColor(color));
      brushSet = true;
      brushColor = color;
    }
    painter.drawEllipse(rect);
  }
}

} // namespace

void GlGraphRenderer::render(const GlGraphInputData& data, const Camera& camera, QPainter& painter,
                             const QSizeF& viewport) {
  const Graph* graph = data.getGraph();
  const double scale = camera.scale(viewport);
  if (!graph || !(scale > 0.0))
    return;

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  const Pass pass{graph,
                  resolveRenderRoles(data),
                  camera.worldToScreen(viewport),
                  scale,
                  QRectF(QPointF(0.0, 0.0), viewport),
                  painter.worldTransform()};
  TextureLookup textures;
  drawEdges(painter, pass, textures);
  drawNodes(painter, pass, textures);
  painter.restore();
}

} // namespace omx
