#pragma once

#include <QByteArray>
#include <QString>

#include "GraphFileFormat.h"

class QIODevice;

namespace omx::viewer {

// Reads a graph from a DOT file through Graphviz's cgraph: graph or digraph,
// strict or not (cgraph merges a strict graph's parallel edges).
//   - node names are the ids; every node and edge attribute whose value
//     differs from its declared default (as NetworkX's read_dot takes them)
//     becomes a string property, the layout's too (pos, width, ...);
//   - the drawing: a node's pos ("x,y" in points, y up: flipped to the
//     viewer's y down), width and height (inches, 72 points each), fillcolor
//     (else color), label ("\N", the default, is the node's name); an
//     edge's color, penwidth and label;
//   - a node in a subgraph named cluster... gets the innermost cluster's
//     name as its "cluster" property.
// The graph's name ("name") and its own attributes go into the schema's
// graphValues, as text. cgraph's messages
// become the reader's: "FILE:LINE: DOT: ...", nothing goes to stderr.
class DotReader {
public:
  explicit DotReader(const QString& path) : path_(path) {}

  // The file at path, or the whole text of device (borrowed), into
  // *content; false with the reason in *error, *content untouched.
  bool read(GraphFileContent* content, QString* error);
  bool read(QIODevice* device, GraphFileContent* content, QString* error);
  bool readText(const QByteArray& text, GraphFileContent* content, QString* error);

private:
  QString path_;
};

} // namespace omx::viewer
