#pragma once

#include <QString>

class QIODevice;

namespace omx {
class Graph;
}

namespace omx::viewer {

// Writes a graph (borrowed) as GraphML that GraphMLReader reads back to the
// same graph, property for property: every property of the graph, under its
// own name, with its node and edge defaults as <default> and the values that
// differ from them as <data>. The drawing properties take the forms other
// programs read too: positions as x, y (and z) keys, sizes as width, height
// and depth, colours as viewColor "#RRGGBBAA", edge bends as viewLayout
// "x,y,z ..." strings, textures as paths relative to the saved file where
// they can be. Edges are directed unless every edge's viewArrow is 0.
// Integer properties other than the drawing ones come back as double
// properties, colour, layout and size properties of other names as strings.
class GraphMLWriter {
public:
  explicit GraphMLWriter(const Graph* graph) : graph_(graph) {}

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
  QString error_;
};

} // namespace omx::viewer
