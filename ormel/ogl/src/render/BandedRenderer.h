#pragma once

#include <functional>
#include <vector>

class QImage;
class QPainter;
class QRect;
class QSize;
class QThreadPool;

namespace omx {

// Draws one picture into an image with several threads: the image's rows are
// cut into horizontal bands, and each band is drawn by one thread, with its
// own painter on the band's share of the image's memory. The picture is the
// one a single painter on the whole image draws, band for band. Internal to
// the renderer and its tests: not exported.
class BandedRenderer {
public:
  // Called once per band, at the same time on several threads: painter
  // reaches only the band, in the coordinates of the whole image (it is
  // translated and clipped to the band); band is that rectangle, in those
  // coordinates. Must read only data that nothing changes while it runs.
  using DrawBand = std::function<void(QPainter& painter, const QRect& band)>;
  // The same, with the band's index among the bands, and the index of the
  // worker drawing it (0 for the calling thread, up to threads - 1): a
  // worker draws one band at a time, so that what it keeps under its index
  // is its own.
  using DrawBandAt = std::function<void(QPainter& painter, const QRect& band, int index, int worker)>;

  // Draws image by bands with at most threads threads (below 1: one per
  // processor), the calling one included, one band per thread, and returns
  // when every band is drawn. An image that is not 32 bits per pixel, or too
  // low to be cut, is drawn in one band on the calling thread. The tests'
  // reference for drawing by bands.
  static void render(QImage& image, int threads, const DrawBand& draw);

  // Draws the given bands of image, rows of it that do not overlap, as
  // bands(), with at most threads threads (below 1: one per processor),
  // each taking the next band not yet drawn until none is left. One band
  // covering the image is drawn with a painter on the whole image.
  static void render(QImage& image, const std::vector<QRect>& bands, int threads, const DrawBandAt& draw);

  // count bands (at least 1, at most one a row) of equal height, to a row,
  // covering an image of that size from top to bottom.
  static std::vector<QRect> bands(const QSize& size, int count);

  // Threads kept for drawing alone, apart from the application's global
  // pool, so that long work queued there never delays a redraw; never
  // expired, so that a redraw does not start threads. For parallelFor().
  static QThreadPool& pool();

  // Bands lower than this many rows are not worth a painter and a thread
  // of their own.
  static constexpr int MinBandHeight = 16;

  // The number of threads that render() uses when asked for fewer than one.
  static int defaultThreadCount();
};

} // namespace omx
