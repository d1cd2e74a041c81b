#pragma once

#include <ormel/OglExport.h>

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

namespace omx {

// What part of the drawing a view shows: the world point at the centre of
// the viewport and a zoom factor relative to "the scene box fits the
// viewport". Independent of the viewport's size, so a resized window or an
// image of another size shows the same region.
class ORMEL_OGL_EXPORT Camera {
public:
  QPointF center() const { return center_; }
  void setCenter(const QPointF& c) { center_ = c; }
  double zoom() const { return zoom_; }
  // Zoom factors are kept within [1e-4, 1e4].
  void setZoom(double z);

  // The box that zoom 1 fits into the viewport (with a small margin).
  QRectF sceneBox() const { return sceneBox_; }
  void setSceneBox(const QRectF& box);

  // Pixels per world unit for a viewport of that size.
  double scale(const QSizeF& viewport) const;
  // World to viewport pixels, for a viewport of that size.
  QTransform worldToScreen(const QSizeF& viewport) const;

  // Moves the centre by a displacement given in viewport pixels.
  void pan(const QPointF& pixels, const QSizeF& viewport);
  // Multiplies the zoom by factor, keeping the world point under the pixel
  // anchor in place.
  void zoomAt(double factor, const QPointF& anchor, const QSizeF& viewport);

private:
  QPointF center_{0.0, 0.0};
  double zoom_ = 1.0;
  QRectF sceneBox_{-1.0, -1.0, 2.0, 2.0};
};

} // namespace omx
