#pragma once


#include <cstddef>
#include <memory>

class QColor;
class QImage;
class QSizeF;

namespace omx {

class Camera;
class GlGraphInputData;
struct RenderCache;

// Draws a graph from its rendering data into an image: every edge (a
// line, or a band along the line showing the edge's texture frame; a small
// loop for a self-loop, gentle curves for edges that share both ends; with
// arrowheads where the graph's "viewArrow" asks), then every node (its
// texture frame, or an ellipse of its colour), then the nodes' "viewLabel"
// texts that are large enough to read and do not overlap. A widget and an
// off-screen image drawn with the same data and camera show the same picture:
// both draw through GlScene::draw(QImage&, threads), which calls this.
//
// What is about a pixel or smaller is drawn without its texture, which
// could not show: a node under 1.5 pixels as a dot of its colour, an edge
// under 1.5 pixels thick as a line one pixel wide in its colour, as faint as
// the share of the pixel it would cover when under a pixel. These go
// straight into the image's pixels rather than through a painter. Where
// such lines would cover a stretch of rows many times over, their optical
// depth is added up per pixel instead and mapped to ink through one tone
// curve, so that the densest parts stay darker than the merely dense ones
// (DensityPlan, CoverageCanvas); elsewhere they are painted.
//
// Many edges between the same two nodes fan out within the spread of a few,
// and of those that would lie within a curve's thickness of each other only
// one is drawn; of a node's many self-loops, which all take one shape, only
// a few: a picture costs what it covers, not the size of the bundles. A
// label is cut to a few hundred characters, with an ellipsis, before it is
// measured or drawn.
class GlGraphRenderer {
public:
  // What a picture drew: the elements that meet it, less the edges of
  // bundles left out, and the labels it placed; and the pixels of the
  // filtered, scaled or turned draws of texture frames it made, about,
  // which only what shows of each counts toward.
  struct Drawn {
    std::size_t edges = 0;
    std::size_t nodes = 0;
    std::size_t labels = 0;
    double filteredPixels = 0.0;
  };

  // The whole picture of a viewport of that size, on background, into image
  // (32 bits a pixel for drawing in parallel), with threads threads (below
  // 1: as many as there is work for, at most one per processor): one pass
  // over the elements, shared by all threads, sorts them into horizontal
  // bands of the image, which the threads then draw, each band with its own
  // painter. The picture is the same whatever the number of threads. A
  // cache, when given, keeps what the next picture of the same data can use
  // again: texture frames scaled to their drawn size, which edges are
  // parallel, and, for a view that shows a small part of a drawing that
  // stays put, where the elements lie, so that it looks only at those near
  // that part. The elements it keeps serve one picture at a time (a picture
  // that finds them in use keeps its own); the scaled frames serve all.
  // Without a cache a picture keeps nothing.
  static Drawn render(const GlGraphInputData& data, const Camera& camera, QImage& image, const QSizeF& viewport,
                      int threads, const QColor& background, RenderCache* cache = nullptr);
  // A new cache, for the one who draws (a scene) to own.
  static std::shared_ptr<RenderCache> makeCache();
};

} // namespace omx
