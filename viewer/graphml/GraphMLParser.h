#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <QHash>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <ormel/Edge.h>
#include <ormel/Graph.h>
#include <ormel/Node.h>

#include "GraphMLKeys.h"
#include "GraphMLReader.h"
#include "GraphMLSchema.h"

namespace omx {
class ColorProperty;
class DoubleProperty;
class IntegerProperty;
class LayoutProperty;
class SizeProperty;
class StringProperty;
} // namespace omx

namespace omx::viewer {
class GraphMLSource;
}

namespace omx::viewer::graphml {

// Reads the file into records; the graph is built from them afterwards, when
// every node is known (an edge may name a node declared after it). Private to
// GraphMLReader. Its members are defined by step: the streaming pass in
// GraphMLParser.cpp, keys and values in GraphMLKeys.cpp, other programs'
// drawing elements in GraphMLDialects.cpp, and what build() and takeSchema()
// make in GraphMLBuilder.cpp, GraphMLDrawingBuilder.cpp and
// GraphMLSchemaBuilder.cpp.
class Parser {
public:
  Parser(const QString& path, const GraphMLReader::Limits& limits, bool checkTextures,
         QStringList* notes)
      : path_(path), limits_(limits), checkTextures_(checkTextures), notes_(notes) {}

  bool parse(GraphMLSource* source);
  std::unique_ptr<Graph> build();
  // What build() read beyond the graph: ids, and the keys of every column.
  void takeSchema(GraphMLSchema* schema);
  const QString& error() const { return error_; }
  bool positionsRead() const { return positionsRead_; }
  bool sizesRead() const { return sizesRead_; }

private:
  enum class Kind { Root, Graph, Node, Edge, Key, Default, Data, Label, Skip, Other };
  struct Frame {
    Kind kind;
    int index;      // into nodes_ or edges_ for a node or an edge; graphs_ for a graph
    Kind ownerKind; // the node or edge this element belongs to (Other: none)
    int owner;
    int graph;      // the innermost graph around it, -1 for none
    bool inData;    // inside a <data>
  };
  struct GraphCount {
    int line = 0;
    qint64 nodes = 0;
    qint64 edges = 0;
    bool directed = true;
    bool directionGiven = false; // edgedefault said it
    QString declaredNodes;
    QString declaredEdges;
  };
  // The <data> being read: its key (-1 when it is not used), and which of
  // yEd's drawing elements it already gave (the first of each counts, as in
  // the active realizer of a group).
  struct PendingData {
    int key = -1;
    int line = 0;
    bool ofGraph = false; // a value of the outermost graph
    QString text;
    bool geometry = false;
    bool fill = false;
    bool line_ = false;
    bool arrows = false;
    bool label = false;
    bool path = false;
    bool pathDone = false;
    QString bends;
    QString labelText;
  };

  QString at(int line, const QString& message) const {
    return QString("%1:%2: %3").arg(path_).arg(line).arg(message);
  }
  bool fail(int line, const QString& message) {
    if (error_.isEmpty())
      error_ = at(line, message);
    return false;
  }
  void note(int line, const QString& message) { notes_->append(at(line, message)); }
  int line() const { return static_cast<int>(xml_.lineNumber()); }

  bool startElement();
  bool endElement();
  bool characters();
  void takeGraphValues(GraphMLSchema* schema) const;
  bool startKey(const QXmlStreamAttributes& attributes);
  bool finishKey();
  bool checkRedeclaration(const Key& key, bool* repeated);
  bool readTypeAndDomain(Key* key);
  bool assignRole(Key* key);
  void joinNamedKeys(const Key& key);
  bool startData(const QXmlStreamAttributes& attributes);
  bool finishData();
  bool foreignElement(const Frame& parent);
  bool drawingElement(const Frame& parent);
  bool gephiElement(const Frame& parent);
  bool addDrawing(const Frame& owner, Role role, double number, const QString& text = QString());
  int syntheticKey(Role role, unsigned domain);
  // An edge end as EdgeRecord keeps it; then the index of its node in
  // nodes_ (-1 when the file declares none of that id), and its id.
  int endOf(const QString& id);
  int nodeOfEnd(int end) const;
  const QString& endId(int end) const;
  bool parseValue(const Key& key, const QString& text, int line, double* number);
  bool checkValue(const Key& key, const QString& text, int line, double* number);
  bool attributeNumber(const QXmlStreamAttributes& attributes, const char* name, double* value,
                       bool* present = nullptr);
  void checkDeclaredCount(const GraphCount& graph, const QString& declared, qint64 actual,
                          const char* attribute, const char* what);
  QString failedXml() const;
  void pushChild(Kind kind, int index = -1);

  QString checkTexture(const QString& text, int useLine, QString* resolved);
  // Why the texture file at path cannot be drawn, empty when it can; notes a
  // sheet that shows as one frame.
  QString textureProblem(const QString& name, const QString& path, int useLine);

  // What build() makes, step by step: the graph's elements, a property per
  // metric or text key, the drawing properties (null where no key asks for
  // one), and the keys whose defaults decide the drawing.
  struct Building {
    Graph* graph = nullptr; // borrowed from build()
    std::vector<node> nodes;
    std::vector<edge> edges;
    std::vector<DoubleProperty*> metrics; // per key, null for the others
    std::vector<StringProperty*> texts;   // per key, null for the others
    bool havePositions = false;
    bool haveTextures = false;
    bool haveColors = false;
    bool haveLabels = false;
    bool haveFrames = false;
    const Key* nodeSizeKey = nullptr;
    const Key* edgeSizeKey = nullptr;
    QPointF defaultPosition;
    bool defaultX = false;
    bool defaultY = false;
    LayoutProperty* layout = nullptr;
    SizeProperty* size = nullptr;
    StringProperty* texture = nullptr;
    ColorProperty* color = nullptr;
    StringProperty* label = nullptr;
    IntegerProperty* frame = nullptr;
    IntegerProperty* arrow = nullptr;
    // A viewLabel key says every label of its domain; the others give one
    // only where it says nothing.
    bool nodeLabelsGiven = false;
    bool edgeLabelsGiven = false;
    const Key* arrowDefault = nullptr;
    const Key* zDefault = nullptr;
    const Key* positionDefault = nullptr;
    const Key* sidesDefault[2] = {nullptr, nullptr}; // viewSize of nodes, of edges
  };
  // The values of one element that wait for the others: the viewer's own
  // drawing keys win over the others of the element, whatever their order.
  struct ElementValues {
    int labelRank = 0;
    const QString* labelText = nullptr;
    bool gotZ = false;
    const Datum* position = nullptr;
    const Datum* sides = nullptr;
    const Datum* packedColor = nullptr;
  };
  // The steps of build(), in their order; the false ones failed.
  bool addElements(Building* b);
  void addKeyProperties(Building* b);
  void placeNodes(Building* b);
  void addSizes(Building* b);
  bool addTextures(Building* b);
  void addDrawingProperties(Building* b);
  void setDrawingDefaults(Building* b);
  void setArrowheads(Building* b);
  // The values of one element, on a node (n valid) or an edge.
  bool applyData(const std::vector<Datum>& data, node n, edge e, const Building& b);
  bool applyDatum(const Datum& datum, node n, edge e, const Building& b, ElementValues* values);
  void setPropertyValue(const Datum& datum, node n, edge e, const Building& b, ElementValues* values);
  void finishElement(const ElementValues& values, node n, edge e, const Building& b);

  QString path_;
  GraphMLReader::Limits limits_;
  bool checkTextures_;
  QStringList* notes_;
  QString error_;
  bool positionsRead_ = false;
  bool sizesRead_ = false;
  QXmlStreamReader xml_;
  bool sawRoot_ = false;
  bool notedHyperedge_ = false;
  std::vector<Key> keys_;
  QHash<QString, int> keyIndex_;
  // The property keys (metric or text) of each name, so that a new key finds
  // the others of its name without a walk over every key.
  QHash<QString, std::vector<int>> keysByName_;
  // Per property name: whether a key of that name holds text, so that all
  // of them make one string property.
  QHash<QString, bool> textColumn_;
  std::map<std::pair<int, unsigned>, int> synthetic_;
  std::vector<NodeRecord> nodes_;
  QHash<QString, int> nodeIndex_;
  std::vector<EdgeRecord> edges_;
  std::vector<QString> laterEnds_; // edge ends naming nodes not yet declared
  std::vector<GraphCount> graphs_;
  // The values of the outermost graph, as key index and text, in file order.
  std::vector<std::pair<int, QString>> graphData_;
  bool notedInnerGraphData_ = false;
  std::vector<Frame> stack_;
  Key pendingKey_;
  PendingData data_;
  QString defaultText_;
  // Textures already checked: the resolved path and the problem (empty when
  // the texture can be drawn).
  std::map<QString, std::pair<QString, QString>> textures_;
};

} // namespace omx::viewer::graphml
