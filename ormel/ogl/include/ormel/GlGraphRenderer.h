#pragma once

#include <ormel/OglExport.h>

class QPainter;
class QSizeF;

namespace omx {

class Camera;
class GlGraphInputData;

// Draws a graph from its rendering data into any QPainter: every edge (a
// line, or a band along the line showing the edge's texture frame), then
// every node (its texture frame, or an ellipse of its colour). A widget and an
// off-screen image drawn with the same data and camera show the same picture.
class ORMEL_OGL_EXPORT GlGraphRenderer {
public:
  static void render(const GlGraphInputData& data, const Camera& camera, QPainter& painter,
                     const QSizeF& viewport);
};

} // namespace omx
