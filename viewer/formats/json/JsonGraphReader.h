#pragma once

#include <cstddef>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "GraphFileFormat.h"

namespace omx::viewer {

// Reads the JSON graph documents that NetworkX, d3 and Cytoscape write,
// through simdjson (the document is parsed whole, so a file whose document
// would not fit in the memory available is refused, with its size, before
// it is read):
//   - node-link JSON (NetworkX's node_link_data, d3): {"directed",
//     "multigraph", "graph", "nodes": [{"id", ...}], "links" (or "edges"):
//     [{"source", "target", "key", ...}]}; nodes without any "id" are
//     named by their place, as d3 does;
//   - Cytoscape's .cyjs: {"elements": {"nodes": [{"data": {"id", ...},
//     "position": {"x", "y"}}], "edges": [{"data": {"source", "target",
//     ...}}]}}, or "elements" as one array whose items say their "group".
// Ids, strings or numbers, are kept as their text; every other key becomes
// a property of its JSON type (integers "long", other numbers "double",
// true and false "boolean", strings "string"); arrays and objects are kept
// as their JSON text, null as no value, each with a note. The graph's own
// values (node-link's "graph", Cytoscape's top-level "data") go into the
// schema's graphValues with the same types. As NetworkX reads it, a
// node-link graph with "multigraph": false holds one edge per pair of ends:
// a later edge between the same ends sets its attributes on the earlier one
// (noted with their count), and its "key" is an attribute like any other.
class JsonGraphReader {
public:
  enum class Dialect { NodeLink, Cytoscape };
  struct Limits {
    // The memory a document may take to read; 0: what the system has
    // available (MemAvailable). A document takes about 4 times its size.
    qint64 memoryBytes = 0;
  };
  // How many times its size a document takes in memory as it is read.
  static constexpr int MemoryFactor = 4;

  JsonGraphReader(const QString& path, Dialect dialect) : path_(path), dialect_(dialect) {}
  void setLimits(const Limits& limits) { limits_ = limits; }

  // Reads the file. False with "FILE: what is wrong" (with the line and
  // byte of a syntax error) in *error.
  bool read(GraphFileContent* content, QString* error);
  // The same from the document's bytes.
  bool read(const QByteArray& bytes, GraphFileContent* content, QString* error);

  // Whether head, a document's first bytes, is an object with the keys of
  // a dialect near its start ("nodes" and "links"/"edges"; "elements").
  static bool looksLike(const QByteArray& head, Dialect dialect);

private:
  // copy: whether simdjson must copy data to pad it (else data has
  // simdjson's padding after its size).
  bool parse(const char* data, std::size_t size, bool copy, GraphFileContent* content, QString* error);

  QString path_;
  Dialect dialect_;
  Limits limits_;
};

} // namespace omx::viewer
