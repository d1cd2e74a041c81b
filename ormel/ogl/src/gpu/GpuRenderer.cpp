/*
 * Draws a graph scene with three shader programs that read the elements from buffer textures, then
 * paints the labels with QPainter on the same framebuffer. initialize() must succeed while an
 * OpenGL 3.3 context is current; render() may then run any number of times, and release() frees
 * everything while that context is still current. One render() clears, selects the elements,
 * uploads what has changed, and draws edges, then nodes, then labels; with the depth test off,
 * that order alone decides what covers what. An element is known throughout by its position in the
 * id order, which the selection marks, the element arrays, the visible lists and the pieces of
 * shaped edges all share. probe() runs the same initialize() in a context of its own to tell
 * whether the renderer can be used.
 */
#include <ormel/GpuRenderer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include <QFont>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLPaintDevice>
#include <QPainter>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include <QRegularExpression>
#include <QSize>
#include <QSizeF>

#include <ormel/AnimatedTexture.h>
#include <ormel/GlScene.h>

#include "gpu/GpuElements.h"
#include "gpu/GpuPrograms.h"
#include "render/EdgeShapes.h"
#include "render/ElementPainter.h"
#include "render/ElementSelection.h"
#include "render/ElementShapes.h"
#include "render/FrameCache.h"
#include "render/Labels.h"
#include "render/PictureContext.h"

namespace omx {
namespace {

// A buffer object seen by the shaders as a buffer texture of one format.
struct TexelBuffer {
  GLuint buffer = 0;
  GLuint texture = 0;
  // The format the texture was last attached with. 0 matches no real format, so the first upload
  // after a reset attaches the buffer.
  GLenum format = 0;
};

// The marked positions, in ascending order: the id order of the elements.
void markedPositions(const std::vector<std::uint64_t>& marks, std::size_t count, std::vector<std::uint32_t>& out) {
  // The vector keeps its capacity when cleared, so a list filled for every picture seldom
  // allocates again.
  out.clear();
  for (std::size_t w = 0; w < marks.size(); ++w) {
    std::uint64_t bits = marks[w];
    while (bits) {
      // The lowest set bit gives the next position: marks[1] = 0b101 gives 64, then 66. The
      // builtin is undefined for 0, which the loop condition keeps away.
      const std::size_t i = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
      // Positions only grow, so the first one at or past count ends the whole walk; with 65
      // elements the example stops after 64.
      if (i >= count)
        return;
      out.push_back(static_cast<std::uint32_t>(i));
      // Clears the lowest set bit: 0b1100 & 0b1011 leaves 0b1000.
      bits &= bits - 1;
    }
  }
}

// The version the driver says it gives (GL_VERSION begins "major.minor"),
// which a platform may not report in the context's format; 0.0 for OpenGL ES
// or a string that cannot be read.
QPair<int, int> driverVersion(QOpenGLFunctions& functions) {
  const char* text = reinterpret_cast<const char*>(functions.glGetString(GL_VERSION));
  const QString version = text ? QString::fromLatin1(text) : QString();
  // Anchored at the start, so "3.3.0" followed by a driver's name gives 3 and 3, while a string
  // that begins with "OpenGL ES" does not match and ends as 0.0.
  const QRegularExpressionMatch match = QRegularExpression("^(\\d+)\\.(\\d+)").match(version);
  if (!match.hasMatch())
    return {0, 0};
  return {match.captured(1).toInt(), match.captured(2).toInt()};
}

} // namespace

// All that the renderer keeps between pictures. The GL names in it belong to the context that was
// current in initialize(), so every method that calls gl needs that context current.
struct GpuRenderer::Impl {
  // Null until initialize() has succeeded and again after freeAll(): this is the mark of being
  // initialised.
  QOpenGLFunctions_3_3_Core* gl = nullptr;
  std::unique_ptr<QOpenGLShaderProgram> nodeProgram;
  std::unique_ptr<QOpenGLShaderProgram> edgeProgram;
  std::unique_ptr<QOpenGLShaderProgram> segmentProgram;
  GLuint vertexArray = 0;
  GLuint query = 0;
  // The limits of the context, read once in initialize(): the texels a buffer texture may hold and
  // the layers a texture array may have.
  GLint maxTexels = 0;
  GLint maxLayers = 0;
  TexelBuffer nodeGeometry, nodeColor, nodeSheet, nodeFrame, sheets, visibleNodes, visibleEdges;
  TexelBuffer edgeEnds, edgeWidth, edgeColor, edgeSheet, edgeFrame, edgeFlags, segments;
  TexelBuffer nodeOpacity, edgeOpacity;
  int edgeVertices = 6; // 12 when some edge has an arrowhead
  std::vector<GLuint> arrays;

  GpuElements elements;
  // Compared with the generation of elements in each render(), so setting it to 0 is enough to
  // have all static buffers and sheets sent again.
  std::uint64_t uploaded = 0; // the generation of the elements on the GPU; 0: none
  bool opacityUploaded = false;
  ElementSelection selection;
  ParallelEdgesTable parallel;
  // Filled only when the selection is indexed. For an unculled picture they still hold an earlier
  // picture's positions and must not be read.
  std::vector<std::uint32_t> nodeList, edgeList;
  std::vector<float> pieces; // the segment program's, three texels each
  // The shaped edges that have pieces, in id order: each one's position
  // and the first of its pieces (the next one's first ends them).
  struct ShapedRun {
    std::uint32_t position;
    std::uint32_t firstPiece;
  };
  std::vector<ShapedRun> shapedRuns;
  // Scratch for one edge at a time: shapeEdge() fills it in buildPieces(), and addArrowheads()
  // reads it before the next edge overwrites it.
  EdgeShape shape;
  ScaledFrames labelFrames; // what the painter of labels needs beside them: it scales no frame
  QFont labelFont;
  bool countFragments = false;
  double pixelRatio = 1.0; // of the picture being drawn
  Stats stats;

  // Lists the buffers for freeAll(). A new TexelBuffer member has to be added here too, or its
  // buffer and texture are not deleted.
  std::vector<TexelBuffer*> buffers() {
    return {&nodeGeometry, &nodeColor, &nodeSheet, &nodeFrame, &sheets,    &visibleNodes, &visibleEdges,
            &edgeEnds,     &edgeWidth, &edgeColor, &edgeSheet, &edgeFrame, &edgeFlags,    &segments,
            &nodeOpacity,  &edgeOpacity};
  }

  // Replaces the buffer's whole store (orphaning the one the GPU may still
  // read) with bytes of data; never empty, so that the texture stays valid.
  std::size_t upload(TexelBuffer& b, GLenum format, const void* data, std::size_t bytes, GLenum usage) {
    if (!b.buffer) {
      gl->glGenBuffers(1, &b.buffer);
      gl->glGenTextures(1, &b.texture);
    }
    gl->glBindBuffer(GL_TEXTURE_BUFFER, b.buffer);
    // Sixteen bytes are one RGBA32F texel, the widest format used here, so even an empty array
    // leaves one whole texel behind the texture.
    const std::size_t store = std::max<std::size_t>(bytes, 16);
    gl->glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(store), nullptr, usage);
    if (bytes)
      gl->glBufferSubData(GL_TEXTURE_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
    gl->glBindBuffer(GL_TEXTURE_BUFFER, 0);
    // The texture refers to the buffer object, so a new store under the same name is seen without
    // attaching again. Only another format needs it, as when the frame numbers go from one byte to
    // two.
    if (b.format != format) {
      gl->glBindTexture(GL_TEXTURE_BUFFER, b.texture);
      gl->glTexBuffer(GL_TEXTURE_BUFFER, format, b.buffer);
      gl->glBindTexture(GL_TEXTURE_BUFFER, 0);
      b.format = format;
    }
    // The size of the data, not of the padded store, since the callers add it up for the
    // statistics.
    return bytes;
  }

  template <typename T>
  std::size_t upload(TexelBuffer& b, GLenum format, const std::vector<T>& values, GLenum usage) {
    return upload(b, format, values.data(), values.size() * sizeof(T), usage);
  }

  // Sends what changes only with the generation of the elements. Opacities, frames and visible
  // lists have their own uploads in render(), so a change of those leaves these buffers alone.
  std::size_t uploadStatic() {
    const GpuElements& e = elements;
    std::size_t bytes = 0;
    bytes += upload(nodeGeometry, GL_RGBA32F, e.nodeGeometry, GL_STATIC_DRAW);
    bytes += upload(nodeColor, GL_RGBA8, e.nodeColor, GL_STATIC_DRAW);
    bytes += upload(nodeSheet, GL_R16UI, e.nodeSheet, GL_STATIC_DRAW);
    bytes += upload(edgeEnds, GL_RG32UI, e.edgeEnds, GL_STATIC_DRAW);
    bytes += upload(edgeWidth, GL_R32F, e.edgeWidth, GL_STATIC_DRAW);
    bytes += upload(edgeColor, GL_RGBA8, e.edgeColor, GL_STATIC_DRAW);
    bytes += upload(edgeSheet, GL_R16UI, e.edgeSheet, GL_STATIC_DRAW);
    bytes += upload(edgeFlags, GL_R8UI, e.edgeFlags, GL_STATIC_DRAW);
    // One arrowhead anywhere doubles the vertices of every edge, because a single draw call needs
    // the same number for each. Shaders and draw calls both take the number from here, so it must
    // be set before setCommonUniforms().
    edgeVertices = std::any_of(e.edgeFlags.begin(), e.edgeFlags.end(),
                               [](std::uint8_t f) { return (f & (FlagArrowAtTarget | FlagArrowAtSource)) != 0; })
                       ? 12
                       : 6;
    bytes += uploadSheets();
    return bytes;
  }

  // One texture array per frame size, mipmapped; a sheet is its first layer
  // and frame count there. Sizes beyond the arrays a program samples go
  // into the last array, scaled to its size.
  std::size_t uploadSheets() {
    // The arrays are rebuilt as a whole, so the old ones go first; the bytes returned cover the
    // table and the full-size frames, not the mipmaps.
    if (!arrays.empty())
      gl->glDeleteTextures(static_cast<GLsizei>(arrays.size()), arrays.data());
    arrays.clear();
    struct Group {
      QSize size;
      std::vector<std::size_t> sheets;
      int layers = 0;
    };
    std::vector<Group> groups;
    // Four 16-bit values per sheet, in the row of its index in elements.sheets: array, first
    // layer, frame count and an unused 0. There is at least one row, and a sheet that finds no
    // room keeps its zeros.
    std::vector<std::uint16_t> table(4 * std::max<std::size_t>(1, elements.sheets.size()), 0);
    for (std::size_t s = 0; s < elements.sheets.size(); ++s) {
      const AnimatedTexture& texture = *elements.sheets[s].texture;
      const QSize size = texture.frame(0).size();
      // A group takes a sheet only if all its frames fit, since a sheet must lie in consecutive
      // layers of one array. When a group is full, another of the same size may be opened.
      auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& group) {
        return group.size == size && group.layers + texture.frameCount() <= maxLayers;
      });
      if (g == groups.end() && static_cast<int>(groups.size()) < MaxArrays)
        g = groups.insert(groups.end(), Group{size, {}, 0});
      if (g == groups.end() || g->layers + texture.frameCount() > maxLayers)
        continue; // no room left anywhere: drawn untextured
      table[4 * s] = static_cast<std::uint16_t>(g - groups.begin());
      // The layers taken so far are where this sheet starts: after a sheet of 4 frames, one of 6
      // gets first layer 4 and the group grows to 10.
      table[4 * s + 1] = static_cast<std::uint16_t>(g->layers);
      table[4 * s + 2] = static_cast<std::uint16_t>(texture.frameCount());
      g->sheets.push_back(s);
      g->layers += texture.frameCount();
    }
    std::size_t bytes = upload(sheets, GL_RGBA16UI, table, GL_STATIC_DRAW);
    arrays.resize(groups.size());
    if (!groups.empty())
      gl->glGenTextures(static_cast<GLsizei>(arrays.size()), arrays.data());
    for (std::size_t a = 0; a < groups.size(); ++a) {
      const Group& group = groups[a];
      gl->glBindTexture(GL_TEXTURE_2D_ARRAY, arrays[a]);
      // Only reserves the layers, with no data; the loop below fills them one frame at a time, in
      // the same order in which the table counted them.
      gl->glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, group.size.width(), group.size.height(), group.layers, 0,
                       GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
      int layer = 0;
      for (std::size_t s : group.sheets) {
        const AnimatedTexture& texture = *elements.sheets[s].texture;
        for (int f = 0; f < texture.frameCount(); ++f, ++layer) {
          QImage frame = texture.frame(f);
          if (frame.size() != group.size)
            frame = frame.scaled(group.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
          // Premultiplied colours match the blend function in render() and filter without dark
          // fringes. On a little-endian machine the bytes of this format lie as B, G, R, A, which
          // is what GL_BGRA reads.
          if (frame.format() != QImage::Format_ARGB32_Premultiplied)
            frame = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
          // GL counts the row length in pixels, hence the division by 4. It is set per frame
          // because QImage may pad its rows.
          gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, frame.bytesPerLine() / 4);
          gl->glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, layer, frame.width(), frame.height(), 1, GL_BGRA,
                              GL_UNSIGNED_BYTE, frame.constBits());
          bytes += std::size_t(frame.width()) * std::size_t(frame.height()) * 4;
        }
      }
      // The row length is state of the context, not of the texture; left set, it would skew later
      // uploads by other code.
      gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      gl->glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
      gl->glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      gl->glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      gl->glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      // Must follow the last glTexSubImage3D: the smaller levels are computed from level 0 as it
      // is now, and the minifying filter reads them.
      gl->glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
    }
    gl->glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    return bytes;
  }

  // Leaves the given unit active, so a later glBindTexture() acts on that unit until another is
  // chosen.
  void bindBuffer(int unit, const TexelBuffer& b) {
    gl->glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    gl->glBindTexture(GL_TEXTURE_BUFFER, b.texture);
  }

  // The program must be bound before this is called, as uniforms are set on the current program.
  // With culled set, the elements are looked up through the list at the Visible unit, which the
  // caller binds.
  void setCommonUniforms(QOpenGLShaderProgram& program, const PictureContext& context, bool culled,
                         int verticesPerElement) {
    program.setUniformValue("pixelRatio", static_cast<GLfloat>(pixelRatio));
    program.setUniformValue("verticesPerElement", verticesPerElement);
    program.setUniformValue("viewport", QSizeF(context.picture.size()));
    program.setUniformValue("scale", static_cast<GLfloat>(context.scale));
    // The middle of the view in the world, in double precision, split
    // into the nearest float and what that leaves.
    const QPointF middle = (context.picture.center() - context.shift) / context.scale;
    // A float has 24 significant bits, so far from the origin it cannot tell neighbouring
    // positions apart. A middle of 16777217 becomes 16777216 here, and middleLow carries the
    // missing 1.
    const float highX = static_cast<float>(middle.x());
    const float highY = static_cast<float>(middle.y());
    program.setUniformValue("middleHigh", highX, highY);
    program.setUniformValue("middleLow", static_cast<GLfloat>(middle.x() - double(highX)),
                            static_cast<GLfloat>(middle.y() - double(highY)));
    const QPointF middleScreen = context.scale * middle + context.shift;
    program.setUniformValue("middleScreen", static_cast<GLfloat>(middleScreen.x()),
                            static_cast<GLfloat>(middleScreen.y()));
    program.setUniformValue("nodeScale", static_cast<GLfloat>(context.nodeScale));
    program.setUniformValue("edgeScale", static_cast<GLfloat>(context.edgeScale));
    program.setUniformValue("minSide", static_cast<GLfloat>(context.minNodeSide));
    // The limit may be larger than a float can hold, and converting such a double is undefined;
    // 1e30 stays in range and is beyond the size of any picture.
    program.setUniformValue("maxSide", static_cast<GLfloat>(std::min(context.maxNodeSide, 1e30)));
    program.setUniformValue("maxEdgeShare", static_cast<GLfloat>(context.maxEdgeShare));
    program.setUniformValue("culled", culled);
    program.setUniformValue("faded", elements.faded());
    program.setUniformValue("nodeGeometry", GpuUnit::NodeGeometry);
    program.setUniformValue("visible", GpuUnit::Visible);
    program.setUniformValue("sheets", GpuUnit::Sheets);
    // The samplers are named sheet0 to sheet7 and get the units 15 to 22, in the order of arrays,
    // so the array number in the sheet table chooses both.
    for (int a = 0; a < MaxArrays; ++a)
      program.setUniformValue(QByteArray("sheet").append(QByteArray::number(a)).constData(), GpuUnit::FirstArray + a);
  }

  // Appends twelve floats, three RGBA32F texels: a and b; u0, u1, thickness and the edge's
  // position; the arrowhead mark, c and the wanted width. A piece of line leaves c at zero, while
  // an arrowhead has its three corners in a, b and c.
  void addPiece(const QPointF& a, const QPointF& b, float u0, float u1, float thickness, std::uint32_t edgeAt,
                bool arrowhead, const QPointF& c, float wanted) {
    float index;
    // Copies the bits of the integer rather than its value, as a float would round positions above
    // 16777216. The number is meaningless until its bits are read back as an integer.
    std::memcpy(&index, &edgeAt, sizeof index);
    const float values[12] = {float(a.x()), float(a.y()), float(b.x()), float(b.y()), u0, u1, thickness, index,
                              arrowhead ? 1.0f : 0.0f, float(c.x()), float(c.y()), wanted};
    pieces.insert(pieces.end(), values, values + 12);
  }

  // The arrowheads of a shaped edge, as the CPU renderer places them.
  void addArrowheads(const PictureContext& context, std::uint32_t position, std::uint8_t flags) {
    // A loop has no two ends to tell apart and gets no arrowhead. The shape must be the one
    // shapeEdge() has just filled for this position.
    if (!(flags & (FlagArrowAtTarget | FlagArrowAtSource)) || shape.points.size() < 2 ||
        shape.ends.first == shape.ends.second)
      return;
    const QPointF chord = shape.points.back() - shape.points.front();
    // The straight distance between the ends, not the length along the bends, is what limits the
    // size of the arrowhead.
    const double length = std::hypot(chord.x(), chord.y());
    const auto at = [&](node n, bool atTarget) {
      const double radius = nodeRadius(context, n);
      const double size = arrowheadLength(shape.thickness, radius, length);
      QPointF tip, along;
      if (size < ArrowMinPixels || !arrowheadPlace(shape.points, atTarget, radius, &tip, &along))
        return;
      // Pointing the way the edge runs into the node.
      const double norm = std::hypot(along.x(), along.y());
      // Written so that NaN is turned away along with 0; either would spoil the division below.
      if (!(norm > 0.0))
        return;
      const QPointF unit = along / norm;
      // The direction turned by a right angle. With the tip at (100, 50), unit (1, 0) and size 10,
      // the base is (90, 50) and the two corners lie 10 times ArrowWidthShare above and below it.
      const QPointF across(-unit.y(), unit.x());
      const QPointF base = tip - unit * size;
      addPiece(tip, base + across * (size * ArrowWidthShare), 0.0f, 0.0f, float(shape.thickness), position, true,
               base - across * (size * ArrowWidthShare), float(shape.wanted));
    };
    if (flags & FlagArrowAtTarget)
      at(shape.ends.second, true);
    if (flags & FlagArrowAtSource)
      at(shape.ends.first, false);
  }

  // The pieces of the shaped edges in view, in id order.
  void buildPieces(const PictureContext& context, const ElementOrder& order, const Selection& selection) {
    pieces.clear();
    const std::vector<std::uint8_t>& flags = elements.edgeFlags;
    for (std::uint32_t position : elements.shapedEdges) {
      // One bit per edge in words of 64: position 70 is bit 6 of word 1. Without an index there
      // are no marks to read and every shaped edge is considered.
      if (selection.indexed() && !((*selection.edgeMarks)[position / 64] >> (position % 64) & 1u))
        continue;
      if (elements.faded() && elements.edgeOpacity[position] == 0)
        continue;
      const edge e = order.edgeAt(position);
      if (!shapeEdge(context, e, shape) || !meets(shape, context.picture))
        continue;
      const std::vector<QPointF>& points = shape.points;
      double total = 0.0;
      for (std::size_t k = 1; k < points.size(); ++k)
        total += std::hypot(points[k].x() - points[k - 1].x(), points[k].y() - points[k - 1].y());
      // An edge whose points all coincide has no length to divide by. It gets no run either, since
      // a run stands for at least one piece.
      if (!(total > 0.0))
        continue;
      // A line below the threshold is drawn one unit thick, while wanted passes on its real width
      // beside it.
      const bool thin = shape.wanted < ThinEdgePixels;
      const float thickness = thin ? 1.0f : float(shape.thickness);
      shapedRuns.push_back({position, static_cast<std::uint32_t>(pieces.size() / 12)});
      double covered = 0.0;
      for (std::size_t k = 1; k < points.size(); ++k) {
        const double length = std::hypot(points[k].x() - points[k - 1].x(), points[k].y() - points[k - 1].y());
        // The coordinate runs from 0 to 1 over the whole edge, by length: segments of 3 and 1 get
        // 0 to 0.75 and 0.75 to 1, so a texture continues across the bends.
        addPiece(points[k - 1], points[k], float(covered / total), float((covered + length) / total), thickness,
                 position, false, QPointF(), float(shape.wanted));
        covered += length;
      }
      // After the edge's own segments, so that the arrowheads are drawn over the line, and before
      // the next run starts, so that they belong to this one.
      addArrowheads(context, position, flags[position]);
    }
  }

  // The edges in id order: runs of straight edges by the edge program
  // (the shaped edges among them draw nothing there), between them the
  // pieces of the shaped edges by the segment program, consecutive ones in
  // one draw. edges is the count the edge program draws (of the visible
  // list when culled), pieces that of the segment program.
  void drawEdgesInIdOrder(std::size_t edges, std::size_t pieceCount, bool culled) {
    const GLsizei perEdge = edgeVertices;
    const auto straight = [&](std::size_t from, std::size_t to) {
      if (to <= from)
        return;
      edgeProgram->bind();
      // Both numbers count vertices. The first one shifts gl_VertexID, so a part of the edges
      // keeps the numbers it has in the whole.
      gl->glDrawArrays(GL_TRIANGLES, static_cast<GLint>(perEdge * from), static_cast<GLsizei>(perEdge * (to - from)));
    };
    const auto shaped = [&](std::size_t from, std::size_t to) {
      if (to <= from)
        return;
      segmentProgram->bind();
      gl->glDrawArrays(GL_TRIANGLES, static_cast<GLint>(6 * from), static_cast<GLsizei>(6 * (to - from)));
    };
    // Where a shaped edge lies among what the edge program draws.
    const auto indexOf = [&](std::uint32_t position) -> std::size_t {
      if (!culled)
        return position;
      // When culled, the edge program counts along edgeList, so the index there is wanted. The
      // list ascends, which the binary search needs, and contains the position because
      // buildPieces() tested the same marks.
      return static_cast<std::size_t>(std::lower_bound(edgeList.begin(), edgeList.end(), position) - edgeList.begin());
    };
    // With 10 edges, shaped ones at 3, 4 and 7 whose pieces start at 0, 5 and 9, and 12 pieces,
    // this draws edges 0 to 2, pieces 0 to 8, edges 5 and 6, pieces 9 to 11, then edges 8 and 9.
    std::size_t next = 0;     // the first edge of the edge program not drawn yet
    std::size_t runStart = 0; // the first piece of the run of shaped edges being gathered
    for (std::size_t k = 0; k < shapedRuns.size(); ++k) {
      const std::size_t at = indexOf(shapedRuns[k].position);
      // Straight edges lie between this shaped edge and the last one, so the pieces gathered so
      // far must be drawn before them. Neighbouring shaped edges skip this and share one draw.
      if (at > next) {
        shaped(runStart, shapedRuns[k].firstPiece);
        straight(next, at);
        runStart = shapedRuns[k].firstPiece;
      }
      next = at + 1;
    }
    shaped(runStart, pieceCount);
    straight(next, edges);
  }

  // The labels the CPU renderer would place, drawn by its own code through
  // a painter on the bound framebuffer.
  std::size_t drawLabels(const PictureContext& context, const ElementOrder& order, const Selection& selection,
                         const QSize& pixels) {
    if (!context.labels || !context.roles.label)
      return 0;
    std::vector<LabelCandidate> candidates;
    LabelCandidate candidate;
    const auto consider = [&](std::size_t position) {
      if (labelCandidate(context, order.nodeAt(position), candidate))
        candidates.push_back(candidate);
    };
    // Reads nodeList, which render() has filled from this same selection. Both branches offer the
    // candidates in id order.
    if (selection.indexed()) {
      for (std::uint32_t position : nodeList)
        consider(position);
    } else {
      for (std::size_t position = 0; position < order.nodeCount(); ++position)
        consider(position);
    }
    const std::vector<PlacedLabel> labels = placeLabels(candidates, context.picture, labelFont);
    if (labels.empty())
      return 0;
    // The device has the size in real pixels; the ratio set on it lets the painter work in the
    // units of context.picture. It is declared before the painter so that it outlives it.
    QOpenGLPaintDevice device(pixels);
    device.setDevicePixelRatio(pixelRatio);
    QPainter painter(&device);
    PassFrames frames(labelFrames);
    TextureLookup textures;
    ElementPainter painterOfElements(painter, context, context.picture, frames, textures);
    // The qualifier is needed: inside this method the plain name would find the member
    // drawLabels() and hide the free function.
    omx::drawLabels(painterOfElements, labels);
    return labels.size();
  }

  // Needs gl set and its context current. Names are deleted first and gl is cleared last, after
  // which initialize() can start afresh, even in another context.
  void freeAll() {
    for (TexelBuffer* b : buffers()) {
      if (b->buffer) {
        gl->glDeleteBuffers(1, &b->buffer);
        gl->glDeleteTextures(1, &b->texture);
      }
      *b = TexelBuffer{};
    }
    if (!arrays.empty())
      gl->glDeleteTextures(static_cast<GLsizei>(arrays.size()), arrays.data());
    arrays.clear();
    if (vertexArray)
      gl->glDeleteVertexArrays(1, &vertexArray);
    if (query)
      gl->glDeleteQueries(1, &query);
    vertexArray = 0;
    query = 0;
    nodeProgram.reset();
    edgeProgram.reset();
    segmentProgram.reset();
    // The elements kept on the CPU side stay valid, so these two marks are what makes the next
    // render() send them again.
    uploaded = 0;
    opacityUploaded = false;
    gl = nullptr;
  }
};

GpuRenderer::GpuRenderer() : d_(std::make_unique<Impl>()) {}

// The resources belong to a context that may be gone: whoever made them
// frees them with release() while it is current.
GpuRenderer::~GpuRenderer() = default;

// A second call while initialised does nothing and succeeds. On failure error gets the reason, if
// it is not null, and the renderer stays uninitialised.
bool GpuRenderer::initialize(QString* error) {
  const auto fail = [error](const QString& why) {
    if (error)
      *error = why;
    return false;
  };
  if (d_->gl)
    return true;
  QOpenGLContext* context = QOpenGLContext::currentContext();
  if (!context)
    return fail(QStringLiteral("no OpenGL context is current"));
  const QPair<int, int> version = driverVersion(*context->functions());
  // Pairs compare by major number first, so 4.0 passes and 3.2 does not. An unreadable version
  // counts as 0.0 and is refused.
  if (context->isOpenGLES() || version < qMakePair(3, 3))
    return fail(QStringLiteral("the context is OpenGL%1 %2.%3; the GPU renderer needs OpenGL 3.3")
                    .arg(context->isOpenGLES() ? " ES" : "")
                    .arg(version.first)
                    .arg(version.second));
  auto* gl = context->versionFunctions<QOpenGLFunctions_3_3_Core>();
  if (!gl || !gl->initializeOpenGLFunctions())
    return fail(QStringLiteral("the context does not offer the OpenGL 3.3 core functions"));
  // The programs are built in locals and handed over only when all three have linked, so a failure
  // halfway leaves nothing behind in d_.
  auto nodes = std::make_unique<QOpenGLShaderProgram>();
  auto edges = std::make_unique<QOpenGLShaderProgram>();
  auto segments = std::make_unique<QOpenGLShaderProgram>();
  QString log;
  if (!buildNodeProgram(*nodes, &log))
    return fail(QStringLiteral("the node program does not build: %1").arg(log));
  if (!buildEdgeProgram(*edges, &log))
    return fail(QStringLiteral("the edge program does not build: %1").arg(log));
  if (!buildSegmentProgram(*segments, &log))
    return fail(QStringLiteral("the program of shaped edges does not build: %1").arg(log));
  d_->gl = gl;
  d_->segmentProgram = std::move(segments);
  d_->nodeProgram = std::move(nodes);
  d_->edgeProgram = std::move(edges);
  gl->glGenVertexArrays(1, &d_->vertexArray);
  gl->glGenQueries(1, &d_->query);
  gl->glGetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &d_->maxTexels);
  gl->glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &d_->maxLayers);
  d_->uploaded = 0;
  return true;
}

bool GpuRenderer::isInitialized() const {
  return d_->gl != nullptr;
}

// To be called with the context of initialize() current. Without a successful initialize(), or a
// second time, it does nothing.
void GpuRenderer::release() {
  if (d_->gl)
    d_->freeAll();
}

void GpuRenderer::setCountFragments(bool on) {
  d_->countFragments = on;
}

const GpuRenderer::Stats& GpuRenderer::lastStats() const {
  return d_->stats;
}

bool GpuRenderer::render(const GlScene& scene, const QSize& pixels, QString* error) {
  return render(scene, pixels, 1.0, error);
}

// Draws into the framebuffer that is bound, whose size in real pixels is given. It returns true as
// well when there is nothing to draw but the background; on false, error holds the reason if it is
// not null.
bool GpuRenderer::render(const GlScene& scene, const QSize& pixels, double devicePixelRatio, QString* error) {
  Impl& d = *d_;
  d.stats = Stats{};
  d.pixelRatio = devicePixelRatio > 0.0 ? devicePixelRatio : 1.0;
  if (!d.gl) {
    if (error)
      *error = QStringLiteral("the GPU renderer is not initialised");
    return false;
  }
  QOpenGLFunctions_3_3_Core& gl = *d.gl;
  const QColor background = scene.backgroundColor();
  gl.glViewport(0, 0, pixels.width(), pixels.height());
  gl.glDisable(GL_DEPTH_TEST);
  // Must precede glClear(), which the scissor test would otherwise confine to a part of the
  // framebuffer.
  gl.glDisable(GL_SCISSOR_TEST);
  gl.glDisable(GL_STENCIL_TEST);
  gl.glDisable(GL_CULL_FACE);
  // The colour is multiplied by its alpha, as everything blended over it is: red at half opacity
  // clears to (0.5, 0, 0, 0.5).
  gl.glClearColor(static_cast<GLfloat>(background.redF() * background.alphaF()),
                  static_cast<GLfloat>(background.greenF() * background.alphaF()),
                  static_cast<GLfloat>(background.blueF() * background.alphaF()),
                  static_cast<GLfloat>(background.alphaF()));
  gl.glClear(GL_COLOR_BUFFER_BIT);

  PictureContext context;
  // The picture is laid out in device-independent units: 1600 by 1200 pixels at a ratio of 2 make
  // a view of 800 by 600.
  const QSizeF viewport = QSizeF(pixels) / d.pixelRatio;
  const Camera& camera = scene.getCamera();
  if (pixels.isEmpty() || !makePicture(*scene.getGlGraphComposite()->getInputData(), camera, viewport, d.parallel,
                                       context))
    return true;
  const Selection selection = d.selection.select(context, camera, viewport, 0);
  const ElementOrder& order = d.selection.order();
  const std::size_t largest = std::max(order.nodeCount(), 2 * order.edgeCount());
  // Checked before anything is uploaded. Edges count double, so a limit of 65536 admits 32768 of
  // them. The inner max keeps a negative limit from turning into a huge unsigned one.
  if (largest > static_cast<std::size_t>(std::max(d.maxTexels, 0))) {
    if (error)
      *error = QStringLiteral("the drawing has %1 nodes and %2 edges; this GPU's buffer textures hold %3 values")
                   .arg(order.nodeCount())
                   .arg(order.edgeCount())
                   .arg(d.maxTexels);
    return false;
  }
  // update() stands first so that it runs for every picture. The second test catches unchanged
  // elements whose buffers were freed since the last upload.
  if (d.elements.update(context, order) || d.uploaded != d.elements.generation()) {
    d.stats.staticBytes = d.uploadStatic();
    d.uploaded = d.elements.generation();
  }
  if (d.elements.updateOpacity(context, order) || !d.opacityUploaded) {
    d.opacityUploaded = true;
    d.stats.opacityBytes += d.upload(d.nodeOpacity, GL_R8, d.elements.nodeOpacity, GL_STATIC_DRAW);
    d.stats.opacityBytes += d.upload(d.edgeOpacity, GL_R8, d.elements.edgeOpacity, GL_STATIC_DRAW);
  }
  d.elements.updateFrames(context, order);
  // The format must match the width of the entries in nodeFrames and edgeFrames; upload() attaches
  // the buffer anew when it changes.
  const GLenum frameFormat = d.elements.frameBytes() == 1 ? GL_R8UI : GL_R16UI;
  d.stats.frameBytes += d.upload(d.nodeFrame, frameFormat, d.elements.nodeFrames, GL_STREAM_DRAW);
  d.stats.frameBytes += d.upload(d.edgeFrame, frameFormat, d.elements.edgeFrames, GL_STREAM_DRAW);

  std::size_t nodes = order.nodeCount();
  std::size_t edges = order.edgeCount();
  const bool culled = selection.indexed();
  // Without an index everything is drawn, and the counts stay those of the whole order.
  if (culled) {
    markedPositions(*selection.nodeMarks, order.nodeCount(), d.nodeList);
    markedPositions(*selection.edgeMarks, order.edgeCount(), d.edgeList);
    nodes = d.nodeList.size();
    edges = d.edgeList.size();
  }

  gl.glEnable(GL_BLEND);
  // Colours already multiplied by their alpha are added as they are, over what the alpha lets
  // through.
  gl.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // The core profile draws nothing without a bound vertex array, even when no attribute is set up.
  gl.glBindVertexArray(d.vertexArray);
  d.bindBuffer(GpuUnit::NodeGeometry, d.nodeGeometry);
  d.bindBuffer(GpuUnit::NodeColor, d.nodeColor);
  d.bindBuffer(GpuUnit::NodeSheet, d.nodeSheet);
  d.bindBuffer(GpuUnit::NodeFrame, d.nodeFrame);
  d.bindBuffer(GpuUnit::Sheets, d.sheets);
  d.bindBuffer(GpuUnit::EdgeEnds, d.edgeEnds);
  d.bindBuffer(GpuUnit::EdgeWidth, d.edgeWidth);
  d.bindBuffer(GpuUnit::EdgeColor, d.edgeColor);
  d.bindBuffer(GpuUnit::EdgeSheet, d.edgeSheet);
  d.bindBuffer(GpuUnit::EdgeFrame, d.edgeFrame);
  d.bindBuffer(GpuUnit::EdgeFlags, d.edgeFlags);
  d.bindBuffer(GpuUnit::NodeOpacity, d.nodeOpacity);
  d.bindBuffer(GpuUnit::EdgeOpacity, d.edgeOpacity);
  for (int a = 0; a < MaxArrays; ++a) {
    gl.glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(GpuUnit::FirstArray + a));
    // Units past the arrays in use are bound to 0, so no array from elsewhere remains there.
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY,
                     static_cast<std::size_t>(a) < d.arrays.size() ? d.arrays[static_cast<std::size_t>(a)] : 0);
  }
  if (d.countFragments)
    gl.glBeginQuery(GL_SAMPLES_PASSED, d.query);

  QOpenGLShaderProgram& edgeProgram = *d.edgeProgram;
  edgeProgram.bind();
  d.setCommonUniforms(edgeProgram, context, culled, d.edgeVertices);
  edgeProgram.setUniformValue("edgeEnds", GpuUnit::EdgeEnds);
  edgeProgram.setUniformValue("edgeWidth", GpuUnit::EdgeWidth);
  edgeProgram.setUniformValue("edgeColor", GpuUnit::EdgeColor);
  edgeProgram.setUniformValue("edgeSheet", GpuUnit::EdgeSheet);
  edgeProgram.setUniformValue("edgeFrame", GpuUnit::EdgeFrame);
  edgeProgram.setUniformValue("edgeFlags", GpuUnit::EdgeFlags);
  edgeProgram.setUniformValue("opacity", GpuUnit::EdgeOpacity);
  if (culled) {
    d.stats.listBytes += d.upload(d.visibleEdges, GL_R32UI, d.edgeList, GL_STREAM_DRAW);
    d.bindBuffer(GpuUnit::Visible, d.visibleEdges);
  }
  std::size_t pieces = 0;
  // Cleared even when there are no shaped edges, because drawEdgesInIdOrder() would otherwise
  // follow the runs of the previous picture.
  d.shapedRuns.clear();
  if (!d.elements.shapedEdges.empty()) {
    d.buildPieces(context, order, selection);
    pieces = d.pieces.size() / 12;
    d.stats.listBytes += d.upload(d.segments, GL_RGBA32F, d.pieces, GL_STREAM_DRAW);
    QOpenGLShaderProgram& segmentProgram = *d.segmentProgram;
    segmentProgram.bind();
    // Not culled, whatever the selection: buildPieces() has already left out the edges not in
    // view, and the pieces are drawn straight from their buffer.
    d.setCommonUniforms(segmentProgram, context, false, 6);
    segmentProgram.setUniformValue("segments", GpuUnit::Segments);
    segmentProgram.setUniformValue("edgeColor", GpuUnit::EdgeColor);
    segmentProgram.setUniformValue("edgeSheet", GpuUnit::EdgeSheet);
    segmentProgram.setUniformValue("edgeFrame", GpuUnit::EdgeFrame);
    segmentProgram.setUniformValue("opacity", GpuUnit::EdgeOpacity);
    d.bindBuffer(GpuUnit::Segments, d.segments);
  }
  d.drawEdgesInIdOrder(edges, pieces, culled);

  QOpenGLShaderProgram& nodeProgram = *d.nodeProgram;
  nodeProgram.bind();
  d.setCommonUniforms(nodeProgram, context, culled, 6);
  nodeProgram.setUniformValue("nodeColor", GpuUnit::NodeColor);
  nodeProgram.setUniformValue("nodeSheet", GpuUnit::NodeSheet);
  nodeProgram.setUniformValue("nodeFrame", GpuUnit::NodeFrame);
  nodeProgram.setUniformValue("opacity", GpuUnit::NodeOpacity);
  if (culled) {
    d.stats.listBytes += d.upload(d.visibleNodes, GL_R32UI, d.nodeList, GL_STREAM_DRAW);
    // Nodes and edges share the Visible unit, so the nodes' list may replace the other only now
    // that the edges are drawn.
    d.bindBuffer(GpuUnit::Visible, d.visibleNodes);
  }
  if (nodes)
    gl.glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(6 * nodes));
  nodeProgram.release();

  if (d.countFragments) {
    // Ends before the labels, which are therefore not counted. No return may come between
    // glBeginQuery() and this line, or the query stays open.
    gl.glEndQuery(GL_SAMPLES_PASSED);
    GLuint64 samples = 0;
    // Asking for the result waits until the GPU has finished these draws, so counting slows a
    // picture down.
    gl.glGetQueryObjectui64v(d.query, GL_QUERY_RESULT, &samples);
    d.stats.fragments = samples;
  }
  // Leave the state as a painter of the same context expects it.
  for (int unit = GpuUnit::FirstArray + MaxArrays - 1; unit >= 0; --unit) {
    // Counting down leaves unit 0 active at the end, the default of a fresh context.
    gl.glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    gl.glBindTexture(unit >= GpuUnit::FirstArray ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_BUFFER, 0);
  }
  gl.glBindVertexArray(0);
  gl.glDisable(GL_BLEND);
  // Last, so that the labels lie on top, and after the unbinding above, because QPainter uses the
  // same context with its own state.
  d.stats.labels = d.drawLabels(context, order, selection, pixels);
  d.stats.nodes = nodes;
  d.stats.edges = edges;
  d.stats.vertices = 6 * nodes + std::size_t(d.edgeVertices) * edges + 6 * pieces;
  return true;
}

QSurfaceFormat GpuRenderer::requiredFormat() {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  // The clear colour and the blending both write alpha, which a surface without alpha bits would
  // lose.
  format.setAlphaBufferSize(8);
  return format;
}

// Looks for a known name anywhere in the string, whatever its case. The names in the list must be
// lower case, as only the renderer's is converted; false means merely that none matched.
bool GpuRenderer::isSoftwareRenderer(const QString& renderer) {
  static const char* const software[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe",
                                         "swiftshader", "microsoft basic render", "generic gdi"};
  const QString lower = renderer.toLower();
  for (const char* name : software)
    if (lower.contains(QLatin1String(name)))
      return true;
  return false;
}

// Makes a context and an off-screen surface just for the test. Qt wants such surfaces created in
// the GUI thread, so this belongs there. Once its context has been current, none is current
// afterwards, and a caller that had one must make it current again.
GpuRenderer::Probe GpuRenderer::probe(const QSurfaceFormat& format) {
  Probe probe;
  QOpenGLContext context;
  context.setFormat(format);
  if (!context.create()) {
    probe.error = QStringLiteral("no OpenGL %1.%2 context can be made here")
                      .arg(format.majorVersion())
                      .arg(format.minorVersion());
    return probe;
  }
  QOffscreenSurface surface;
  // The format of the context as made, which may differ from the one asked for, so that the two
  // fit each other.
  surface.setFormat(context.format());
  surface.create();
  if (!surface.isValid() || !context.makeCurrent(&surface)) {
    probe.error = QStringLiteral("an OpenGL context was made but cannot be used on an off-screen surface");
    return probe;
  }
  QOpenGLFunctions* functions = context.functions();
  probe.renderer = QString::fromLatin1(reinterpret_cast<const char*>(functions->glGetString(GL_RENDERER)));
  probe.version = QString::fromLatin1(reinterpret_cast<const char*>(functions->glGetString(GL_VERSION)));
  probe.software = isSoftwareRenderer(probe.renderer);
  const QPair<int, int> made = driverVersion(*functions);
  // Some platforms return a context older than requested instead of failing. usable then stays
  // unset and the error names both versions.
  if (made < format.version()) {
    probe.error = QStringLiteral("the context made is OpenGL %1.%2, below the %3.%4 asked for")
                      .arg(made.first)
                      .arg(made.second)
                      .arg(format.majorVersion())
                      .arg(format.minorVersion());
  } else {
    GpuRenderer renderer;
    QString why;
    if (renderer.initialize(&why))
      probe.usable = true;
    else
      probe.error = why;
    // While the context is still current, since the destructor of the renderer frees no GL
    // resources. After a failed initialize() it does nothing.
    renderer.release();
  }
  context.doneCurrent();
  return probe;
}

} // namespace omx
