#pragma once

#include <memory>

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "GraphMLSchema.h"

class QIODevice;

namespace omx {
class Graph;
}

namespace omx::viewer {

// Reads a graph from a GraphML file, plain or gzip-compressed (recognised by
// content), as NetworkX, igraph, yEd, Gephi, Cytoscape and this viewer write
// it: its nodes and edges, and the values of its <key> declarations for nodes,
// edges or both, <default> values included:
//   - double, float, int, integer and long keys become DoubleProperty (usable
//     as metrics), string and boolean keys StringProperty (booleans keep their
//     text); keys of one name make one property, a string one if any of them
//     holds text;
//   - drawing data become the view's properties (GlGraphInputData's names):
//     numeric x, y, z keys, yEd's y:Geometry centre and Gephi's viz:position
//     the positions; size, width, height, depth keys, yEd's geometry and line
//     width, viz:size the sizes; r, g, b keys, viewColor ("#RRGGBB[AA]"),
//     yEd's fill and line colours, viz:color the colours; viewLabel, a label
//     or name key (which stay properties too), yEd's labels the labels;
//     viewArrow, yEd's arrows, else the edge's direction, the arrowheads;
//     viewAnimationFrame an IntegerProperty; viewLayout strings the node
//     positions ("x,y,z") and the edge bends ("x,y,z x,y,z ..."), viewSize
//     strings the sizes ("w,h,d"): the viewer's own keys win over the others;
//   - a string key named "viewTexture" names sprite-sheet files as
//     GraphMLNames::resolveTextureName() says (stored as absolute paths or
//     ":/" resources), each read once here so that a broken one is reported
//     with the line that names it.
// What the file says beyond the graph (ids, key types and domains, the
// outermost graph's own values under keys for="graph" and its edgedefault)
// is kept in schema(), for GraphMLWriter.
// Without positions every node is at the origin (positionsRead() says so),
// for a layout to place; without sizes, for DrawingSizes to set. Declared
// counts (parse.nodes and the like) are never trusted. Nested graphs are read
// into the one graph. The document is streamed: memory follows the graph, not
// the file, and hostile input (entities, deep nesting, huge tokens, gzip
// bombs, bytes that are not text) stops with a message within the limits.
class GraphMLReader {
public:
  struct Limits {
    // The longest single token (an attribute, a text, a tag) and the longest
    // value of one <data>, in bytes.
    qint64 tokenBytes = qint64(64) << 20;
    // The deepest nesting of elements.
    int depth = 1000;
    // A compressed file may inflate to the larger of these: a fixed floor,
    // and a ratio to its compressed size.
    qint64 inflateFloor = qint64(256) << 20;
    int inflateRatio = 100;
  };

  // path names the file in messages and anchors relative texture paths.
  explicit GraphMLReader(const QString& path);

  void setLimits(const Limits& limits) { limits_ = limits; }
  const Limits& limits() const { return limits_; }
  // Whether texture files are opened to check them (on by default). Off,
  // their paths are resolved and kept unchecked, and no file but the graph's
  // is ever opened.
  void setTextureCheck(bool check) { checkTextures_ = check; }

  // The graph of the file, owned by the caller. Null when the file cannot be
  // used, with the reason in error().
  std::unique_ptr<Graph> read();
  // The same from an open device (borrowed), read to its end: a file, a
  // buffer in memory, a pipe.
  std::unique_ptr<Graph> read(QIODevice* device);

  // "FILE:LINE: what is wrong" (without a line when the file cannot be
  // opened at all, or its compressed stream is damaged); empty after a
  // successful read.
  const QString& error() const { return error_; }
  // What the read got past without failing, each "FILE:LINE: ...": a declared
  // count that disagrees with the content, a texture that holds one frame
  // only, keys merged into one property, data read for another domain than
  // their key's, a key that is ignored.
  const QStringList& notes() const { return notes_; }

  // Whether the last read() took node positions (x and y keys) or node sizes
  // from the file; a graph without them wants a layout or drawing sizes.
  bool positionsRead() const { return positionsRead_; }
  bool sizesRead() const { return sizesRead_; }
  // Whether the last read() inflated a gzip-compressed file. The writer
  // writes plain GraphML, so such a file is not saved over as it is.
  bool compressedRead() const { return compressedRead_; }
  // The ids, key types and domains of the last read(), for GraphMLWriter;
  // empty after a failed one.
  const GraphMLSchema& schema() const { return schema_; }

private:
  QString path_;
  Limits limits_;
  bool checkTextures_ = true;
  QString error_;
  QStringList notes_;
  bool positionsRead_ = false;
  bool sizesRead_ = false;
  bool compressedRead_ = false;
  GraphMLSchema schema_;
};

} // namespace omx::viewer
