#pragma once

#include "render/GlGraphRenderer.h"

class QPainter;
class QRectF;
class QSizeF;

namespace omx {

class Camera;
class GlGraphInputData;
class GlScene;

// The picture drawn with any QPainter, element by element, with nothing kept
// from one picture to the next: every edge, then every node, then the
// labels, as GlScene::draw(QImage&, threads) draws them by bands. Not
// installed, not exported: the tests' reference for the banded picture.

// The whole viewport, or only the elements that meet visible, a rectangle
// of viewport pixels, for a painter that reaches only that part of the
// viewport. Passes on several threads at once, each with its own painter,
// are safe.
GlGraphRenderer::Drawn renderWithPainter(const GlGraphInputData& data, const Camera& camera, QPainter& painter,
                                         const QSizeF& viewport);
GlGraphRenderer::Drawn renderWithPainter(const GlGraphInputData& data, const Camera& camera, QPainter& painter,
                                         const QSizeF& viewport, const QRectF& visible);

// The scene's picture: its background over the viewport (or over visible),
// then its graph.
void drawScene(const GlScene& scene, QPainter& painter, const QSizeF& viewport);
void drawScene(const GlScene& scene, QPainter& painter, const QSizeF& viewport, const QRectF& visible);

} // namespace omx
