#pragma once

#include <QString>

class QOpenGLShaderProgram;

namespace omx {

// The texture units the GPU renderer's programs read from: the elements'
// buffer textures, then the sprite-sheet arrays.
namespace GpuUnit {
enum : int {
  NodeGeometry = 0, // RGBA32F: centre x, y and size w, h, in world units
  NodeColor,        // RGBA8
  NodeSheet,        // R16UI: sheet, NoSheet for none
  NodeFrame,        // R8UI or R16UI: the frame this tick, within its sheet
  Sheets,           // RGBA16UI per sheet: array, first layer, frame count
  Visible,          // R32UI: the positions of the elements drawn, by id
  EdgeEnds,         // RG32UI: the positions of the edge's two nodes
  EdgeWidth,        // R32F
  EdgeColor,        // RGBA8
  EdgeSheet,        // R16UI
  EdgeFrame,        // R8UI or R16UI
  EdgeFlags,        // R8UI: arrowheads, and whether drawn from its points
  Segments,         // RGBA32F, three per piece: the pieces of edges drawn from their points
  NodeOpacity,      // R8: 0 hidden, else how opaque; read only when the opacity role holds a property
  EdgeOpacity,      // R8
  FirstArray,       // then MaxArrays sampler2DArray units
};
}

// Sprite-sheet arrays a picture may sample from: frames of one size each.
constexpr int MaxArrays = 8;
constexpr unsigned NoSheet = 0xFFFFu;
// The flags of an edge.
constexpr unsigned char FlagArrowAtTarget = 1;
constexpr unsigned char FlagArrowAtSource = 2;
constexpr unsigned char FlagShaped = 4; // a loop, one of parallel edges, or with bends

// The node and edge programs, built in the current context; false with the
// compiler's or linker's own message in error.
bool buildNodeProgram(QOpenGLShaderProgram& program, QString* error);
bool buildEdgeProgram(QOpenGLShaderProgram& program, QString* error);
bool buildSegmentProgram(QOpenGLShaderProgram& program, QString* error);

} // namespace omx
