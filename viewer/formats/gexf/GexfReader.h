#pragma once

#include <memory>

#include <QString>
#include <QStringList>

#include "GraphMLReader.h"
#include "GraphMLSchema.h"

class QIODevice;

namespace omx {
class Graph;
}

namespace omx::viewer {

// Reads a graph from a GEXF 1.1, 1.2 or 1.3 file (Gephi's format, also
// written by NetworkX and graphology), plain or gzip-compressed:
//   - nodes and edges with their ids (kept in schema() for the writers),
//     nested nodes and pid (the "pid" string property), <parents>;
//   - <attributes> of nodes and edges with their <default>: integer, long,
//     float, double (and byte, short) make DoubleProperty, the other types
//     StringProperty (booleans keep their text); the GEXF type is kept;
//   - label ("label", and the view's labels), edge weight ("weight"), edge
//     type and the graph's defaultedgetype (arrowheads), kind;
//   - viz:position, viz:color (r g b a, or hex), viz:size, viz:thickness into
//     the view's properties, viz:shape as text;
//   - time: start/end/startopen/endopen (or timestamps) of an element, its
//     <spells> (<slices> in 1.1), and the timed values of attributes, each
//     kept as text in the properties GexfNames names.
// The document is streamed through GraphMLSource, within GraphMLReader's
// limits; hostile XML is refused as the GraphML reader refuses it.
class GexfReader {
public:
  explicit GexfReader(const QString& path) : path_(path) {}

  void setLimits(const GraphMLReader::Limits& limits) { limits_ = limits; }

  // The graph of the file, owned by the caller; null with the reason in
  // error() when the file cannot be used.
  std::unique_ptr<Graph> read();
  // The same from an open device (borrowed), read to its end.
  std::unique_ptr<Graph> read(QIODevice* device);

  // "FILE:LINE: GEXF: what is wrong"; empty after a successful read.
  const QString& error() const { return error_; }
  // What the read got past, each "FILE:LINE: ...".
  const QStringList& notes() const { return notes_; }
  bool positionsRead() const { return positionsRead_; }
  bool sizesRead() const { return sizesRead_; }
  const GraphMLSchema& schema() const { return schema_; }

private:
  QString path_;
  GraphMLReader::Limits limits_;
  QString error_;
  QStringList notes_;
  bool positionsRead_ = false;
  bool sizesRead_ = false;
  GraphMLSchema schema_;
};

} // namespace omx::viewer
