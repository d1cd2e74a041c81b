#pragma once

#include <ormel/OglExport.h>

#include <functional>

class QImage;
class QPainter;
class QRect;

namespace omx {

// Draws one picture into an image with several threads: the image's rows are
// cut into horizontal bands, and each band is drawn by its own thread, with
// its own painter on the band's share of the image's memory. The picture is
// the one a single painter on the whole image draws, band for band.
class ORMEL_OGL_EXPORT BandedRenderer {
public:
  // Called once per band, at the same time on several threads: painter
  // reaches only the band, in the coordinates of the whole image (it is
  // translated and clipped to the band); band is that rectangle, in those
  // coordinates. Must read only data that nothing changes while it runs.
  using DrawBand = std::function<void(QPainter& painter, const QRect& band)>;

  // Draws image by bands with at most threads threads (below 1: one per
  // processor), the calling one included, and returns when every band is
  // drawn. An image that is not 32 bits per pixel, or too low to be cut,
  // is drawn in one band on the calling thread.
  static void render(QImage& image, int threads, const DrawBand& draw);

  // The number of threads that render() uses when asked for fewer than one.
  static int defaultThreadCount();
};

} // namespace omx
