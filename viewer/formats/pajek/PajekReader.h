#pragma once

#include <QByteArray>
#include <QString>

#include "GraphFileFormat.h"

class QIODevice;

namespace omx::viewer {

// Reads a graph from a Pajek .net file, as NetworkX's read_pajek sees it:
//   - *Vertices N, then lines "number label [x y [z]] [shape] [key value]...":
//     a node per vertex (those without a line too), its id its label (the
//     vertex number when labels repeat or are missing; a note says so), its
//     number the string property "id"; x, y as the position (the drawing and
//     numeric x, y values for a save), the fifth token the string property
//     "shape", the pairs after it string properties (ic: the colour);
//   - *Arcs (directed) and *Edges lines "from to [weight] [key value]...":
//     weight a double property, the pairs string properties (c: the colour,
//     l: the label, w: the width); *Arcslist and *Edgeslist lines
//     "from to to ...": an edge to each;
//   - '%' starts a comment line; *Network's name is the graph's value "name".
// A file with both arcs and edges is directed, its edges without arrowheads.
// Broken input stops with "FILE:LINE: Pajek: what is wrong".
class PajekReader {
public:
  explicit PajekReader(const QString& path) : path_(path) {}

  bool read(GraphFileContent* content, QString* error);
  bool read(QIODevice* device, GraphFileContent* content, QString* error);
  bool readText(const QByteArray& text, GraphFileContent* content, QString* error);

private:
  QString path_;
};

} // namespace omx::viewer
