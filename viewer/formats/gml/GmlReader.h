#pragma once

#include <QByteArray>
#include <QString>

#include "GraphFileFormat.h"

class QIODevice;

namespace omx::viewer {

// Reads a graph from a GML file as NetworkX, igraph, yEd and Cytoscape write
// it: graph [ directed 0|1 node [ id ... ] edge [ source ... target ... ] ].
//   - node ids (integers or strings) are kept; every other key of a node or
//     an edge becomes a property: integers DoubleProperty of GraphML type int
//     (long past 32 bits), reals double, strings StringProperty; a name that
//     holds both numbers and strings one string property;
//   - keys of nested lists are named by their path, "outer.inner"; a key
//     met again in the same list is named "key.2", "key.3", ...;
//   - graphics [ x y z w h d fill ] are the drawing: positions, sizes (an
//     edge's width its size), the fill colour ("#RRGGBB" or "#RRGGBBAA");
//     its other keys are properties "graphics.KEY"; label is the label
//     (and stays a property);
//   - character references in strings (&quot; &amp; &#233; ...) are decoded;
//     '#' starts a comment to the end of the line.
// The graph's own keys (name, title, ...) go into the schema's graphValues,
// typed as an element's values are and nested lists flattened as theirs.
// Broken input stops with "FILE:LINE: GML: what is wrong".
class GmlReader {
public:
  struct Limits {
    int tokenBytes = 64 << 20; // the longest string
    int depth = 1000;          // the deepest nesting of lists
  };

  explicit GmlReader(const QString& path) : path_(path) {}
  void setLimits(const Limits& limits) { limits_ = limits; }

  // The file at path, or the whole text of device (borrowed), into
  // *content; false with the reason in *error, *content untouched.
  bool read(GraphFileContent* content, QString* error);
  bool read(QIODevice* device, GraphFileContent* content, QString* error);
  // The same from the file's text.
  bool readText(const QByteArray& text, GraphFileContent* content, QString* error);

private:
  QString path_;
  Limits limits_;
};

} // namespace omx::viewer
