#pragma once

#include <QImage>
#include <QRectF>
#include <QTransform>

#include "PixelCanvas.h"

namespace omx {

// Draws the texels source of image onto the rectangle target, whose local
// coordinates toCanvas turns and shifts onto those of canvas, straight into
// the canvas's pixels: what a painter with smoothing on draws for
// drawImage(target, image, source) under that transform, at that opacity.
// Each pixel centre is mapped back into the texels (16.16 fixed point,
// stepped along the row), filtered bilinear among the texels of source
// (the texels at its sides repeated beyond them), blended source-over with
// the pixel's share of the rectangle (its rim antialiased) times the
// opacity. Only the rows and columns of the rectangle within the canvas's
// limits are visited, and texels that are wholly clear cost no blend.
//
// False, with nothing drawn, when the draw is one for the painter: an
// invalid canvas, an image that is not premultiplied ARGB32, a transform
// that scales, shears, mirrors or is not affine, or measures beyond the
// fixed-point range. True when drawn, or when there was nothing to draw.
bool drawTurnedImage(const PixelCanvas& canvas, const QRectF& target, const QImage& image, const QRectF& source,
                     const QTransform& toCanvas, double opacity);

} // namespace omx
