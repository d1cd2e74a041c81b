#pragma once

#include <QImage>
#include <QRectF>
#include <QTransform>

namespace omx {

// The part of a filtered image draw that a view shows, made ready so that
// its cost follows the pixels it covers, not the size of the whole draw.
//
// A draw of image's texels source into the rectangle target (in local
// coordinates that toView turns and shifts, never scales, onto the view)
// is cut to the texels that the pixels of visible (in the view's
// coordinates) sample, and a texel more each way, so that a smoothing
// painter draws those pixels as it would draw them from the whole draw;
// the sides of the draw that show stay where they were. Where one texel
// covers many pixels, those texels are first sampled, bilinear, at an odd
// number of places per texel that includes its middle (the bilinear surface
// through them is the same), so that the painter never stretches a texel
// over more than MaxStretch pixels: a painter filters such stretches
// slowly, and loses precision far from the image.
struct ImageClip {
  // Pixels a texel of what is drawn covers at the most.
  static constexpr double MaxStretch = 128.0;

  QRectF target; // local coordinates, within target
  QImage image;  // what to draw: image itself, or its texels sampled finer
  QRectF source; // texels of image

  bool empty() const { return target.isEmpty(); }
  // The pixels of the rectangle that is drawn, about.
  double pixels() const { return target.width() * target.height(); }
};

// Cuts the draw to visible; an empty clip when nothing of it shows, or when
// any measure is not finite. source is taken within image's rectangle.
ImageClip clipImage(const QRectF& target, const QImage& image, const QRectF& source, const QTransform& toView,
                    const QRectF& visible);

// The box, in target's coordinates, of what the rectangle visible of the
// view shows of target, when fromView maps the view's coordinates onto
// target's; empty when nothing of it shows.
QRectF shownPart(const QRectF& target, const QTransform& fromView, const QRectF& visible);

} // namespace omx
