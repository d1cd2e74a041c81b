#pragma once

#include <QString>
#include <QStringList>

#include "GraphMLSchema.h"

class QIODevice;

namespace omx {
class Graph;
}

namespace omx::viewer {

// Writes a graph (borrowed) as GEXF 1.2 that GexfReader reads back to the same graph and NetworkX's
// read_gexf reads as the file it came from. With the schema of the file it
// came from (borrowed): the node and edge ids as read, each attribute on its
// class with its GEXF type and default, a value for each element that had
// one. Labels, edge weights and pids go into their XML attributes, the
// arrowheads into the graph's defaultedgetype and the type of each edge that
// differs from it, the time data that GexfNames names back into start/end,
// <spells> and timed attvalues; the drawing into viz:position, viz:color,
// viz:size and viz:thickness; the graph's own values creator, description,
// keywords and lastmodifieddate into <meta>, name, start and end into
// <graph>. Textures, animation frames and the graph's other values have no
// place in GEXF and are not written (the graph's values named in notes()). What XML cannot hold fails the save, with the
// element, the attribute and the reason.
class GexfWriter {
public:
  explicit GexfWriter(const Graph* graph, const GraphMLSchema* schema = nullptr)
      : graph_(graph), schema_(schema) {}

  // Through a temporary file beside path that takes its name only when
  // complete: a failed save leaves any former file as it was.
  bool write(const QString& path);
  bool write(QIODevice* device, const QString& fileName = QString());

  // "Cannot save to 'FILE': reason"; empty after a successful write.
  const QString& error() const { return error_; }
  // What the last write left out, one sentence each.
  const QStringList& notes() const { return notes_; }

private:
  const Graph* graph_;
  const GraphMLSchema* schema_; // null: the graph came from no file
  QString error_;
  QStringList notes_;
};

} // namespace omx::viewer
