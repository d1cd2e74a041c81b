#pragma once

#include <memory>

#include <QString>
#include <QStringList>

namespace omx {
class Graph;
}

namespace omx::viewer {

// Reads a graph from a GraphML file: its nodes and (directed) edges, and the
// values of its <key> declarations for nodes, edges or both, <default> values
// included:
//   - double, float, int and long keys become DoubleProperty (usable as
//     metrics), string and boolean keys StringProperty (booleans keep their
//     text, "true" or "false");
//   - numeric keys named "x" and "y" are the node positions ("viewLayout");
//     without them every node is at the origin, for a layout to place;
//   - a numeric key named "size" gives node sides and edge widths ("viewSize");
//   - a string key named "viewTexture" names sprite-sheet files, relative to
//     the GraphML file (stored as absolute paths) or absolute, or ":/"
//     resources. Every texture is read once here, so that a missing or broken
//     one is reported with the line that names it.
// Declared counts (parse.nodes and the like) are never trusted: the content
// is counted as it is read. Nested graphs are read into the one graph.
class GraphMLReader {
public:
  explicit GraphMLReader(const QString& path);

  // The graph of the file, owned by the caller. Null when the file cannot be
  // used, with the reason in error().
  std::unique_ptr<Graph> read();

  // "FILE:LINE: what is wrong" (without a line when the file cannot be
  // opened at all); empty after a successful read.
  const QString& error() const { return error_; }
  // What the read got past without failing, each "FILE:LINE: ...": a declared
  // count that disagrees with the content, a texture that holds one frame
  // only, a key that is ignored.
  const QStringList& notes() const { return notes_; }

  // Whether the last read() took node positions (x and y keys) or node sizes
  // from the file; a graph without them wants a layout or drawing sizes.
  bool positionsRead() const { return positionsRead_; }
  bool sizesRead() const { return sizesRead_; }

private:
  QString path_;
  QString error_;
  QStringList notes_;
  bool positionsRead_ = false;
  bool sizesRead_ = false;
};

} // namespace omx::viewer
