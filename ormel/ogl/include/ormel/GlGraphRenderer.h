#pragma once

#include <ormel/OglExport.h>

class QPainter;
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
};

} // namespace omx
