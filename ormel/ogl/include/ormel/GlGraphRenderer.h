#pragma once

#include <ormel/OglExport.h>

class QPainter;
class QRectF;
class QSizeF;

namespace omx {

class Camera;
class GlGraphInputData;

// Draws a graph from its rendering data into any QPainter: every edge (a
// line, or a band along the line showing the edge's texture frame; a small
// loop for a self-loop, gentle curves for edges that share both ends; with
// arrowheads where the graph's "viewArrow" asks), then every node (its
// texture frame, or an ellipse of its colour), then the nodes' "viewLabel"
// texts that are large enough to read and do not overlap. A widget and an
// off-screen image drawn with the same data and camera show the same picture.
class ORMEL_OGL_EXPORT GlGraphRenderer {
public:
  static void render(const GlGraphInputData& data, const Camera& camera, QPainter& painter,
                     const QSizeF& viewport);
  // The same, leaving out every element that does not meet visible, a
  // rectangle of viewport pixels: for a painter that reaches only that part
  // of the viewport (one band of an image that several threads draw). Passes
  // on several threads at once, each with its own painter, are safe.
  static void render(const GlGraphInputData& data, const Camera& camera, QPainter& painter,
                     const QSizeF& viewport, const QRectF& visible);
};

} // namespace omx
