#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <ormel/Color.h>
#include <ormel/Graph.h>

#include "ElementShapes.h"
#include "LongLook.h"
#include "PixelCanvas.h"
#include "PictureContext.h"

class QImage;
class QPainter;

namespace omx {

class PassFrames;
class TextureLookup;

// Draws the elements of one pass (the picture, or one band of it) with one
// painter: edges as lines, textured bands and arrowheads, nodes as texture
// frames or filled shapes, and the lines and dots that the shared pass made
// ready. The painter's state (filtering, pen, brush) is set only when it
// changes; small frames, lines and dots go straight into the pixels when
// the painter's can be reached. Borrows everything it is given; the painter's
// transform when it is made is the one the pass draws under.
class ElementPainter {
public:
  ElementPainter(QPainter& painter, const PictureContext& context, const QRectF& visible, PassFrames& frames,
                 TextureLookup& textures);

  // What drawing a long edge, or node, takes in every band it crosses,
  // worked out once for the picture whose rectangle is picture: look is
  // filled, its frame draws appended to draws (look.draws is left for the
  // caller to point at them once the list is complete).
  static void prepareEdge(const PictureContext& context, edge e, const QRectF& picture, PassFrames& frames,
                          TextureLookup& textures, LongLook& look, std::vector<FrameDraw>& draws);
  static void prepareNode(const PictureContext& context, node n, const QRectF& picture, PassFrames& frames,
                          TextureLookup& textures, LongLook& look, std::vector<FrameDraw>& draws);

  // Both draw the element with its opacity, and nothing of a hidden one.
  void drawEdge(edge e, const EdgeShape& shape);
  // The rows of this pass of an element prepared for the picture.
  void drawLong(const LongLook& look);
  // Before the nodes: they are filled, not outlined.
  void beginNodes();
  void drawNode(node n, const NodeShape& shape);
  // A line one pixel wide, and a dot of MinNodePixels, in a colour given as
  // ARGB, not premultiplied.
  void drawLine(const QPointF& from, const QPointF& to, std::uint32_t argb);
  void drawDot(const QPointF& at, std::uint32_t argb);

  QPainter& painter() { return painter_; }
  // What this pass draws, a part of the picture.
  const QRectF& visible() const { return visible_; }
  // The pixels of the filtered, scaled or turned draws of frames so far,
  // about: what they cost.
  double filteredPixels() const { return filteredPixels_; }
  // Smoothing on for lines, shapes, text and turned frames; off for blits
  // of pre-scaled frames, which go fastest without it.
  void setFiltering(bool on);

private:
  // The painter's opacity times that of the element drawn, while it is
  // drawn, when it is below 1; the painter's own again after.
  class Fade {
  public:
    Fade(ElementPainter& owner, double opacity);
    ~Fade();
    Fade(const Fade&) = delete;
    Fade& operator=(const Fade&) = delete;

  private:
    ElementPainter& owner_;
    bool active_ = false;
    qreal before_ = 1.0;
  };
  // A colour as the pixels of a canvas take it, faded by the element's
  // opacity: the canvas bypasses the painter's.
  std::uint32_t canvasInk(Color color) const;

  // Draws the frame into the pixels of rect, turned by quarterTurns; false
  // when that draw has to be made otherwise: an empty rectangle, one too
  // large for pre-scaling, or one far outside the int range of pixels.
  bool blitFrame(const QRectF& rect, int quarterTurns, const QImage& frame);
  // Draws the texels source of image, filtered, into target, in the
  // coordinates that toPass turns and shifts onto those of the pass: only
  // the part this pass shows.
  void drawClipped(const QRectF& target, const QImage& image, const QRectF& source, const QTransform& toPass);
  // Draws a clip made ready, in the coordinates that toPass turns and
  // shifts onto those of the pass.
  void drawClip(const ImageClip& clip, const QTransform& toPass);
  // Strokes the polyline with the painter's pen, only its runs near what
  // this pass draws.
  void strokeNear(const std::vector<QPointF>& points, double thickness);
  // Draws the frame along the polyline, as a band of that thickness: the
  // frame's width is spread over the whole length, each segment showing its
  // share.
  void drawTexturedBand(const std::vector<QPointF>& points, double thickness, const QImage& frame);
  // Arrowheads at the ends that arrow names, their tips on the nodes' rims;
  // none where they would be too small to see.
  void drawArrowheads(const std::pair<node, node>& ends, const std::vector<QPointF>& points, int arrow,
                      double thickness, const Color& color);

  QPainter& painter_;
  const PictureContext& context_;
  QRectF visible_;
  PassFrames& frames_;
  TextureLookup& textures_;
  bool filteringKnown_ = false;
  bool filtering_ = false;
  QTransform base_;   // the painter's transform when the pass began
  bool blits_;        // whether pre-scaled frames can be blitted 1:1
  PixelCanvas canvas_; // the painter's pixels, when they can be reached
  // The pen of plain lines and the brush of shapes: most elements share them.
  bool penSet_ = false;
  Color penColor_;
  double penWidth_ = 0.0;
  bool brushSet_ = false;
  Color brushColor_;
  std::vector<QPointF> run_; // a run of a polyline being stroked
  double filteredPixels_ = 0.0;
  double fade_ = 1.0; // the opacity of the element being drawn, when below 1
};

} // namespace omx
