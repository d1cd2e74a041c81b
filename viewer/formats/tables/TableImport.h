#pragma once

#include <functional>
#include <vector>

#include <QString>

#include "DelimitedTable.h"
#include "GraphFileFormat.h"

namespace omx::viewer {

// What to make of each column of a table: an edge table's source and
// target, a node table's id and x and y, or a property of a type.
struct TableColumnUse {
  // Attributes: a Python dictionary per row, whose keys become properties
  // of the types of their values.
  enum class Role { Ignore, Source, Target, Id, X, Y, Property, Attributes };
  Role role = Role::Property;
  TypedGraphBuilder::Type type = TypedGraphBuilder::Type::String;
};

// An edge table, optionally with a node table, and how to read them: the
// command line's FILE [--nodes FILE] [--undirected] and File > Import
// table... both read through it.
struct TableImport {
  QString edgeFile;
  QString nodeFile; // empty: the nodes are the ends of the edges
  // Directed by default: a table's two end columns come in an order, and a
  // source and a target column say which end is which; an undirected graph
  // would drop that, which nothing could restore.
  bool directed = true;
  // The use of each column; empty for the defaults that defaultUses() gives.
  std::vector<TableColumnUse> edgeColumns;
  std::vector<TableColumnUse> nodeColumns;

  // The uses a table's detection suggests. Edges: source and target the
  // columns named so (source/target, from/to, ...; any case), else the
  // first two; the others properties of their detected type. Nodes: id the
  // column named id (or node, name), else the first; x and y the numeric
  // columns of those names (X, Y too), positions; the others properties,
  // those of Python dictionaries (NetworkX's edge lists) attributes.
  static std::vector<TableColumnUse> defaultUses(const DelimitedTable& table, bool nodes);

  // Reads the tables into *content. False with "FILE:LINE: what is wrong".
  bool read(GraphFileContent* content, QString* error) const;

  // The command line's read of edgeFile with --nodes nodeFile (may be
  // empty) and --undirected: refused when edgeFile is of another format
  // than a table, which takes neither option.
  static std::function<bool(GraphFileContent*, QString*)> commandLine(const QString& edgeFile, const QString& nodeFile,
                                                                      bool directed);
};

} // namespace omx::viewer
