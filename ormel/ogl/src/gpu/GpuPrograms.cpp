/*
 * Holds the GLSL text for drawing nodes, straight edges and the pieces of shaped edges, and links
 * it into programs. A shader is a shared opening followed by its own part. The vertex stages work
 * from gl_VertexID, by which they fetch element data from buffer textures, and compute in viewport
 * pixels until clipPoint() converts to clip space. What must not appear has its vertices sent to
 * one point outside the clip volume, so no pixel is produced. The ink colour is already multiplied
 * by its alpha when it reaches the fragment stage, which scales it by coverage.
 */
#include "gpu/GpuPrograms.h"

#include <QOpenGLShaderProgram>

namespace omx {
namespace {

// What both programs share: the picture's mapping and drawing rules, as the
// CPU renderer applies them (PictureContext, ElementShapes), and the element
// an invocation draws: six vertices, two triangles, per element, in id order,
// all of them or those of the visible list.
const char* const Common = R"(#version 330 core
uniform vec2 viewport;
uniform float scale;
// The world point at the middle of the view, as two floats that add up to
// it (the high one is the nearest float), and where it lies on screen:
// places are taken relative to it before they are scaled, so that a deep
// view of large coordinates keeps the precision a float has near the
// middle rather than that of the coordinates times the scale.
uniform vec2 middleHigh;
uniform vec2 middleLow;
uniform vec2 middleScreen;
uniform float nodeScale;
uniform float edgeScale;
uniform float minSide;
uniform float maxSide;
uniform float maxEdgeShare;
uniform bool culled;
uniform samplerBuffer nodeGeometry;
uniform usamplerBuffer visible;
uniform usamplerBuffer sheets;
// The opacity of each element of the program's kind, read when faded.
uniform bool faded;
uniform samplerBuffer opacity;

float opacityOf(int i) { return faded ? texelFetch(opacity, i).r : 1.0; }

vec2 toScreen(vec2 world) { return scale * ((world - middleHigh) - middleLow) + middleScreen; }

vec2 nodePixels(vec2 size) {
  vec2 s = abs(size) * nodeScale;
  float larger = max(s.x, s.y);
  if (larger < minSide) {
    if (!(larger > 0.0))
      return vec2(minSide);
    return s * (minSide / larger);
  }
  if (larger > maxSide)
    return s * (maxSide / larger);
  return s;
}

uniform int verticesPerElement;

int elementIndex() {
  int i = gl_VertexID / verticesPerElement;
  return culled ? int(texelFetch(visible, i).r) : i;
}

vec2 corner() {
  const vec2 k[6] = vec2[6](vec2(0, 0), vec2(1, 0), vec2(0, 1), vec2(0, 1), vec2(1, 0), vec2(1, 1));
  return k[gl_VertexID % 6];
}

vec4 clipPoint(vec2 p) { return vec4(2.0 * p.x / viewport.x - 1.0, 1.0 - 2.0 * p.y / viewport.y, 0.0, 1.0); }
)";

// gl_FragCoord counts framebuffer pixels from the bottom, so pixel() flips and scales it: with a
// viewport 100 high and a pixel ratio of 2, the lowest row at 0.5 becomes (200 - 0.5) / 2 = 99.75.
// Implicit derivatives are undefined inside branches that differ between neighbouring pixels,
// which is why sheetSample() is handed its gradients. sheetLevel0() needs none, as it reads the
// full-size level. In both, the third coordinate is the layer, and any array number outside 0 to 6
// ends at sheet7, so a new array needs a uniform and a branch in each.
const char* const FragmentCommon = R"(#version 330 core
uniform vec2 viewport;
uniform float pixelRatio; // framebuffer pixels per viewport pixel
uniform sampler2DArray sheet0;
uniform sampler2DArray sheet1;
uniform sampler2DArray sheet2;
uniform sampler2DArray sheet3;
uniform sampler2DArray sheet4;
uniform sampler2DArray sheet5;
uniform sampler2DArray sheet6;
uniform sampler2DArray sheet7;
out vec4 colour;

// The pixel's centre in viewport pixels, y down as the CPU picture has it.
// On a screen of a higher pixel ratio, each framebuffer pixel finds the
// coverage at its centre in viewport pixels: the picture of the viewport,
// sampled finer.
vec2 pixel() { return vec2(gl_FragCoord.x, viewport.y * pixelRatio - gl_FragCoord.y) / pixelRatio; }

// Samplers cannot be indexed by a varying in 3.3: one branch per array, the
// gradients found before branching.
vec4 sheetSample(int a, vec3 at, vec2 dx, vec2 dy) {
  if (a == 0) return textureGrad(sheet0, at, dx, dy);
  if (a == 1) return textureGrad(sheet1, at, dx, dy);
  if (a == 2) return textureGrad(sheet2, at, dx, dy);
  if (a == 3) return textureGrad(sheet3, at, dx, dy);
  if (a == 4) return textureGrad(sheet4, at, dx, dy);
  if (a == 5) return textureGrad(sheet5, at, dx, dy);
  if (a == 6) return textureGrad(sheet6, at, dx, dy);
  return textureGrad(sheet7, at, dx, dy);
}
vec4 sheetLevel0(int a, vec3 at) {
  if (a == 0) return textureLod(sheet0, at, 0.0);
  if (a == 1) return textureLod(sheet1, at, 0.0);
  if (a == 2) return textureLod(sheet2, at, 0.0);
  if (a == 3) return textureLod(sheet3, at, 0.0);
  if (a == 4) return textureLod(sheet4, at, 0.0);
  if (a == 5) return textureLod(sheet5, at, 0.0);
  if (a == 6) return textureLod(sheet6, at, 0.0);
  return textureLod(sheet7, at, 0.0);
}
)";

// Nodes: a texture frame in the whole-pixel rectangle the CPU renderer
// blits it to; an ellipse of the node's colour with a smoothed rim; a dot
// of MinNodePixels for a node smaller than that.
const char* const NodeVertex = R"(
uniform samplerBuffer nodeColor;
uniform usamplerBuffer nodeSheet;
uniform usamplerBuffer nodeFrame;
flat out int kind; // 0 ellipse, 1 dot, 2 textured
flat out vec4 ink;
flat out vec2 centre;
flat out vec2 halfSize;
flat out int array;
flat out float layer;
flat out float fade;
out vec2 uv;

void main() {
  int i = elementIndex();
  fade = opacityOf(i);
  if (fade <= 0.0) {
    gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
    return;
  }
  vec4 g = texelFetch(nodeGeometry, i);
  vec2 c = toScreen(g.xy);
  vec2 s = nodePixels(g.zw);
  uint sheet = texelFetch(nodeSheet, i).r;
  bool dot = max(s.x, s.y) < 1.5;
  kind = dot ? 1 : (sheet != 65535u ? 2 : 0);
  if (dot)
    s = vec2(1.5);
  vec2 lo = c - 0.5 * s;
  vec2 hi = c + 0.5 * s;
  array = 0;
  layer = 0.0;
  if (kind == 2) {
    lo = floor(lo + 0.5);
    hi = max(floor(hi + 0.5), lo + 1.0);
    uvec4 sh = texelFetch(sheets, int(sheet));
    array = int(sh.x);
    layer = float(sh.y + texelFetch(nodeFrame, i).r % max(sh.z, 1u));
  } else {
    lo -= 1.0;
    hi += 1.0;
  }
  vec4 k = texelFetch(nodeColor, i);
  k.a *= fade;
  ink = vec4(k.rgb * k.a, k.a);
  centre = c;
  halfSize = 0.5 * s;
  vec2 p = mix(lo, hi, corner());
  uv = (p - lo) / (hi - lo);
  gl_Position = (g.x == g.x && g.y == g.y && !isinf(c.x) && !isinf(c.y)) ? clipPoint(p) : vec4(2.0, 2.0, 2.0, 1.0);
}
)";

// The gradients of uv are taken before the first branch so that they are defined for every pixel.
// For a dot centred at 10.5, 10.5 the square runs from 9.75 to 11.25: its middle pixel is fully
// overlapped and gets 0.785, the one to the right a quarter of that. For an ellipse, f is 1 on the
// rim, and dividing f - 1 by the gradient's length turns it into an approximate distance in
// pixels. On a circle of radius 10, a point 10.25 from the centre has distance 0.25 and so
// coverage 0.25. The 1e-6 floors keep the centre from dividing by zero.
const char* const NodeFragment = R"(
flat in int kind;
flat in vec4 ink;
flat in vec2 centre;
flat in vec2 halfSize;
flat in int array;
flat in float layer;
flat in float fade;
in vec2 uv;

void main() {
  vec2 dx = dFdx(uv);
  vec2 dy = dFdy(uv);
  if (kind == 2) {
    colour = sheetSample(array, vec3(uv, layer), dx, dy) * fade;
    return;
  }
  vec2 p = pixel();
  if (kind == 1) {
    // The share of the pixel the dot's square covers, times a disc's share
    // of its square.
    vec2 cell = floor(p);
    vec2 overlap = max(min(centre + halfSize, cell + 1.0) - max(centre - halfSize, cell), 0.0);
    colour = ink * (overlap.x * overlap.y * 0.785398);
    return;
  }
  vec2 q = (p - centre) / halfSize;
  float f = length(q);
  vec2 gradient = q / (halfSize * max(f, 1e-6));
  float distance = (f - 1.0) / max(length(gradient), 1e-6);
  float cover = clamp(0.5 - distance, 0.0, 1.0);
  if (cover <= 0.0)
    discard;
  colour = ink * cover;
}
)";

// Edges, straight from centre to centre: a line a pixel wide, as faint as
// the share of the pixel it would cover, for an edge thinner than
// ThinEdgePixels; else a band of its thickness, of its colour or showing its
// texture frame along its length; then its arrowheads, tips on the nodes'
// rims. Twelve vertices an edge: the band, the arrowhead at the target, the
// one at the source. An edge of another shape (a loop, one of parallel
// edges, one with bends) is drawn from its points by the segment program.
const char* const EdgeVertex = R"(
uniform usamplerBuffer edgeEnds;
uniform samplerBuffer edgeWidth;
uniform samplerBuffer edgeColor;
uniform usamplerBuffer edgeSheet;
uniform usamplerBuffer edgeFrame;
uniform usamplerBuffer edgeFlags; // arrowheads: 1 target, 2 source; 4: drawn from its points
flat out int kind; // 0 band, 1 thin line, 2 textured band, 3 arrowhead
flat out vec4 ink;
flat out vec2 start;
flat out vec2 along;
flat out float len;
flat out float thickness;
flat out int array;
flat out float layer;
flat out vec2 corner0;
flat out vec2 corner1;
flat out vec2 corner2;
flat out vec2 span; // the share of the texture frame along the band
flat out float fade;

float radiusOf(vec4 g) {
  vec2 s = nodePixels(g.zw);
  return min(s.x, s.y) * 0.5;
}

const vec4 Nowhere = vec4(2.0, 2.0, 2.0, 1.0);

void main() {
  int i = elementIndex();
  int v = gl_VertexID % verticesPerElement;
  fade = opacityOf(i);
  if (fade <= 0.0) {
    gl_Position = Nowhere;
    return;
  }
  uint flags = texelFetch(edgeFlags, i).r;
  uvec2 ends = texelFetch(edgeEnds, i).rg;
  vec4 ga = texelFetch(nodeGeometry, int(ends.x));
  vec4 gb = texelFetch(nodeGeometry, int(ends.y));
  vec2 a = toScreen(ga.xy);
  vec2 b = toScreen(gb.xy);
  float wanted = abs(texelFetch(edgeWidth, i).r) * edgeScale;
  float ra = radiusOf(ga);
  float rb = radiusOf(gb);
  if (maxEdgeShare > 0.0 && wanted > 1.5)
    wanted = min(wanted, max(1.5, maxEdgeShare * 2.0 * min(ra, rb)));
  bool thin = wanted < 1.5;
  uint sheet = texelFetch(edgeSheet, i).r;
  bool textured = !thin && sheet != 65535u;
  kind = thin ? 1 : (textured ? 2 : 0);
  vec4 k = texelFetch(edgeColor, i);
  if (thin)
    k.a *= min(1.0, max(0.2, wanted));
  k.a *= fade;
  ink = vec4(k.rgb * k.a, k.a);
  thickness = thin ? 1.0 : max(1.0, wanted);
  array = 0;
  layer = 0.0;
  if (kind == 2) {
    uvec4 sh = texelFetch(sheets, int(sheet));
    array = int(sh.x);
    layer = float(sh.y + texelFetch(edgeFrame, i).r % max(sh.z, 1u));
  }
  vec2 d = b - a;
  len = length(d);
  along = len > 0.0 ? d / len : vec2(1.0, 0.0);
  start = a;
  span = vec2(0.0, 1.0);
  vec2 across = vec2(-along.y, along.x);
  bool drawable = (flags & 4u) == 0u && ends.x != ends.y && len > 0.0 && !isnan(len) && !isinf(len);
  if (!drawable) {
    gl_Position = Nowhere;
    return;
  }
  if (v < 6) {
    vec2 c = corner();
    float reach = 0.5 * thickness + 1.0;
    vec2 band = vec2(mix(-1.0, len + 1.0, c.x), mix(-reach, reach, c.y));
    gl_Position = clipPoint(a + band.x * along + band.y * across);
    return;
  }
  // An arrowhead: as long as four thicknesses or 0.4 of the node's side,
  // at most 0.35 of the edge's length, hidden below 3 pixels; none where
  // the other end lies within the node.
  bool atTarget = v < 9;
  uint wantedEnd = atTarget ? 1u : 2u;
  float radius = atTarget ? rb : ra;
  float size = min(max(4.0 * thickness, 0.8 * radius), 0.35 * len);
  if ((flags & wantedEnd) == 0u || size < 3.0 || len < radius) {
    gl_Position = Nowhere;
    return;
  }
  vec2 direction = atTarget ? along : -along;
  vec2 tip = (atTarget ? b : a) - direction * radius;
  vec2 base = tip - direction * size;
  vec2 side = vec2(-direction.y, direction.x) * (size * 0.45);
  kind = 3;
  corner0 = tip;
  corner1 = base + side;
  corner2 = base - side;
  // The triangle grown by a pixel, for its smoothed rim.
  vec2 middle = (corner0 + corner1 + corner2) / 3.0;
  int w = (v - 6) % 3;
  vec2 p = w == 0 ? corner0 : (w == 1 ? corner1 : corner2);
  vec2 out_ = p - middle;
  p += out_ / max(length(out_), 1e-6) * 2.0;
  gl_Position = clipPoint(p);
}
)";

// Serves both the edge and the segment program, so their vertex stages must declare the same
// outputs. An arrowhead's coverage comes from the smallest of the distances to its three sides,
// which is negative outside any of them. For bands and lines, s runs along the stretch and t
// across it, and each end fades over one pixel. A band of thickness 4 covers fully up to |t| =
// 1.5, half at 2 and nothing from 2.5. A thin line converts t to a distance along the minor axis:
// on a diagonal, t = 0.354 becomes 0.5, and two neighbouring pixels get half the ink each.
const char* const EdgeFragment = R"(
flat in int kind;
flat in vec4 ink;
flat in vec2 start;
flat in vec2 along;
flat in float len;
flat in float thickness;
flat in int array;
flat in float layer;
flat in vec2 corner0;
flat in vec2 corner1;
flat in vec2 corner2;
flat in vec2 span;
flat in float fade;

// How far p lies inside the line from a to b, the triangle's third corner
// c on its inner side.
float inside(vec2 p, vec2 a, vec2 b, vec2 c) {
  vec2 e = b - a;
  vec2 n = normalize(vec2(-e.y, e.x));
  if (dot(c - a, n) < 0.0)
    n = -n;
  return dot(p - a, n);
}

void main() {
  vec2 p = pixel();
  if (kind == 3) {
    float d = min(inside(p, corner0, corner1, corner2), min(inside(p, corner1, corner2, corner0),
                                                            inside(p, corner2, corner0, corner1)));
    float cover = clamp(d + 0.5, 0.0, 1.0);
    if (cover <= 0.0)
      discard;
    colour = ink * cover;
    return;
  }
  vec2 rel = p - start;
  float s = dot(rel, along);
  float t = dot(rel, vec2(-along.y, along.x));
  float ends = clamp(s + 0.5, 0.0, 1.0) * clamp(len - s + 0.5, 0.0, 1.0);
  if (kind == 1) {
    // A line walked along its major axis: its ink shared between the two
    // pixels of the minor axis nearest it.
    float minor = abs(t) / max(abs(along.x), abs(along.y));
    float cover = max(0.0, 1.0 - minor) * ends;
    if (cover <= 0.0)
      discard;
    colour = ink * cover;
    return;
  }
  float cover = clamp(0.5 * thickness + 0.5 - abs(t), 0.0, 1.0) * ends;
  if (cover <= 0.0)
    discard;
  if (kind == 2) {
    vec2 at = vec2(mix(span.x, span.y, clamp(s / len, 0.0, 1.0)), clamp(t / thickness + 0.5, 0.0, 1.0));
    colour = sheetLevel0(array, vec3(at, layer)) * (cover * fade);
    return;
  }
  colour = ink * cover;
}
)";

// The pieces of edges drawn from their points (loops, parallel edges
// spread as curves, edges with bends), found on the CPU for each picture as
// the CPU renderer finds them: a straight stretch of the polyline, with its
// share of the texture frame, or an arrowhead. Three texels a piece: the
// stretch's ends (or the arrowhead's tip and a corner); the share, the
// thickness and the edge; whether an arrowhead, its third corner, and the
// thickness the edge asks for.
const char* const SegmentVertex = R"(
uniform samplerBuffer segments;
uniform samplerBuffer edgeColor;
uniform usamplerBuffer edgeSheet;
uniform usamplerBuffer edgeFrame;
flat out int kind;
flat out vec4 ink;
flat out vec2 start;
flat out vec2 along;
flat out float len;
flat out float thickness;
flat out int array;
flat out float layer;
flat out vec2 corner0;
flat out vec2 corner1;
flat out vec2 corner2;
flat out vec2 span;
flat out float fade;

const vec4 Nowhere = vec4(2.0, 2.0, 2.0, 1.0);

void main() {
  int piece = gl_VertexID / 6;
  int v = gl_VertexID % 6;
  vec4 t0 = texelFetch(segments, 3 * piece);
  vec4 t1 = texelFetch(segments, 3 * piece + 1);
  vec4 t2 = texelFetch(segments, 3 * piece + 2);
  int i = floatBitsToInt(t1.w);
  // Hidden edges have no pieces.
  fade = opacityOf(i);
  float wanted = t2.w;
  bool thin = wanted < 1.5;
  uint sheet = texelFetch(edgeSheet, i).r;
  kind = thin ? 1 : (sheet != 65535u ? 2 : 0);
  vec4 k = texelFetch(edgeColor, i);
  if (thin)
    k.a *= min(1.0, max(0.2, wanted));
  k.a *= fade;
  ink = vec4(k.rgb * k.a, k.a);
  thickness = t1.z;
  array = 0;
  layer = 0.0;
  if (kind == 2) {
    uvec4 sh = texelFetch(sheets, int(sheet));
    array = int(sh.x);
    layer = float(sh.y + texelFetch(edgeFrame, i).r % max(sh.z, 1u));
  }
  span = t1.xy;
  if (t2.x > 0.5) {
    kind = 3;
    corner0 = t0.xy;
    corner1 = t0.zw;
    corner2 = t2.yz;
    if (v >= 3) {
      gl_Position = Nowhere;
      return;
    }
    vec2 middle = (corner0 + corner1 + corner2) / 3.0;
    vec2 p = v == 0 ? corner0 : (v == 1 ? corner1 : corner2);
    vec2 out_ = p - middle;
    gl_Position = clipPoint(p + out_ / max(length(out_), 1e-6) * 2.0);
    return;
  }
  vec2 a = t0.xy;
  vec2 d = t0.zw - a;
  len = length(d);
  if (!(len > 0.0)) {
    gl_Position = Nowhere;
    return;
  }
  along = d / len;
  start = a;
  vec2 across = vec2(-along.y, along.x);
  vec2 c = corner();
  float reach = 0.5 * thickness + 1.0;
  vec2 band = vec2(mix(-1.0, len + 1.0, c.x), mix(-reach, reach, c.y));
  gl_Position = clipPoint(a + band.x * along + band.y * across);
}
)";

// Compiles both stages and links them into the program passed in, which should have no shaders
// yet, since added shaders accumulate. An OpenGL context must be current, as for any compilation.
bool build(QOpenGLShaderProgram& program, const char* vertex, const char* fragment, QString* error) {
  // The shared part has to come first: it holds the #version line, which GLSL accepts only ahead
  // of all other code, and the functions that the stage's own text calls.
  const QByteArray vertexSource = QByteArray(Common) + vertex;
  const QByteArray fragmentSource = QByteArray(FragmentCommon) + fragment;
  // The conditions stop at the first failure, so the log read below belongs to the step that
  // failed and not to a later one.
  if (!program.addShaderFromSourceCode(QOpenGLShader::Vertex, vertexSource) ||
      !program.addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentSource) || !program.link()) {
    // A caller not interested in the message may pass null. On success the string is left as it
    // was.
    if (error)
      *error = program.log();
    return false;
  }
  return true;
}

} // namespace

bool buildNodeProgram(QOpenGLShaderProgram& program, QString* error) {
  return build(program, NodeVertex, NodeFragment, error);
}

// Expects verticesPerElement to be 12: vertices 0 to 5 form the band, 6 to 8 the target arrowhead,
// 9 to 11 the source one. When maxEdgeShare is above 0 it caps the thickness by the smaller node:
// a share of 0.5 with radii 10 and 4 allows 4 pixels, and the cap never goes below 1.5. With
// thickness 2, radius 20 and length 100 an arrowhead is min(max(8, 16), 35) = 16 long, its tip 20
// pixels from the node's centre. A wanted width of 0.5 halves the alpha, and widths under 0.2 all
// count as 0.2.
bool buildEdgeProgram(QOpenGLShaderProgram& program, QString* error) {
  return build(program, EdgeVertex, EdgeFragment, error);
}

// Expects six vertices per piece, not per edge, and reads neither the visible list nor
// verticesPerElement. Piece coordinates are used as viewport pixels without toScreen(), so they
// hold only for the view they were computed for. The edge's position travels as the bit pattern of
// an integer in a float texel; a converted float value would select the wrong edge. The width the
// edge asks for decides between thin line and band and sets the faintness, while the drawn
// thickness is a separate value. An arrowhead uses three of its six vertices and sends the others
// out of view; a stretch of zero length is dropped.
bool buildSegmentProgram(QOpenGLShaderProgram& program, QString* error) {
  return build(program, SegmentVertex, EdgeFragment, error);
}

} // namespace omx
