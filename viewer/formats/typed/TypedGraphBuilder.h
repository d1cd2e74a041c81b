#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QString>

#include "GraphFileFormat.h"
#include "IdTable.h"

namespace omx::viewer {

// Collects the nodes, edges and typed values that a reader of a table or a
// JSON document finds, and builds the graph and its GraphMLSchema from them
// once the file is read: a column of numbers only becomes a DoubleProperty,
// one holding any text or boolean a StringProperty; each value keeps its own
// type in the schema (integers as "long"), so that a save writes it back as
// read. Node ids are kept as given; edges have ids only when the file gave
// some.
class TypedGraphBuilder {
public:
  enum class Type : std::uint8_t { Long, Double, Boolean, String };

  // Text of a file as it is: Qt's conversion from UTF-8 drops a leading
  // byte-order mark, which a value keeps here.
  static QString text(std::string_view utf8);

  // The node of that id (UTF-8), added when new (*added says so when not
  // null). Looked up by its bytes: a node named again costs no conversion.
  unsigned node(std::string_view id, bool* added = nullptr) { return node(id, IdTable::hashOf(id), added); }
  unsigned node(const QString& id, bool* added = nullptr);
  // The same with the id's idHash(), for a reader that announced the id
  // with prefetchNode(hash): it is hashed once.
  unsigned node(std::string_view id, std::uint32_t hash, bool* added = nullptr);
  static std::uint32_t idHash(std::string_view id) { return IdTable::hashOf(id); }
  // The node of that id, IdTable::None when there is none; only reads, so
  // that several threads may look ids up at once while nothing is added.
  unsigned findNode(std::string_view id, std::uint32_t hash) const { return nodeOf_.find(id, hash); }
  static constexpr unsigned NoNode = IdTable::None;
  // Room for that many nodes, so that the table of ids grows less.
  void reserveNodes(std::size_t count) { nodeOf_.reserve(count); }
  // A hint that node(id) comes soon (IdTable::prefetch).
  void prefetchNode(std::string_view id) const { nodeOf_.prefetch(id); }
  void prefetchNode(std::uint32_t hash) const { nodeOf_.prefetch(hash); }
  unsigned nodeCount() const { return static_cast<unsigned>(nodeIds_.size()); }
  // A new edge between two nodes of node(); its id, when the file gives one.
  unsigned addEdge(unsigned source, unsigned target);
  void setEdgeId(unsigned edge, const QString& id);
  unsigned edgeCount() const { return static_cast<unsigned>(ends_.size()); }

  // The column of values of that name on nodes or on edges, made when new.
  int column(bool forNodes, const QString& name);
  // The value of element index in a column; numbers are Long or Double,
  // texts Boolean (kept as written) or String.
  void setNumber(int column, unsigned index, double value, Type type);
  void setText(int column, unsigned index, const QString& text, Type type);
  // The values of elements 0 .. numbers.size() - 1 of a column, all of one
  // type, in one call; given, when not empty, says which elements have a
  // value (the others' numbers are ignored). The values already set in
  // that column, if any, are overwritten as setNumber() would.
  void setNumbers(int column, std::vector<double> numbers, Type type, const std::vector<char>& given = {});
  // A node's place, from the file's positions.
  void setPosition(unsigned node, double x, double y);

  // Builds the graph into *content: edges with an arrowhead at their
  // target (viewArrow 1) when directed, none otherwise; positions where
  // the file gave them (node columns named x and y are positions too, and
  // kept as drawing data, as are other numbers under names of drawing
  // data: size, width, r, ...); labels from a "label" column, else "name".
  // False, with the reason in *error, for a column that a save could not
  // keep under its name: one named as the viewer's drawing (view...), text
  // under x, y or size.
  bool build(bool directed, GraphFileContent* content, QString* error);

private:
  struct Column {
    QString name;
    bool forNodes = true;
    bool anyText = false;
    // Per element: the type of its value, or NoValue.
    std::vector<std::uint8_t> typeOf;
    std::vector<double> numbers;
    std::vector<QString> texts;
  };
  static constexpr std::uint8_t NoValue = 0xFF;
  Column& prepare(int column, unsigned index, Type type);
  void buildColumn(const Column& column, Graph* graph, GraphMLSchema* schema) const;
  // The steps of build(), in their order.
  void markTextColumns();
  bool checkColumns(QString* error) const;
  void describeIds(GraphMLSchema* schema);
  void shareTextAcrossDomains();
  void applyPositions(Graph* graph, GraphFileContent* content) const;
  void applyLabels(Graph* graph) const;

  IdTable nodeOf_;
  std::vector<QString> nodeIds_;
  std::vector<std::pair<unsigned, unsigned>> ends_;
  std::vector<QString> edgeIds_;
  std::vector<Column> columns_;
  std::unordered_map<std::string, int> columnOf_[2];
  std::vector<double> xs_, ys_;
  std::vector<char> placed_;
};

} // namespace omx::viewer
