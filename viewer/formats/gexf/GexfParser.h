#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <QHash>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <ormel/Color.h>

#include "GraphMLReader.h"
#include "GraphMLSchema.h"

namespace omx {
class Graph;
}

namespace omx::viewer {
class GraphMLSource;
}

namespace omx::viewer::gexf {

// Reads a GEXF document into records (GexfParser.cpp), then builds the graph
// from them once every node is known (GexfBuilder.cpp). Private to GexfReader.
class Parser {
public:
  Parser(const QString& path, const GraphMLReader::Limits& limits, QStringList* notes)
      : path_(path), limits_(limits), notes_(notes) {}

  bool parse(GraphMLSource* source);
  std::unique_ptr<Graph> build(GraphMLSchema* schema);
  const QString& error() const { return error_; }
  bool positionsRead() const { return positionsRead_; }
  bool sizesRead() const { return sizesRead_; }

  // How an attribute's values are held.
  enum class Form { Integer, Number, Boolean, Text };

private:
  struct Attribute {
    QString id;
    QString title;
    QString type;        // as the file wrote it
    QString graphmlType; // int, long, float, double, boolean, string
    Form form = Form::Text;
    bool forNodes = true;
    bool dynamic = false;
    bool hasDefault = false;
    QString defaultText;
    double defaultNumber = 0.0;
    int line = 0;
  };
  struct Value {
    int attribute; // into attributes_
    QString text;
    double number;
    bool timed;
    QString time; // GexfTime text, when timed
  };
  struct Element {
    QString id;
    int line = 0;
    std::vector<Value> values;
    QString interval; // GexfTime text of start/end, empty: none
    QStringList spells;
    QStringList parents;
    QString shape;
    bool hasPosition = false;
    float position[3] = {0, 0, 0};
    bool hasColor = false;
    Color color;
    bool hasSize = false;
    float size = 0;
    // edges
    QString source;
    QString target;
    int arrow = -1; // from the edge's type; -1: the graph's default
    QString kind;
  };
  enum class Kind {
    Root, Meta, MetaValue, Graph, Attributes, Attribute, Default, Nodes, Node, Edges, Edge, AttValues,
    Spells, Parents, Viz, Skip, Other
  };
  struct Frame {
    Kind kind;
    bool edge;   // the element it belongs to is an edge
    int owner;   // into nodes_ or edges_, -1 for none
  };

  QString at(int line, const QString& message) const {
    return QString("%1:%2: GEXF: %3").arg(path_).arg(line).arg(message);
  }
  bool fail(int line, const QString& message) {
    if (error_.isEmpty())
      error_ = at(line, message);
    return false;
  }
  void note(int line, const QString& message) { notes_->append(at(line, message)); }
  int line() const { return static_cast<int>(xml_.lineNumber()); }
  QString failedXml() const;
  QString what(const Frame& frame) const;

  bool startElement();
  bool startRoot(const QXmlStreamAttributes& a);
  // Opens a frame of that kind for an element inside parent; true.
  bool push(Kind kind, const Frame& parent);
  bool startChild(const Frame& parent, const QStringRef& name, const QXmlStreamAttributes& a);
  bool startInElement(const Frame& parent, const QStringRef& name, const QXmlStreamAttributes& a);
  bool endElement();
  bool startGraph(const QXmlStreamAttributes& a);
  bool startAttributes(const QXmlStreamAttributes& a);
  bool startAttribute(const QXmlStreamAttributes& a);
  bool finishDefault();
  bool startNode(const QXmlStreamAttributes& a, const Frame& parent);
  bool startEdge(const QXmlStreamAttributes& a);
  bool startAttValue(const QXmlStreamAttributes& a, const Frame& parent);
  bool startSpell(const QXmlStreamAttributes& a, const Frame& parent, bool slice);
  bool vizElement(const QXmlStreamAttributes& a, const Frame& parent);
  // The GexfTime text of a's start/end/startopen/endopen or timestamp, empty
  // when it has none; false when they are malformed.
  bool readTime(const QXmlStreamAttributes& a, const Frame& owner, QString* time);
  bool checkBound(const QString& bound, const Frame& owner);
  bool checkValue(const Attribute& attribute, const QString& text, const QString& owner, double* number);
  int builtin(const char* title, bool forNodes, Form form);
  void addBuiltinValue(Element* element, const char* title, bool forNodes, Form form, const QString& text,
                       double number = 0.0);
  Element& element(const Frame& frame) { return frame.edge ? edges_[frame.owner] : nodes_[frame.owner]; }

  // The steps of build (GexfBuilder.cpp), in the order it takes them.
  struct Made;
  struct AttributeTarget;
  bool resolveEnds(std::vector<std::pair<int, int>>* ends);
  void startSchema(GraphMLSchema* schema) const;
  void addAttributeColumns(Made* made, GraphMLSchema* schema, std::vector<AttributeTarget>* targets) const;
  static void setDefault(const Attribute& attribute, const AttributeTarget& target);
  void setAttributeValues(Made* made, const std::vector<AttributeTarget>& targets, GraphMLSchema* schema) const;
  void addElementTexts(Made* made, GraphMLSchema* schema) const;
  void setDrawing(Made* made);
  void showLabels(Made* made) const;

  QString path_;
  GraphMLReader::Limits limits_;
  QStringList* notes_;
  QString error_;
  bool positionsRead_ = false;
  bool sizesRead_ = false;
  QXmlStreamReader xml_;
  bool sawRoot_ = false;
  bool sawGraph_ = false;
  QString version_;
  QString timeformat_;
  // The graph's own values (<meta>, <graph name start end>), in file order.
  std::vector<std::pair<QString, QString>> graphValues_;
  QString metaName_;
  QString metaText_;
  bool directed_ = false;
  bool mutualDefault_ = false;
  std::vector<Frame> stack_;
  std::vector<Attribute> attributes_;
  QHash<QString, int> nodeAttributes_; // by id
  QHash<QString, int> edgeAttributes_;
  // The attributes of label, weight and pid, made when first used.
  struct Builtin {
    const char* title;
    bool forNodes;
    int attribute;
  };
  std::vector<Builtin> builtins_;
  bool attributesForNodes_ = true;
  bool attributesDynamic_ = false;
  int pendingAttribute_ = -1;
  QString defaultText_;
  std::vector<Element> nodes_;
  QHash<QString, int> nodeIndex_;
  std::vector<Element> edges_;
  int nestedEdgeLine_ = 0;
};

} // namespace omx::viewer::gexf
