#pragma once

#include <QString>

#include "GraphMLSchema.h"

class QIODevice;

namespace omx {
class Graph;
}

namespace omx::viewer {

// Writes a graph (borrowed) as GraphML that GraphMLReader reads back to the
// same graph, and that NetworkX and igraph read back as the file the graph
// came from. With the reader's schema of that file (borrowed): the node and
// edge ids as read (elements without one get fresh ids that clash with none;
// an edge read without an id keeps none), each key on its own domain with
// its type and default as read, every element's value written (also those
// equal to a default, for readers that ignore <default>), and the keys of
// drawing data (x, y, width, r, ...) with their values as read. The viewer's
// drawing goes under its own keys: viewLayout ("x,y,z" on nodes, bends on
// edges), viewSize ("w,h,d"), viewColor ("#RRGGBBAA"), viewLabel, viewArrow,
// viewAnimationFrame and viewTexture. Textures in the default texture folder
// are written by GraphMLNames::LIBRARY_TEXTURE_PREFIX names, resources as
// ":/..." names, others relative to the saved file when they lie below its
// folder, else absolute. The graph's own values (GraphMLSchema::graphValues)
// are keys for="graph" with their data under <graph>. Edges are directed
// unless every viewArrow is 0 or there is none; a graph without edges takes
// the direction its file gave (directed when it gave none).
// What XML cannot hold (a control character, bytes that are not UTF-8) or
// the reader would read otherwise fails the save, with the element, the key
// and the reason.
class GraphMLWriter {
public:
  explicit GraphMLWriter(const Graph* graph, const GraphMLSchema* schema = nullptr)
      : graph_(graph), schema_(schema) {}

  // Writes the file through a temporary one in the same folder that takes
  // its name only when complete, so a failed save leaves any former file as
  // it was. False, with the reason in error(), when it cannot be written.
  bool write(const QString& path);
  // Writes to an open device; texture paths are made relative to the folder
  // of fileName (none: they stay as they are).
  bool write(QIODevice* device, const QString& fileName = QString());

  // "Cannot save to 'FILE': reason"; empty after a successful write.
  const QString& error() const { return error_; }

private:
  const Graph* graph_;
  const GraphMLSchema* schema_; // null: the graph came from no file
  QString error_;
};

} // namespace omx::viewer
