#pragma once

#include <cstdint>

#include <QRectF>
#include <QTransform>

#include <ormel/Graph.h>

#include "ElementShapes.h"
#include "ImageClip.h"

namespace omx {

// One filtered draw of a frame image that a long element makes, cut once
// for the whole picture: each band it crosses fills only its own rows of it.
struct FrameDraw {
  ImageClip clip;         // in the draw's own coordinates
  QTransform toPicture;   // from the draw's coordinates onto the picture's: a turn and a shift
  QTransform fromPicture; // its inverse
  double top = 0.0, bottom = 0.0; // the rows of the picture it reaches
};

// How an element that reaches over many bands is drawn, worked out once per
// picture rather than once in every band it crosses: its shape, its
// opacity, and, for a textured band or a node too large to blit, its frame
// already found, cut to what the picture samples and sampled finer where a
// texel is stretched far (the draws are owned by the shared pass's lists).
struct LongLook {
  enum class Kind : std::uint8_t {
    Hidden, // nothing to draw
    Frames, // the frame draws below, then an edge's arrowheads
    Edge,   // drawn from its shape as a band draws any edge (a plain line, a blit)
    Node,   // drawn from its shape as a band draws any node
  };
  Kind kind = Kind::Hidden;
  bool isNode = false;
  edge e;
  node n;
  double opacity = 1.0;
  EdgeShape edgeShape;
  NodeShape nodeShape;
  std::uint32_t firstDraw = 0, drawCount = 0; // in the list of draws it was prepared into
  const FrameDraw* draws = nullptr;          // that list's, once it is complete
};

} // namespace omx
