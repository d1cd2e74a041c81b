#include <ormel/Camera.h>

#include <algorithm>
#include <cmath>

namespace omx {
namespace {

constexpr double MIN_ZOOM = 1e-4;
constexpr double MAX_ZOOM = 1e4;
// Share of the viewport left free around the scene box at zoom 1, so that
// nodes on the border are not cut by the window's edge.
constexpr double MARGIN = 0.05;

} // namespace

void Camera::setZoom(double z) {
  if (!std::isfinite(z))
    return;
  zoom_ = std::clamp(z, MIN_ZOOM, MAX_ZOOM);
}

void Camera::setSceneBox(const QRectF& box) {
  sceneBox_ = box.normalized();
}

double Camera::scale(const QSizeF& viewport) const {
  const double vw = viewport.width();
  const double vh = viewport.height();
  if (!(vw > 0.0) || !(vh > 0.0))
    return 0.0;
  const double bw = sceneBox_.width();
  const double bh = sceneBox_.height();
  // A box that is flat in one direction (a single row of nodes without size,
  // say) fits by the other one; a box without any extent counts as a unit box.
  double fit;
  if (bw > 0.0 && bh > 0.0)
    fit = std::min(vw / bw, vh / bh);
  else if (bw > 0.0)
    fit = vw / bw;
  else if (bh > 0.0)
    fit = vh / bh;
  else
    fit = std::min(vw, vh);
  return zoom_ * fit * (1.0 - MARGIN);
}

QTransform Camera::worldToScreen(const QSizeF& viewport) const {
  const double s = scale(viewport);
  return QTransform(s, 0.0, 0.0, s, viewport.width() / 2.0 - s * center_.x(),
                    viewport.height() / 2.0 - s * center_.y());
}

void Camera::pan(const QPointF& pixels, const QSizeF& viewport) {
  const double s = scale(viewport);
  if (s <= 0.0)
    return;
  center_ += pixels / s;
}

void Camera::zoomAt(double factor, const QPointF& anchor, const QSizeF& viewport) {
  const double s = scale(viewport);
  if (s <= 0.0 || !(factor > 0.0))
    return;
  const QPointF fromCenter = anchor - QPointF(viewport.width() / 2.0, viewport.height() / 2.0);
  const QPointF worldAnchor = center_ + fromCenter / s;
  setZoom(zoom_ * factor);
  // The zoom may have hit a limit: place the centre with the scale reached.
  center_ = worldAnchor - fromCenter / scale(viewport);
}

} // namespace omx
