#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QHash>
#include <QString>
#include <QStringList>

#include <ormel/Color.h>

#include "GraphFileFormat.h"
#include "IdTable.h"

namespace omx {
class Graph;
struct node;
struct edge;
}

namespace omx::viewer {

// The nodes, edges and values that a reader of a text graph format (GML,
// DOT, Pajek) took from its file, kept until the whole file is read, then
// built into a graph and the schema that a save needs to keep ids and types.
// Values are typed as the file wrote them: a name that holds only numbers
// makes a DoubleProperty (int, long or double in the schema, per element),
// one that holds any text a StringProperty (its numbers keep their type in
// the schema). Numeric values under names that the viewer takes for drawing
// data (x, y, size, r, ...) are kept in the schema alone, so that a save
// writes them back as they were; values under view... names (the viewer's
// drawing properties' and those a save keeps for them), text under drawing
// names and values without a name are left out with a note.
class GraphRecords {
public:
  enum class Type { Int, Long, Double, String };

  // Whether edges are directed: an arrowhead at each edge's target.
  void setDirected(bool directed) { directed_ = directed; }
  bool directed() const { return directed_; }

  // The index of the node of that id, added at the end when it is new
  // (*added says which, when not null).
  int node(const QString& id, bool* added = nullptr);
  // The same for an ASCII id given as its bytes: its text is made only when
  // it is new.
  int node(std::string_view ascii, bool* added = nullptr);
  // -1 when no node has that id.
  int findNode(const QString& id) const;
  int findNode(std::string_view ascii) const;
  // Adds a node of an ASCII id that the caller knows to be new (a file
  // that numbers its nodes in a run), without putting it in the table of
  // ids: node() and findNode() put such ids there, in one go, when they
  // next look an id up.
  int appendNode(std::string_view ascii);
  int addEdge(int source, int target);
  // Sets an edge's ends, for a reader that knows them only later.
  void setEnds(int edge, int source, int target) { edges_[static_cast<std::size_t>(edge)] = {source, target}; }
  // An edge of a directed graph that draws no arrowhead.
  void setUndirected(int edge) { undirected_.push_back(edge); }
  int nodeCount() const { return static_cast<int>(nodeIds_.size()); }
  int edgeCount() const { return static_cast<int>(edges_.size()); }
  const QString& nodeId(int node) const { return nodeIds_[static_cast<std::size_t>(node)]; }

  // The value of name on a node or an edge; a later value of the same name
  // replaces it. text is kept for a String value only.
  void setNumber(bool forNodes, int element, const QString& name, Type type, double number);
  void setText(bool forNodes, int element, const QString& name, const QString& text);
  // The same for a reader that sets many values under one name: the name's
  // column, found once, then values set in it; -1 where values of that
  // name are left out (noted at build()), which the setters ignore.
  int columnOf(bool forNodes, const QString& name);
  void setNumberIn(int column, int element, Type type, double number);
  void setTextIn(int column, int element, const QString& text);
  // The type a number's text has: Int or Long for an integer that fits,
  // Double for any other number; false when text is no number.
  static bool numberType(const QString& text, Type* type, double* number);
  // The same for ASCII text given as its bytes.
  static bool numberType(std::string_view ascii, Type* type, double* number);

  // Drawing data; each is optional, per element.
  void setPosition(int node, double x, double y, double z = 0.0);
  void setSize(bool forNodes, int element, double width, double height, double depth);
  void setColor(bool forNodes, int element, const Color& color);
  void setLabel(bool forNodes, int element, const QString& label);

  // Builds the graph into content (graph, schema, positionsRead, sizesRead);
  // the records are left empty. path names the file in notes.
  void build(GraphFileContent* content, const QString& path);

private:
  struct Column {
    QString name;
    bool forNodes = true;
    bool drawing = false; // a reserved name: kept in the schema only
    std::vector<Type> types; // the variants, in the order first met
    std::vector<std::uint16_t> variantOf; // per element, Absent where none
    std::vector<double> numbers;
    std::vector<QString> texts; // filled once a text is met
    bool hasText = false;
  };
  struct EdgeEnds {
    int source;
    int target;
  };
  // Every graph has sizes, as one that GraphMLReader builds has: g gets them.
  void applyDrawingNames(Graph* g);
  // The steps of build(), in their order.
  std::unique_ptr<Graph> addElements(std::vector<omx::node>* nodes, std::vector<omx::edge>* edges) const;
  void describeIds(GraphMLSchema* schema, std::size_t nodes, std::size_t edges);
  void labelsFromNames();
  void buildColumns(Graph* g, const std::vector<omx::node>& nodes, const std::vector<omx::edge>& edges,
                    GraphMLSchema* schema);
  void applyDrawing(Graph* g, GraphFileContent* content) const;
  void applyArrows(Graph* g, const std::vector<omx::edge>& edges) const;
  void noteLeftOut(GraphFileContent* content, const QString& path) const;
  // Parts of those steps.
  static void numbersAsTexts(Column* c);
  bool settleDrawingText(Column* c);
  static void setProperty(const Column& c, std::size_t count, Graph* g);
  void applyDrawingOf(int domain, Graph* g) const;
  // Whether values of name are left out (noted at build()).
  bool leftOut(const QString& name);
  Column& column(bool forNodes, const QString& name);
  std::uint16_t variant(Column* c, Type type);
  void grow(Column* c, int element);
  template <typename T>
  static void put(std::vector<T>* values, int element, const T& value, const T& fill);

  bool directed_ = false;
  QStringList leftOut_;
  std::vector<int> undirected_;
  std::vector<QString> nodeIds_;
  // The ids of nodes [0, indexed_) are in the table; appendNode() adds
  // past it, and lookups, const ones too, catch the table up first.
  void indexAppended() const;
  mutable IdTable nodeIndex_;
  mutable std::size_t indexed_ = 0;
  mutable std::string key_; // the key of the id being looked up
  std::vector<EdgeEnds> edges_;
  std::vector<Column> columns_;
  QHash<QString, int> columnIndex_[2]; // by name, on nodes and on edges
  std::vector<std::pair<QString, int>> recent_[2]; // the first names met, and their columns
  // Drawing, per element; empty vectors where the file gave none.
  struct Drawing {
    std::vector<char> hasPosition;
    std::vector<float> position; // x, y, z per node
    std::vector<char> hasSize;
    std::vector<float> size; // w, h, d per element
    std::vector<char> hasColor;
    std::vector<Color> color;
    std::vector<char> hasLabel;
    std::vector<QString> label;
  };
  Drawing drawing_[2];
  std::set<std::size_t> derived_[2]; // labels taken from a name value, which a label value overrides
};

} // namespace omx::viewer
