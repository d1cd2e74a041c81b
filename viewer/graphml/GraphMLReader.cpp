#include "GraphMLReader.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <climits>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPointF>
#include <QRectF>
#include <QRegularExpression>
#include <QSizeF>
#include <QXmlStreamReader>

#include <ormel/Color.h>
#include <ormel/ColorProperty.h>
#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>
#include <ormel/TextureFile.h>

#include "GraphMLSource.h"
#include "TextureLibrary.h"

namespace omx::viewer {
namespace {

enum class KeyType { Boolean, Int, Long, Float, Double, String };

// What the values of a key are used for.
enum class Role {
  Metric, Text, X, Y, Z, Size, Width, Height, Depth, Red, Green, Blue, Color, Arrow, Frame,
  Label, Bends, Sizes, Texture, Ignored
};

constexpr unsigned ForNodes = 1;
constexpr unsigned ForEdges = 2;
constexpr unsigned ForOther = 4; // the graph, the document, ports

// The label sources, weakest first: an element shows its strongest one.
constexpr int LabelFromName = 1;
constexpr int LabelFromLabel = 2;
constexpr int LabelFromGraphics = 3;
constexpr int LabelFromViewLabel = 4;

const QString YedNamespace = "http://www.yworks.com/xml/graphml";

struct Key {
  QString id;
  QString name;
  QString typeText;
  QString forText;
  QString yfilesType;
  KeyType type = KeyType::String;
  Role role = Role::Text;
  unsigned domain = 0;
  unsigned usedElsewhere = 0; // domains it was used for against its declaration
  int labelRank = 0;
  bool synthetic = false; // drawing data of yEd or Gephi, not a declared key
  int line = 0;
  bool hasDefault = false;
  double defaultNumber = 0.0;
  QString defaultText;
  int defaultLine = 0;
};

// One per value of every element until the graph is built: the two ints
// side by side keep it at 24 bytes.
struct Datum {
  int key;
  int line;
  double number;
  QString text;
};

struct NodeRecord {
  QString id;
  int line;
  std::vector<Datum> data;
};

// Each end is the index in nodes_ of a node declared before the edge (as
// nearly every file has it), else -1 - k for the k-th id of laterEnds_,
// looked up when the whole file is read: no copy of the id per edge.
struct EdgeRecord {
  int source;
  int target;
  int line;
  bool directed;
  std::vector<Datum> data;
  QString id; // empty when the file gives none
};

// Roles whose values are kept in single precision (positions and sizes).
bool isSingleRole(Role role) {
  return role == Role::X || role == Role::Y || role == Role::Z || role == Role::Size ||
         role == Role::Width || role == Role::Height || role == Role::Depth;
}

bool isNumeric(KeyType type) {
  return type != KeyType::String && type != KeyType::Boolean;
}

QString typeName(KeyType type) {
  switch (type) {
  case KeyType::Boolean: return "boolean";
  case KeyType::Int: return "int";
  case KeyType::Long: return "long";
  case KeyType::Float: return "float";
  case KeyType::Double: return "double";
  case KeyType::String: return "string";
  }
  return QString();
}

bool parseType(const QString& text, KeyType* type) {
  // "integer" is what older Gephi writes for int.
  static const std::map<QString, KeyType> types = {
      {"boolean", KeyType::Boolean}, {"int", KeyType::Int},       {"integer", KeyType::Int},
      {"long", KeyType::Long},       {"float", KeyType::Float},   {"double", KeyType::Double},
      {"string", KeyType::String},
  };
  const auto it = types.find(text);
  if (it == types.end())
    return false;
  *type = it->second;
  return true;
}

// A colour written "#RRGGBB" or "#RRGGBBAA", packed as 0xRRGGBBAA.
bool parseColor(const QString& text, double* packed) {
  const QString t = text.trimmed();
  if (!t.startsWith('#') || (t.size() != 7 && t.size() != 9))
    return false;
  bool ok = false;
  quint32 value = t.mid(1).toUInt(&ok, 16);
  if (!ok)
    return false;
  if (t.size() == 7)
    value = (value << 8) | 0xFFu;
  *packed = static_cast<double>(value);
  return true;
}

Color unpackColor(double packed) {
  const auto value = static_cast<quint32>(packed);
  return Color{static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
               static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// Bends "x,y[,z] x,y[,z] ..."; false when the text is not that.
bool parseBends(const QString& text, std::vector<Coord>* bends) {
  bends->clear();
  static const QRegularExpression spaces("\\s+");
  for (const QString& point : text.split(spaces, Qt::SkipEmptyParts)) {
    const QStringList parts = point.split(',');
    if (parts.size() < 2 || parts.size() > 3)
      return false;
    float c[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < parts.size(); ++i) {
      bool ok = false;
      const double v = parts[i].toDouble(&ok);
      if (!ok || !std::isfinite(v) || std::fabs(v) > FLT_MAX)
        return false;
      c[i] = static_cast<float>(v);
    }
    bends->push_back(Coord{c[0], c[1], c[2]});
  }
  return true;
}

std::uint8_t colorComponent(double value) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

QString mebibytes(qint64 bytes) {
  return QString("%1 MiB").arg(static_cast<double>(bytes) / (1024.0 * 1024.0), 0, 'g', 4);
}


// Names of the drawing properties that hold other types than the file's keys can.
bool isDrawingProperty(const QString& name) {
  using omx::GlGraphInputData;
  return name == GlGraphInputData::LAYOUT_PROPERTY || name == GlGraphInputData::SIZE_PROPERTY ||
         name == GlGraphInputData::COLOR_PROPERTY ||
         name == GlGraphInputData::ANIMATION_FRAME_PROPERTY;
}

// Sides "w[,h[,d]]", as viewSize values are written; a single number is a
// cube. False when the text is not that.
bool parseSides(const QString& text, Size* size) {
  const QStringList parts = text.trimmed().split(',');
  if (parts.isEmpty() || parts.size() > 3)
    return false;
  float c[3] = {0.0f, 0.0f, 0.0f};
  for (int i = 0; i < parts.size(); ++i) {
    bool ok = false;
    const double v = parts[i].trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > FLT_MAX)
      return false;
    c[i] = static_cast<float>(v);
  }
  if (parts.size() == 1)
    c[1] = c[2] = c[0];
  *size = Size{c[0], c[1], c[2]};
  return true;
}

// Reads the file into records; the graph is built from them afterwards, when
// every node is known (an edge may name a node declared after it).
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
    QString declaredNodes;
    QString declaredEdges;
  };
  // The <data> being read: its key (-1 when it is not used), and which of
  // yEd's drawing elements it already gave (the first of each counts, as in
  // the active realizer of a group).
  struct PendingData {
    int key = -1;
    int line = 0;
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
  bool startKey(const QXmlStreamAttributes& attributes);
  bool finishKey();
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
  std::vector<Frame> stack_;
  Key pendingKey_;
  PendingData data_;
  QString defaultText_;
  // Textures already checked: the resolved path and the problem (empty when
  // the texture can be drawn).
  std::map<QString, std::pair<QString, QString>> textures_;
};

bool Parser::parse(GraphMLSource* source) {
  bool anyBytes = false;
  qint64 lastToken = 0;
  while (true) {
    const QXmlStreamReader::TokenType token = xml_.readNext();
    if (token == QXmlStreamReader::Invalid) {
      if (xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError || source->atEnd())
        break;
      if (source->position() - lastToken > limits_.tokenBytes)
        return fail(line(), QString("a single token (an attribute value, a text or a tag) is longer "
                                    "than %1, the reader's limit")
                                .arg(mebibytes(limits_.tokenBytes)));
      const QByteArray chunk = source->next();
      if (!source->error().isEmpty()) {
        const int at = source->errorLine() > 0 ? source->errorLine() : std::max(line(), 1);
        return fail(at, source->error());
      }
      if (!chunk.isEmpty()) {
        anyBytes = true;
        xml_.addData(chunk);
      }
      continue;
    }
    lastToken = source->position();
    bool ok = true;
    switch (token) {
    case QXmlStreamReader::StartElement: ok = startElement(); break;
    case QXmlStreamReader::EndElement: ok = endElement(); break;
    case QXmlStreamReader::Characters: ok = characters(); break;
    case QXmlStreamReader::DTD:
      // Entities are how a small file grows without bound or reaches for
      // files elsewhere; GraphML uses none.
      if (!xml_.entityDeclarations().isEmpty() || xml_.text().contains(QLatin1String("<!ENTITY")))
        return fail(line(), "the document type declaration declares entities, which this reader "
                            "never expands (nor reads any outside file): remove the <!DOCTYPE ...> "
                            "part, GraphML needs none");
      note(line(), "the document type declaration is ignored (nothing outside the file is read)");
      break;
    case QXmlStreamReader::EntityReference:
      return fail(line(), QString("the entity '&%1;' is not one of XML's own; this reader expands no "
                                  "other")
                              .arg(xml_.name().toString()));
    default: break;
    }
    if (!ok)
      return false;
    if (token == QXmlStreamReader::EndDocument)
      break;
  }
  if (!anyBytes)
    return fail(1, "the file is empty");
  if (xml_.hasError()) {
    error_ = failedXml();
    return false;
  }
  if (!sawRoot_)
    return fail(line(), "no GraphML content: the file holds no element");
  return true;
}

QString Parser::failedXml() const {
  const QString reason = xml_.errorString();
  if (xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
    if (!sawRoot_)
      return at(line(), "no GraphML content: the file holds no element");
    return at(line(), "the file ends before the GraphML document does (is it truncated?)");
  }
  if (!sawRoot_)
    return at(line(), QString("not an XML file (%1)").arg(reason));
  return at(line(), QString("malformed XML: %1").arg(reason));
}

void Parser::pushChild(Kind kind, int index) {
  const Frame& parent = stack_.back();
  Frame frame{kind, index, parent.ownerKind, parent.owner, parent.graph,
              parent.inData || kind == Kind::Data};
  if (kind == Kind::Node || kind == Kind::Edge) {
    frame.ownerKind = kind;
    frame.owner = index;
  } else if (kind == Kind::Graph) {
    frame.graph = index;
    frame.ownerKind = Kind::Other;
    frame.owner = -1;
  }
  stack_.push_back(frame);
}

bool Parser::startElement() {
  const QStringRef name = xml_.name();
  if (!sawRoot_) {
    if (name != QLatin1String("graphml"))
      return fail(line(), QString("not a GraphML file: the document is <%1>, not <graphml>")
                              .arg(xml_.qualifiedName().toString()));
    sawRoot_ = true;
    stack_.push_back({Kind::Root, -1, Kind::Other, -1, -1, false});
    return true;
  }
  if (static_cast<int>(stack_.size()) >= limits_.depth)
    return fail(line(), QString("elements nest deeper than %1 levels, the reader's limit; a GraphML "
                                "file needs a few")
                            .arg(limits_.depth));
  const Frame parent = stack_.back();
  if (parent.inData)
    return foreignElement(parent);
  switch (parent.kind) {
  case Kind::Skip:
    pushChild(Kind::Skip);
    return true;
  case Kind::Key:
    if (name == QLatin1String("default")) {
      pendingKey_.defaultLine = line();
      pendingKey_.hasDefault = true;
      defaultText_.clear();
      pushChild(Kind::Default);
    } else {
      pushChild(Kind::Skip);
    }
    return true;
  case Kind::Default:
    pushChild(Kind::Other);
    return true;
  default: break;
  }

  const QXmlStreamAttributes attributes = xml_.attributes();
  if (name == QLatin1String("key"))
    return startKey(attributes);
  if (name == QLatin1String("data"))
    return startData(attributes);
  if (name == QLatin1String("hyperedge")) {
    if (!notedHyperedge_)
      note(line(), "hyperedges are not supported and are left out");
    notedHyperedge_ = true;
    pushChild(Kind::Skip);
    return true;
  }
  if (name == QLatin1String("graph")) {
    GraphCount count;
    count.line = line();
    count.declaredNodes = attributes.value("parse.nodes").toString();
    count.declaredEdges = attributes.value("parse.edges").toString();
    // A graph without edgedefault takes its parent's direction (directed at
    // the top, which is what this viewer always drew).
    if (parent.graph >= 0)
      count.directed = graphs_[parent.graph].directed;
    const QStringRef edgeDefault = attributes.value("edgedefault");
    if (edgeDefault == QLatin1String("undirected"))
      count.directed = false;
    else if (edgeDefault == QLatin1String("directed"))
      count.directed = true;
    graphs_.push_back(count);
    pushChild(Kind::Graph, static_cast<int>(graphs_.size()) - 1);
    return true;
  }
  GraphCount* owner = parent.graph >= 0 ? &graphs_[parent.graph] : nullptr;

  if (name == QLatin1String("node")) {
    const QString id = attributes.value("id").toString();
    if (id.isEmpty())
      return fail(line(), "a <node> without an id");
    const auto known = nodeIndex_.constFind(id);
    if (known != nodeIndex_.constEnd())
      return fail(line(), QString("node id '%1' is used twice (first on line %2)")
                              .arg(id)
                              .arg(nodes_[known.value()].line));
    nodeIndex_.insert(id, static_cast<int>(nodes_.size()));
    nodes_.push_back({id, line(), {}});
    pushChild(Kind::Node, static_cast<int>(nodes_.size()) - 1);
    if (owner)
      ++owner->nodes;
    return true;
  }
  if (name == QLatin1String("edge")) {
    const QString source = attributes.value("source").toString();
    const QString target = attributes.value("target").toString();
    if (source.isEmpty() || target.isEmpty())
      return fail(line(), QString("an <edge> without a %1").arg(source.isEmpty() ? "source" : "target"));
    bool directed = owner ? owner->directed : true;
    const QStringRef given = attributes.value("directed");
    if (given == QLatin1String("true"))
      directed = true;
    else if (given == QLatin1String("false"))
      directed = false;
    edges_.push_back({endOf(source), endOf(target), line(), directed, {}, attributes.value("id").toString()});
    pushChild(Kind::Edge, static_cast<int>(edges_.size()) - 1);
    if (owner)
      ++owner->edges;
    return true;
  }
  if (parent.ownerKind != Kind::Other)
    return foreignElement(parent);
  pushChild(Kind::Other);
  return true;
}

// An element of another vocabulary inside a node or an edge: yEd's and
// Gephi's drawing data are read, anything else is passed over.
bool Parser::foreignElement(const Frame& parent) {
  if (parent.ownerKind != Kind::Other) {
    if (xml_.namespaceUri() == YedNamespace)
      return drawingElement(parent);
    if (xml_.namespaceUri().contains(QLatin1String("viz")))
      return gephiElement(parent);
  }
  pushChild(Kind::Other);
  return true;
}

bool Parser::characters() {
  if (stack_.empty())
    return true;
  // Text counts with the innermost <data>, <default> or yEd label around it,
  // through any elements in between.
  QString* target = nullptr;
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    if (it->kind == Kind::Label) {
      target = &data_.labelText;
      break;
    }
    if (it->kind == Kind::Data) {
      if (data_.key >= 0)
        target = &data_.text;
      break;
    }
    if (it->kind == Kind::Default) {
      target = &defaultText_;
      break;
    }
    if (it->kind != Kind::Other)
      break;
  }
  if (!target)
    return true;
  const QStringRef text = xml_.text();
  if (static_cast<qint64>(target->size() + text.size()) > limits_.tokenBytes)
    return fail(line(), QString("a value longer than %1, the reader's limit")
                            .arg(mebibytes(limits_.tokenBytes)));
  target->append(text);
  return true;
}

bool Parser::endElement() {
  if (stack_.empty())
    return true;
  const Frame frame = stack_.back();
  stack_.pop_back();
  switch (frame.kind) {
  case Kind::Graph: {
    const GraphCount& graph = graphs_[frame.index];
    checkDeclaredCount(graph, graph.declaredNodes, graph.nodes, "parse.nodes", "nodes");
    checkDeclaredCount(graph, graph.declaredEdges, graph.edges, "parse.edges", "edges");
    return true;
  }
  case Kind::Default:
    pendingKey_.defaultText = defaultText_;
    return true;
  case Kind::Key:
    return finishKey();
  case Kind::Data:
    return finishData();
  case Kind::Label: {
    const QString text = data_.labelText.trimmed();
    data_.labelText.clear();
    if (!text.isEmpty() && !data_.label) {
      data_.label = true;
      return addDrawing(frame, Role::Label, 0.0, text);
    }
    return true;
  }
  case Kind::Node:
    // Its values are all known: kept at their number, not at the vector's
    // doubled capacity (four places for the x, y and weight of a node).
    nodes_[frame.index].data.shrink_to_fit();
    return true;
  case Kind::Edge:
    edges_[frame.index].data.shrink_to_fit();
    return true;
  default: return true;
  }
}


void Parser::checkDeclaredCount(const GraphCount& graph, const QString& declared, qint64 actual,
                                const char* attribute, const char* what) {
  if (declared.isEmpty())
    return;
  bool ok = false;
  const qulonglong count = declared.trimmed().toULongLong(&ok);
  if (!ok) {
    note(graph.line, QString("%1=\"%2\" is not a count; it is ignored").arg(attribute, declared));
    return;
  }
  if (count != static_cast<qulonglong>(actual))
    note(graph.line, QString("%1 declares %2 %3, the graph holds %4; the declaration is ignored")
                         .arg(attribute, declared.trimmed(), what)
                         .arg(actual));
}

bool Parser::startKey(const QXmlStreamAttributes& attributes) {
  pendingKey_ = Key();
  pendingKey_.line = line();
  pendingKey_.id = attributes.value("id").toString();
  pendingKey_.name = attributes.value("attr.name").toString();
  pendingKey_.typeText =
      attributes.hasAttribute("attr.type") ? attributes.value("attr.type").toString() : "string";
  pendingKey_.forText = attributes.hasAttribute("for") ? attributes.value("for").toString() : "all";
  pendingKey_.yfilesType = attributes.value("yfiles.type").toString();
  defaultText_.clear();
  pushChild(Kind::Key);
  return true;
}

QString describeKey(const Key& key) {
  QString text = QString("for=\"%1\"").arg(key.forText);
  if (!key.name.isEmpty())
    text += QString(" attr.name=\"%1\" attr.type=\"%2\"").arg(key.name, key.typeText);
  if (!key.yfilesType.isEmpty())
    text += QString(" yfiles.type=\"%1\"").arg(key.yfilesType);
  if (key.hasDefault)
    text += QString(" default '%1'").arg(key.defaultText);
  return text;
}

bool Parser::finishKey() {
  Key key = std::move(pendingKey_);
  pendingKey_ = Key();
  const int keyLine = key.line;
  if (key.id.isEmpty())
    return fail(keyLine, "a <key> without an id");
  const auto known = keyIndex_.constFind(key.id);
  if (known != keyIndex_.constEnd()) {
    // Cytoscape declares the key of a column once per table, all alike.
    const Key& first = keys_[known.value()];
    if (describeKey(first) == describeKey(key))
      return true;
    return fail(keyLine, QString("key id '%1' is declared twice, differently (line %2: %3; here: %4): "
                                 "give one of them another id")
                             .arg(key.id)
                             .arg(first.line)
                             .arg(describeKey(first), describeKey(key)));
  }
  if (!parseType(key.typeText, &key.type))
    return fail(keyLine, QString("key '%1' has attr.type '%2'; expected boolean, int, long, "
                                 "float, double or string")
                             .arg(key.id, key.typeText));
  if (key.forText == "node")
    key.domain = ForNodes;
  else if (key.forText == "edge")
    key.domain = ForEdges;
  else if (key.forText == "all")
    key.domain = ForNodes | ForEdges;
  else
    key.domain = ForOther;

  using omx::GlGraphInputData;
  const QString& name = key.name;
  const bool numeric = isNumeric(key.type);
  const auto mustBe = [&](bool ok, const QString& what) {
    if (!ok)
      fail(keyLine, QString("key '%1' is %2, but %3: declare it with attr.type=\"%4\"")
                        .arg(name, typeName(key.type), what, numeric ? "string" : "double"));
    return ok;
  };
  if (name.isEmpty()) {
    // Keys without a name are drawing data of other programs (yEd's
    // graphics are read from the elements inside their <data>); any other
    // has no name that a property could take.
    key.role = Role::Ignored;
    if (key.yfilesType.isEmpty() && (key.domain & (ForNodes | ForEdges)))
      note(keyLine, QString("key '%1' has no attr.name, so its values are left out: give it one")
                        .arg(key.id));
  } else if (name == GraphMLNames::X_KEY || name == GraphMLNames::Y_KEY || name == GraphMLNames::SIZE_KEY) {
    if (!mustBe(numeric, name == GraphMLNames::SIZE_KEY ? "sizes are numbers" : "positions are numbers"))
      return false;
    key.role = name == GraphMLNames::X_KEY ? Role::X : name == GraphMLNames::Y_KEY ? Role::Y : Role::Size;
  } else if (numeric && name == GraphMLNames::Z_KEY) {
    key.role = Role::Z;
  } else if (numeric && (name == GraphMLNames::WIDTH_KEY || name == GraphMLNames::HEIGHT_KEY ||
                         name == GraphMLNames::DEPTH_KEY)) {
    key.role = name == GraphMLNames::WIDTH_KEY    ? Role::Width
               : name == GraphMLNames::HEIGHT_KEY ? Role::Height
                                                   : Role::Depth;
  } else if (numeric && (name == GraphMLNames::RED_KEY || name == GraphMLNames::GREEN_KEY || name == GraphMLNames::BLUE_KEY)) {
    // Gephi's colour, one component per key.
    key.role = name == GraphMLNames::RED_KEY ? Role::Red : name == GraphMLNames::GREEN_KEY ? Role::Green : Role::Blue;
  } else if (name == GlGraphInputData::TEXTURE_PROPERTY) {
    if (!mustBe(!numeric, "textures are file names"))
      return false;
    key.role = Role::Texture;
  } else if (name == GlGraphInputData::COLOR_PROPERTY) {
    if (!mustBe(!numeric, "colours are written #RRGGBB or #RRGGBBAA"))
      return false;
    key.role = Role::Color;
  } else if (name == GlGraphInputData::LABEL_PROPERTY) {
    if (!mustBe(!numeric, "labels are text"))
      return false;
    key.role = Role::Text;
    key.labelRank = LabelFromViewLabel;
  } else if (name == GlGraphInputData::ARROW_PROPERTY) {
    if (!mustBe(numeric, "arrowheads are 0 to 3"))
      return false;
    key.role = Role::Arrow;
  } else if (name == GlGraphInputData::ANIMATION_FRAME_PROPERTY) {
    if (!mustBe(numeric, "animation frames are whole numbers"))
      return false;
    key.role = Role::Frame;
  } else if (name == GlGraphInputData::LAYOUT_PROPERTY && !numeric) {
    // On nodes the position "x,y,z", on edges the bends.
    key.role = Role::Bends;
  } else if (name == GlGraphInputData::SIZE_PROPERTY && !numeric) {
    key.role = Role::Sizes;
  } else if (isDrawingProperty(name)) {
    note(keyLine, QString("key '%1' is ignored: the viewer draws from a property of that name")
                      .arg(key.name));
    key.role = Role::Ignored;
  } else {
    key.role = numeric ? Role::Metric : Role::Text;
    if (!numeric && name == "label")
      key.labelRank = LabelFromLabel;
    else if (!numeric && name == "name")
      key.labelRank = LabelFromName;
  }

  if (key.role == Role::Metric || key.role == Role::Text) {
    // Keys of one name make one property: NetworkX declares one key per
    // value type of an attribute, a node key and an edge key share a name.
    bool& text = textColumn_[name];
    const bool wasText = text;
    text = text || !numeric;
    std::vector<int>& named = keysByName_[name];
    for (const int index : named) {
      const Key& other = keys_[static_cast<std::size_t>(index)];
      const bool sameDomain = (other.domain & key.domain) != 0;
      if (sameDomain || isNumeric(other.type) != numeric || wasText != text) {
        note(keyLine, QString("key '%1' (%2) and key '%3' on line %4 (%5) both declare '%6'%7: read as "
                              "one %8 property")
                          .arg(key.id, key.typeText, other.id)
                          .arg(other.line)
                          .arg(other.typeText, name,
                               sameDomain ? QString(" for %1").arg(key.domain & other.domain & ForNodes
                                                                       ? "nodes"
                                                                       : "edges")
                                          : QString(),
                               text ? "string" : "double"));
        break;
      }
    }
    named.push_back(static_cast<int>(keys_.size()));
  }

  if (key.hasDefault && key.role != Role::Ignored) {
    if (!checkValue(key, key.defaultText, key.defaultLine, &key.defaultNumber))
      return false;
  }
  keyIndex_.insert(key.id, static_cast<int>(keys_.size()));
  keys_.push_back(std::move(key));
  return true;
}

bool Parser::parseValue(const Key& key, const QString& text, int valueLine, double* number) {
  if (!isNumeric(key.type))
    return true;
  const QString trimmed = text.trimmed();
  bool ok = false;
  if (key.type == KeyType::Int || key.type == KeyType::Long) {
    *number = static_cast<double>(trimmed.toLongLong(&ok));
    if (!ok)
      return fail(valueLine, QString("key '%1' (%2) holds '%3', which is not an integer; declare the "
                                     "key as double or string if its values are not whole numbers")
                                 .arg(key.name, typeName(key.type), trimmed.left(80)));
    return true;
  }
  *number = trimmed.toDouble(&ok);
  if (!ok)
    return fail(valueLine, QString("key '%1' (%2) holds '%3', which is not a number; declare the key "
                                   "as string if its values are text")
                               .arg(key.name, typeName(key.type), trimmed.left(80)));
  if (!std::isfinite(*number))
    return fail(valueLine, QString("key '%1' (%2) holds '%3', which is not a finite number")
                               .arg(key.name, typeName(key.type), trimmed.left(80)));
  return true;
}

// parseValue, and what a drawing key's values must be besides.
bool Parser::checkValue(const Key& key, const QString& text, int valueLine, double* number) {
  if (!parseValue(key, text, valueLine, number))
    return false;
  if (isSingleRole(key.role) && std::fabs(*number) > FLT_MAX)
    return fail(valueLine, QString("key '%1' holds '%2', beyond what a position or a size can be "
                                   "(%3 at most)")
                               .arg(key.name, text.trimmed().left(80))
                               .arg(double(FLT_MAX), 0, 'g', 3));
  switch (key.role) {
  case Role::Color:
    if (!parseColor(text, number))
      return fail(valueLine, QString("key '%1' holds '%2', which is not a colour: write #RRGGBB or "
                                     "#RRGGBBAA")
                                 .arg(key.name, text.trimmed().left(80)));
    return true;
  case Role::Arrow:
    if (*number != 0.0 && *number != 1.0 && *number != 2.0 && *number != 3.0)
      return fail(valueLine, QString("key '%1' holds '%2'; arrowheads are 0 (none), 1 (at the target), "
                                     "2 (at the source) or 3 (both)")
                                 .arg(key.name, text.trimmed().left(80)));
    return true;
  case Role::Frame:
    if (*number != std::floor(*number) || *number < INT_MIN || *number > INT_MAX)
      return fail(valueLine, QString("key '%1' holds '%2'; animation frames are whole numbers from %3 "
                                     "to %4")
                                 .arg(key.name, text.trimmed().left(80))
                                 .arg(INT_MIN)
                                 .arg(INT_MAX));
    return true;
  case Role::Bends: {
    std::vector<Coord> bends;
    if (!parseBends(text, &bends))
      return fail(valueLine, QString("key '%1' holds '%2'; node positions are written \"x,y,z\", edge "
                                     "bends \"x,y x,y ...\"")
                                 .arg(key.name, text.trimmed().left(80)));
    return true;
  }
  case Role::Sizes: {
    Size sides;
    if (!parseSides(text, &sides))
      return fail(valueLine, QString("key '%1' holds '%2'; sizes are written \"width,height,depth\"")
                                 .arg(key.name, text.trimmed().left(80)));
    return true;
  }
  default: return true;
  }
}

bool Parser::startData(const QXmlStreamAttributes& attributes) {
  data_ = PendingData();
  data_.line = line();
  const QString keyId = attributes.value("key").toString();
  if (keyId.isEmpty())
    return fail(data_.line, "a <data> without a key");
  const auto found = keyIndex_.constFind(keyId);
  if (found == keyIndex_.constEnd())
    return fail(data_.line, QString("<data> refers to key '%1', which is not declared: declare it with "
                                    "<key id=\"%1\" ...> before the graph")
                                .arg(keyId));
  const Frame owner = stack_.back(); // a copy: the push may move the stack
  pushChild(Kind::Data);
  Key& key = keys_[found.value()];
  if (owner.kind != Kind::Node && owner.kind != Kind::Edge)
    return true; // data of the graph or the document
  if (key.role == Role::Ignored)
    return true;
  const unsigned domain = owner.kind == Kind::Node ? ForNodes : ForEdges;
  if (!(key.domain & domain) && !(key.usedElsewhere & domain)) {
    // Cytoscape declares every column for="node", edge columns included.
    key.usedElsewhere |= domain;
    note(data_.line, QString("key '%1' is declared for %2 but used on %3; its values are read for %3 too")
                         .arg(key.id, key.forText == "node" ? "nodes" : key.forText == "edge" ? "edges" : key.forText,
                              domain == ForNodes ? "nodes" : "edges"));
  }
  data_.key = found.value();
  return true;
}

bool Parser::finishData() {
  const Frame& owner = stack_.back();
  if (!data_.bends.isEmpty()) {
    const QString bends = data_.bends.trimmed();
    data_.bends.clear();
    addDrawing(owner, Role::Bends, 0.0, bends);
  }
  if (data_.key < 0)
    return true;
  const Key& key = keys_[data_.key];
  Datum datum{data_.key, data_.line, 0.0, QString()};
  if (!checkValue(key, data_.text, data_.line, &datum.number))
    return false;
  if (key.role == Role::Bends && owner.kind == Kind::Node) {
    std::vector<Coord> point;
    parseBends(data_.text, &point);
    if (point.size() != 1)
      return fail(data_.line, QString("key '%1' holds '%2'; a node's position is written \"x,y,z\"")
                                  .arg(key.name, data_.text.trimmed().left(80)));
  }
  // Text is kept where it is the value, and for numbers whose property holds
  // text (a key of the same name is a string one).
  if (!isNumeric(key.type) || textColumn_.value(key.name))
    datum.text = data_.text;
  if (owner.kind == Kind::Node)
    nodes_[owner.index].data.push_back(std::move(datum));
  else if (owner.kind == Kind::Edge)
    edges_[owner.index].data.push_back(std::move(datum));
  data_.key = -1;
  return true;
}

int Parser::syntheticKey(Role role, unsigned domain) {
  const auto known = synthetic_.find({static_cast<int>(role), domain});
  if (known != synthetic_.end())
    return known->second;
  Key key;
  key.role = role;
  key.domain = domain;
  key.synthetic = true;
  key.type = KeyType::Double;
  key.line = line();
  key.name = role == Role::X ? GraphMLNames::X_KEY : role == Role::Y ? GraphMLNames::Y_KEY : "";
  if (role == Role::Label)
    key.labelRank = LabelFromGraphics;
  const int index = static_cast<int>(keys_.size());
  keys_.push_back(key);
  synthetic_.emplace(std::make_pair(static_cast<int>(role), domain), index);
  return index;
}

int Parser::endOf(const QString& id) {
  const auto known = nodeIndex_.constFind(id);
  if (known != nodeIndex_.constEnd())
    return known.value();
  laterEnds_.push_back(id);
  return -static_cast<int>(laterEnds_.size());
}

int Parser::nodeOfEnd(int end) const {
  return end >= 0 ? end : nodeIndex_.value(laterEnds_[static_cast<std::size_t>(-1 - end)], -1);
}

const QString& Parser::endId(int end) const {
  return end >= 0 ? nodes_[static_cast<std::size_t>(end)].id : laterEnds_[static_cast<std::size_t>(-1 - end)];
}

bool Parser::addDrawing(const Frame& frame, Role role, double number, const QString& text) {
  if (isSingleRole(role) && std::fabs(number) > FLT_MAX)
    return fail(line(), QString("<%1> gives %2, beyond what a position or a size can be (%3 at most)")
                            .arg(xml_.qualifiedName().toString())
                            .arg(number, 0, 'g', 6)
                            .arg(double(FLT_MAX), 0, 'g', 3));
  if (frame.ownerKind == Kind::Node) {
    nodes_[frame.owner].data.push_back({syntheticKey(role, ForNodes), line(), number, text});
  } else if (frame.ownerKind == Kind::Edge) {
    edges_[frame.owner].data.push_back({syntheticKey(role, ForEdges), line(), number, text});
  }
  return true;
}

bool Parser::attributeNumber(const QXmlStreamAttributes& attributes, const char* name, double* value,
                             bool* present) {
  if (present)
    *present = attributes.hasAttribute(name);
  if (!attributes.hasAttribute(name))
    return true;
  const QString text = attributes.value(name).toString();
  bool ok = false;
  *value = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(*value))
    return fail(line(), QString("<%1> has %2=\"%3\", which is not a finite number")
                            .arg(xml_.qualifiedName().toString(), name, text.left(80)));
  return true;
}

// yEd's graphics of a node or an edge: the first of each kind of element
// counts (a group's active realizer comes first).
bool Parser::drawingElement(const Frame& parent) {
  const QStringRef name = xml_.name();
  const QXmlStreamAttributes attributes = xml_.attributes();
  const bool onNode = parent.ownerKind == Kind::Node;
  pushChild(Kind::Other);
  if (onNode && name == QLatin1String("Geometry") && !data_.geometry) {
    data_.geometry = true;
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
    if (!attributeNumber(attributes, "x", &x) || !attributeNumber(attributes, "y", &y) ||
        !attributeNumber(attributes, "width", &width) || !attributeNumber(attributes, "height", &height))
      return false;
    // yEd places a node by its top-left corner; the viewer by its centre.
    return addDrawing(parent, Role::X, x + width / 2) && addDrawing(parent, Role::Y, y + height / 2) &&
           addDrawing(parent, Role::Width, width) && addDrawing(parent, Role::Height, height);
  }
  if (onNode && name == QLatin1String("Fill") && !data_.fill) {
    data_.fill = true;
    double packed = 0.0;
    if (attributes.value("transparent") != QLatin1String("true") &&
        parseColor(attributes.value("color").toString(), &packed))
      return addDrawing(parent, Role::Color, packed);
    return true;
  }
  if (!onNode && name == QLatin1String("LineStyle") && !data_.line_) {
    data_.line_ = true;
    double width = 0.0;
    bool hasWidth = false;
    if (!attributeNumber(attributes, "width", &width, &hasWidth))
      return false;
    double packed = 0.0;
    if (parseColor(attributes.value("color").toString(), &packed) && !addDrawing(parent, Role::Color, packed))
      return false;
    return !hasWidth || addDrawing(parent, Role::Size, width);
  }
  if (!onNode && name == QLatin1String("Arrows") && !data_.arrows) {
    data_.arrows = true;
    const bool atSource = !attributes.value("source").isEmpty() && attributes.value("source") != QLatin1String("none");
    const bool atTarget = !attributes.value("target").isEmpty() && attributes.value("target") != QLatin1String("none");
    return addDrawing(parent, Role::Arrow, (atTarget ? 1 : 0) + (atSource ? 2 : 0));
  }
  if (!onNode && name == QLatin1String("Path")) {
    data_.pathDone = data_.path;
    data_.path = true;
    return true;
  }
  if (!onNode && name == QLatin1String("Point") && !data_.pathDone) {
    double x = 0.0, y = 0.0;
    if (!attributeNumber(attributes, "x", &x) || !attributeNumber(attributes, "y", &y))
      return false;
    data_.bends += QString("%1,%2 ").arg(x, 0, 'g', 17).arg(y, 0, 'g', 17);
    return true;
  }
  if (name == QLatin1String("NodeLabel") || name == QLatin1String("EdgeLabel")) {
    stack_.back().kind = Kind::Label;
    data_.labelText.clear();
  }
  return true;
}

// Gephi's viz elements on a node or an edge.
bool Parser::gephiElement(const Frame& parent) {
  const QStringRef name = xml_.name();
  const QXmlStreamAttributes attributes = xml_.attributes();
  pushChild(Kind::Other);
  if (name == QLatin1String("color")) {
    double r = 0.0, g = 0.0, b = 0.0, a = 1.0;
    if (!attributeNumber(attributes, "r", &r) || !attributeNumber(attributes, "g", &g) ||
        !attributeNumber(attributes, "b", &b) || !attributeNumber(attributes, "a", &a))
      return false;
    const quint32 packed = (quint32(colorComponent(r)) << 24) | (quint32(colorComponent(g)) << 16) |
                           (quint32(colorComponent(b)) << 8) | colorComponent(a * 255.0);
    return addDrawing(parent, Role::Color, packed);
  }
  if (name == QLatin1String("position") && parent.ownerKind == Kind::Node) {
    double x = 0.0, y = 0.0, z = 0.0;
    bool hasZ = false;
    if (!attributeNumber(attributes, "x", &x) || !attributeNumber(attributes, "y", &y) ||
        !attributeNumber(attributes, "z", &z, &hasZ))
      return false;
    return addDrawing(parent, Role::X, x) && addDrawing(parent, Role::Y, y) &&
           (!hasZ || addDrawing(parent, Role::Z, z));
  }
  if (name == QLatin1String("size") || name == QLatin1String("thickness")) {
    double value = 0.0;
    bool present = false;
    if (!attributeNumber(attributes, "value", &value, &present))
      return false;
    return !present || addDrawing(parent, Role::Size, value);
  }
  return true;
}

// Empty when the texture can be drawn, with its path in *resolved; else the
// problem. Each texture is read once, and the first line that uses it is the
// one named.
QString Parser::checkTexture(const QString& text, int useLine, QString* resolved) {
  // Taken as written: a name may end in a space, and the writer keeps it.
  const QString& name = text;
  if (name.isEmpty()) {
    resolved->clear();
    return QString();
  }
  const auto known = textures_.find(name);
  if (known != textures_.end()) {
    *resolved = known->second.first;
    return known->second.second;
  }
  const QString path = GraphMLNames::resolveTextureName(name, path_);
  QString problem;
  if (checkTextures_)
    problem = textureProblem(name, path, useLine);
  textures_.emplace(name, std::make_pair(path, problem));
  *resolved = path;
  return problem;
}

QString Parser::textureProblem(const QString& name, const QString& path, int useLine) {
  const QFileInfo info(path);
  if (!info.exists())
    return path == name ? QString("texture '%1' does not exist").arg(name)
                        : QString("texture '%1' does not exist (looked for %2)").arg(name, path);
  if (info.isDir())
    return QString("texture '%1' is a folder, not an image").arg(name);
  const TextureLibrary::SheetCheck sheet =
      TextureLibrary::checkSheet(path, name, TextureLibrary::Depth::Decoded);
  if (!sheet.error.isEmpty())
    return sheet.error;
  // A square sheet is one frame by design; any other that is not a strip is
  // one by accident.
  if (sheet.frames == 1 && sheet.size.width() != sheet.size.height())
    note(useLine, QString("texture '%1' is %2x%3 pixels, neither side a multiple of the other: "
                          "it shows as a single frame")
                      .arg(name)
                      .arg(sheet.size.width())
                      .arg(sheet.size.height()));
  return QString();
}

std::unique_ptr<Graph> Parser::build() {
  std::unique_ptr<Graph> g(newGraph());
  const int nodeCount = static_cast<int>(nodes_.size());
  std::vector<node> nodes;
  nodes.reserve(nodes_.size());
  for (int i = 0; i < nodeCount; ++i)
    nodes.push_back(g->addNode());

  std::vector<edge> edges;
  edges.reserve(edges_.size());
  for (const EdgeRecord& record : edges_) {
    const int source = nodeOfEnd(record.source);
    const int target = nodeOfEnd(record.target);
    if (source < 0 || target < 0) {
      fail(record.line, QString("edge '%1' -> '%2' refers to node '%3', which the file does not declare")
                            .arg(endId(record.source), endId(record.target),
                                 endId(source < 0 ? record.source : record.target)));
      return nullptr;
    }
    edges.push_back(g->addEdge(nodes[source], nodes[target]));
  }

  // One property per name; a name may have a key for nodes and one for edges.
  std::vector<DoubleProperty*> metrics(keys_.size(), nullptr);
  std::vector<StringProperty*> texts(keys_.size(), nullptr);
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
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    const Key& key = keys_[i];
    const std::string name = key.name.toStdString();
    switch (key.role) {
    case Role::Metric:
    case Role::Text:
      // A key of the graph alone makes no property; one used on elements does.
      if (!((key.domain | key.usedElsewhere) & (ForNodes | ForEdges)))
        break;
      haveLabels = haveLabels || key.labelRank > 0;
      if (textColumn_.value(key.name)) {
        texts[i] = g->getLocalProperty<StringProperty>(name);
        if (key.hasDefault && (key.domain & ForNodes))
          texts[i]->setAllNodeValue(key.defaultText.toStdString());
        if (key.hasDefault && (key.domain & ForEdges))
          texts[i]->setAllEdgeValue(key.defaultText.toStdString());
        break;
      }
      metrics[i] = g->getLocalProperty<DoubleProperty>(name);
      if (key.hasDefault && (key.domain & ForNodes))
        metrics[i]->setAllNodeValue(key.defaultNumber);
      if (key.hasDefault && (key.domain & ForEdges))
        metrics[i]->setAllEdgeValue(key.defaultNumber);
      break;
    case Role::X:
    case Role::Y:
      if (!(key.domain & ForNodes))
        break;
      havePositions = true;
      if (key.hasDefault) {
        if (key.role == Role::X) {
          defaultPosition.setX(key.defaultNumber);
          defaultX = true;
        } else {
          defaultPosition.setY(key.defaultNumber);
          defaultY = true;
        }
      }
      break;
    case Role::Size:
      if ((key.domain & ForNodes) && (!nodeSizeKey || key.hasDefault))
        nodeSizeKey = &key;
      if ((key.domain & ForEdges) && (!edgeSizeKey || key.hasDefault))
        edgeSizeKey = &key;
      break;
    case Role::Bends:
      if (!(key.domain & ForNodes))
        break;
      havePositions = true;
      if (key.hasDefault) {
        std::vector<Coord> point;
        parseBends(key.defaultText, &point);
        if (point.size() == 1) {
          defaultPosition = QPointF(point[0].x, point[0].y);
          defaultX = defaultY = true;
        }
      }
      break;
    case Role::Texture:
      haveTextures = true;
      break;
    case Role::Color:
    case Role::Red:
    case Role::Green:
    case Role::Blue:
      haveColors = true;
      break;
    case Role::Label:
      haveLabels = true;
      break;
    case Role::Frame:
      haveFrames = true;
      break;
    default:
      break;
    }
  }

  std::vector<QPointF> positions;
  if (havePositions) {
    positions.assign(nodes_.size(), defaultPosition);
    int unplaced = 0;
    int firstUnplaced = 0;
    for (int i = 0; i < nodeCount; ++i) {
      bool gotX = defaultX;
      bool gotY = defaultY;
      for (const Datum& datum : nodes_[i].data) {
        const Role role = keys_[datum.key].role;
        if (role == Role::Bends) {
          gotX = gotY = true;
        } else if (role == Role::X) {
          positions[i].setX(datum.number);
          gotX = true;
        } else if (role == Role::Y) {
          positions[i].setY(datum.number);
          gotY = true;
        }
      }
      if (!gotX || !gotY) {
        if (unplaced++ == 0)
          firstUnplaced = nodes_[i].line;
      }
    }
    if (unplaced > 0)
      note(firstUnplaced, QString("%1 of %2 nodes lack x or y, which is then 0 (the first on this line)")
                              .arg(unplaced)
                              .arg(nodeCount));
  } else {
    positions.assign(nodes_.size(), QPointF());
  }
  positionsRead_ = havePositions;
  auto* layout = g->getLocalProperty<LayoutProperty>(omx::GlGraphInputData::LAYOUT_PROPERTY);
  for (int i = 0; i < nodeCount; ++i)
    layout->setNodeValue(nodes[i], Coord{static_cast<float>(positions[i].x()),
                                         static_cast<float>(positions[i].y()), 0.0f});

  // Sizes come from a size key, or from sides given one by one (width and
  // height keys, yEd's geometry).
  sizesRead_ = std::any_of(keys_.begin(), keys_.end(), [](const Key& key) {
    return (key.domain & ForNodes) && (key.role == Role::Size || key.role == Role::Width ||
                                       key.role == Role::Height || key.role == Role::Depth ||
                                       key.role == Role::Sizes);
  });
  const auto sizeOf = [](double s) {
    const float f = static_cast<float>(s);
    return Size{f, f, f};
  };
  auto* size = g->getLocalProperty<SizeProperty>(omx::GlGraphInputData::SIZE_PROPERTY);
  if (nodeSizeKey && nodeSizeKey->hasDefault)
    size->setAllNodeValue(sizeOf(nodeSizeKey->defaultNumber));
  if (edgeSizeKey && edgeSizeKey->hasDefault)
    size->setAllEdgeValue(sizeOf(edgeSizeKey->defaultNumber));

  StringProperty* texture = nullptr;
  if (haveTextures) {
    texture = g->getLocalProperty<StringProperty>(omx::GlGraphInputData::TEXTURE_PROPERTY);
    for (const Key& key : keys_) {
      if (key.role != Role::Texture || !key.hasDefault)
        continue;
      QString resolved;
      const QString problem = checkTexture(key.defaultText, key.defaultLine, &resolved);
      if (!problem.isEmpty()) {
        fail(key.defaultLine, problem);
        return nullptr;
      }
      if (key.domain & ForNodes)
        texture->setAllNodeValue(resolved.toStdString());
      if (key.domain & ForEdges)
        texture->setAllEdgeValue(resolved.toStdString());
    }
  }

  using omx::GlGraphInputData;
  ColorProperty* color = haveColors ? g->getLocalProperty<ColorProperty>(GlGraphInputData::COLOR_PROPERTY)
                                    : nullptr;
  StringProperty* label =
      haveLabels ? g->getLocalProperty<StringProperty>(GlGraphInputData::LABEL_PROPERTY) : nullptr;
  IntegerProperty* frame =
      haveFrames ? g->getLocalProperty<IntegerProperty>(GlGraphInputData::ANIMATION_FRAME_PROPERTY)
                 : nullptr;
  auto* arrow = g->getLocalProperty<IntegerProperty>(GlGraphInputData::ARROW_PROPERTY);

  // The defaults of the other drawing keys, before any element's own value.
  const auto withComponent = [](Size s, Role role, double value) {
    const float f = static_cast<float>(value);
    if (role == Role::Width)
      s.width = f;
    else if (role == Role::Height)
      s.height = f;
    else
      s.depth = f;
    return s;
  };
  const auto withChannel = [](Color c, Role role, double value) {
    const std::uint8_t v = colorComponent(value);
    if (role == Role::Red)
      c.r = v;
    else if (role == Role::Green)
      c.g = v;
    else
      c.b = v;
    return c;
  };
  // A viewLabel key says every label of its domain; the others give one
  // only where it says nothing.
  bool nodeLabelsGiven = false;
  bool edgeLabelsGiven = false;
  for (const Key& key : keys_) {
    if (key.labelRank == LabelFromViewLabel) {
      nodeLabelsGiven = nodeLabelsGiven || (key.domain & ForNodes);
      edgeLabelsGiven = edgeLabelsGiven || (key.domain & ForEdges);
    }
  }
  int nodeLabelRank = 0;
  int edgeLabelRank = 0;
  const Key* arrowDefault = nullptr;
  const Key* zDefault = nullptr;
  const Key* positionDefault = nullptr;
  const Key* sidesDefault[2] = {nullptr, nullptr}; // viewSize of nodes, of edges

  for (const Key& key : keys_) {
    if (!key.hasDefault)
      continue;
    const bool forNodes = (key.domain & ForNodes) != 0;
    const bool forEdges = (key.domain & ForEdges) != 0;
    switch (key.role) {
    case Role::Width:
    case Role::Height:
    case Role::Depth:
      if (forNodes)
        size->setAllNodeValue(withComponent(size->getNodeDefaultValue(), key.role, key.defaultNumber));
      if (forEdges)
        size->setAllEdgeValue(withComponent(size->getEdgeDefaultValue(), key.role, key.defaultNumber));
      break;
    case Role::Red:
    case Role::Green:
    case Role::Blue:
      if (forNodes)
        color->setAllNodeValue(withChannel(color->getNodeDefaultValue(), key.role, key.defaultNumber));
      if (forEdges)
        color->setAllEdgeValue(withChannel(color->getEdgeDefaultValue(), key.role, key.defaultNumber));
      break;
    case Role::Color:
      if (forNodes)
        color->setAllNodeValue(unpackColor(key.defaultNumber));
      if (forEdges)
        color->setAllEdgeValue(unpackColor(key.defaultNumber));
      break;
    case Role::Frame:
      if (forNodes)
        frame->setAllNodeValue(static_cast<int>(key.defaultNumber));
      if (forEdges)
        frame->setAllEdgeValue(static_cast<int>(key.defaultNumber));
      break;
    case Role::Arrow:
      if (forEdges)
        arrowDefault = &key;
      break;
    case Role::Bends:
      if (forEdges) {
        std::vector<Coord> bends;
        parseBends(key.defaultText, &bends);
        layout->setAllEdgeValue(bends);
      }
      if (forNodes)
        positionDefault = &key;
      break;
    case Role::Sizes:
      sidesDefault[forNodes ? 0 : 1] = &key;
      if (forNodes && forEdges)
        sidesDefault[1] = &key;
      break;
    case Role::Z:
      if (forNodes)
        zDefault = &key;
      break;
    case Role::Text:
      if (key.labelRank > 0 && forNodes && key.labelRank > nodeLabelRank &&
          (key.labelRank == LabelFromViewLabel || !nodeLabelsGiven)) {
        nodeLabelRank = key.labelRank;
        label->setAllNodeValue(key.defaultText.toStdString());
      }
      if (key.labelRank > 0 && forEdges && key.labelRank > edgeLabelRank &&
          (key.labelRank == LabelFromViewLabel || !edgeLabelsGiven)) {
        edgeLabelRank = key.labelRank;
        label->setAllEdgeValue(key.defaultText.toStdString());
      }
      break;
    default:
      break;
    }
  }
  // A viewSize key gives the whole size: it wins over the sides of others.
  for (int domain = 0; domain < 2; ++domain) {
    Size sides;
    if (sidesDefault[domain] && parseSides(sidesDefault[domain]->defaultText, &sides)) {
      if (domain == 0)
        size->setAllNodeValue(sides);
      else
        size->setAllEdgeValue(sides);
    }
  }
  // Arrowheads: the file's own, else the direction of each edge.
  if (arrowDefault) {
    arrow->setAllEdgeValue(static_cast<int>(arrowDefault->defaultNumber));
  } else {
    const bool allDirected =
        std::all_of(edges_.begin(), edges_.end(), [](const EdgeRecord& r) { return r.directed; });
    arrow->setAllEdgeValue(allDirected ? 1 : 0);
    if (!allDirected)
      for (std::size_t i = 0; i < edges.size(); ++i)
        if (edges_[i].directed)
          arrow->setEdgeValue(edges[i], 1);
  }

  // The values of one element, on a node (n valid) or an edge.
  const auto apply = [&](const std::vector<Datum>& data, node n, edge e) -> bool {
    int labelRank = 0;
    const QString* labelText = nullptr;
    bool gotZ = false;
    // The viewer's own drawing keys win over the others of the element,
    // whatever their order.
    const Datum* position = nullptr;
    const Datum* sides = nullptr;
    const Datum* packedColor = nullptr;
    for (const Datum& datum : data) {
      const Key& key = keys_[datum.key];
      switch (key.role) {
      case Role::Metric:
      case Role::Text:
        if (metrics[datum.key]) {
          if (n.isValid())
            metrics[datum.key]->setNodeValue(n, datum.number);
          else
            metrics[datum.key]->setEdgeValue(e, datum.number);
        } else if (texts[datum.key]) {
          // A number whose key turned out to share a name with a string key.
          const std::string text =
              isNumeric(key.type) && datum.text.isNull() ? QString::number(datum.number, 'g', QLocale::FloatingPointShortest).toStdString()
                                  : datum.text.toStdString();
          if (n.isValid())
            texts[datum.key]->setNodeValue(n, text);
          else
            texts[datum.key]->setEdgeValue(e, text);
        }
        if (key.labelRank > labelRank && texts[datum.key]) {
          labelRank = key.labelRank;
          labelText = &datum.text;
        }
        break;
      case Role::Label:
        if (key.labelRank > labelRank) {
          labelRank = key.labelRank;
          labelText = &datum.text;
        }
        break;
      case Role::Size:
        if (n.isValid())
          size->setNodeValue(n, sizeOf(datum.number));
        else
          size->setEdgeValue(e, sizeOf(datum.number));
        break;
      case Role::Width:
      case Role::Height:
      case Role::Depth:
        if (n.isValid())
          size->setNodeValue(n, withComponent(size->getNodeValue(n), key.role, datum.number));
        else
          size->setEdgeValue(e, withComponent(size->getEdgeValue(e), key.role, datum.number));
        break;
      case Role::Red:
      case Role::Green:
      case Role::Blue:
        if (n.isValid())
          color->setNodeValue(n, withChannel(color->getNodeValue(n), key.role, datum.number));
        else
          color->setEdgeValue(e, withChannel(color->getEdgeValue(e), key.role, datum.number));
        break;
      case Role::Color:
        if (key.synthetic) {
          if (n.isValid())
            color->setNodeValue(n, unpackColor(datum.number));
          else
            color->setEdgeValue(e, unpackColor(datum.number));
        } else {
          packedColor = &datum;
        }
        break;
      case Role::Sizes:
        sides = &datum;
        break;
      case Role::Frame:
        if (n.isValid())
          frame->setNodeValue(n, static_cast<int>(datum.number));
        else
          frame->setEdgeValue(e, static_cast<int>(datum.number));
        break;
      case Role::Arrow:
        if (!n.isValid())
          arrow->setEdgeValue(e, static_cast<int>(datum.number));
        break;
      case Role::Z:
        gotZ = true;
        if (n.isValid()) {
          Coord c = layout->getNodeValue(n);
          c.z = static_cast<float>(datum.number);
          layout->setNodeValue(n, c);
        }
        break;
      case Role::Bends:
        if (!n.isValid()) {
          std::vector<Coord> bends;
          parseBends(datum.text, &bends);
          layout->setEdgeValue(e, bends);
        } else {
          position = &datum;
        }
        break;
      case Role::Texture: {
        QString resolved;
        const QString problem = checkTexture(datum.text, datum.line, &resolved);
        if (!problem.isEmpty())
          return fail(datum.line, problem);
        if (n.isValid())
          texture->setNodeValue(n, resolved.toStdString());
        else
          texture->setEdgeValue(e, resolved.toStdString());
        break;
      }
      case Role::X:
      case Role::Y:
      case Role::Ignored:
        break;
      }
    }
    if (n.isValid() && !gotZ && zDefault) {
      Coord c = layout->getNodeValue(n);
      c.z = static_cast<float>(zDefault->defaultNumber);
      layout->setNodeValue(n, c);
    }
    if (n.isValid() && (position || positionDefault)) {
      std::vector<Coord> point;
      parseBends(position ? position->text : positionDefault->defaultText, &point);
      if (position && point.size() == 1) {
        layout->setNodeValue(n, point[0]);
      } else if (!position && point.size() == 1 && !gotZ) {
        Coord c = layout->getNodeValue(n);
        c.z = point[0].z;
        layout->setNodeValue(n, c);
      }
    }
    Size parsedSides;
    if (sides && parseSides(sides->text, &parsedSides)) {
      if (n.isValid())
        size->setNodeValue(n, parsedSides);
      else
        size->setEdgeValue(e, parsedSides);
    }
    if (packedColor) {
      if (n.isValid())
        color->setNodeValue(n, unpackColor(packedColor->number));
      else
        color->setEdgeValue(e, unpackColor(packedColor->number));
    }
    if (labelText && !(n.isValid() ? nodeLabelsGiven : edgeLabelsGiven)) {
      if (n.isValid())
        label->setNodeValue(n, labelText->toStdString());
      else
        label->setEdgeValue(e, labelText->toStdString());
    }
    return true;
  };
  for (int i = 0; i < nodeCount; ++i)
    if (!apply(nodes_[i].data, nodes[i], edge()))
      return nullptr;
  for (std::size_t i = 0; i < edges.size(); ++i)
    if (!apply(edges_[i].data, node(), edges[i]))
      return nullptr;
  return g;
}

// Whether element i's id is prefix + i for every i: such ids are not kept.
template <typename Records>
bool idsAreOrdinal(const Records& records, const QString& prefix) {
  QString expected;
  for (std::size_t i = 0; i < records.size(); ++i) {
    expected = prefix + QString::number(i);
    if (records[i].id != expected)
      return false;
  }
  return true;
}

bool isDrawingRole(Role role) {
  switch (role) {
  case Role::X:
  case Role::Y:
  case Role::Z:
  case Role::Size:
  case Role::Width:
  case Role::Height:
  case Role::Depth:
  case Role::Red:
  case Role::Green:
  case Role::Blue: return true;
  default: return false;
  }
}

void Parser::takeSchema(GraphMLSchema* schema) {
  *schema = GraphMLSchema();
  schema->nodes = static_cast<unsigned>(nodes_.size());
  schema->edges = static_cast<unsigned>(edges_.size());
  if (idsAreOrdinal(nodes_, QString())) {
    schema->nodePrefix = QString();
  } else if (!idsAreOrdinal(nodes_, "n")) {
    schema->nodeIds.reserve(nodes_.size());
    for (const NodeRecord& record : nodes_)
      schema->nodeIds.push_back(record.id);
  }
  if (std::all_of(edges_.begin(), edges_.end(), [](const EdgeRecord& r) { return r.id.isEmpty(); })) {
    schema->edgeIdsGiven = edges_.empty();
  } else if (!idsAreOrdinal(edges_, "e")) {
    schema->edgeIds.reserve(edges_.size());
    for (const EdgeRecord& record : edges_)
      schema->edgeIds.push_back(record.id);
  }

  // Each declared key with a name goes to the column of its name on each
  // domain it was used for; where[domain][key] is its column and variant.
  std::vector<std::pair<int, int>> where[2];
  where[0].assign(keys_.size(), {-1, -1});
  where[1].assign(keys_.size(), {-1, -1});
  QHash<QString, int> columnOf[2]; // by name, and "\n" before drawing keys' names
  for (std::size_t k = 0; k < keys_.size(); ++k) {
    const Key& key = keys_[k];
    if (key.synthetic || key.role == Role::Ignored || key.name.isEmpty())
      continue;
    for (int domain = 0; domain < 2; ++domain) {
      if (!((key.domain | key.usedElsewhere) & (domain == 0 ? ForNodes : ForEdges)))
        continue;
      const QString columnKey = isDrawingRole(key.role) ? '\n' + key.name : key.name;
      auto found = columnOf[domain].find(columnKey);
      if (found == columnOf[domain].end()) {
        GraphMLSchema::Column column;
        column.name = key.name;
        column.forNodes = domain == 0;
        column.drawing = isDrawingRole(key.role);
        found = columnOf[domain].insert(columnKey, static_cast<int>(schema->columns.size()));
        schema->columns.push_back(std::move(column));
      }
      GraphMLSchema::Column& column = schema->columns[static_cast<std::size_t>(found.value())];
      if (column.variants.size() >= GraphMLSchema::Absent)
        continue;
      where[domain][k] = {found.value(), static_cast<int>(column.variants.size())};
      column.variants.push_back({typeName(key.type), key.hasDefault, key.defaultText});
    }
  }

  // Which variant gave each element its value: the last datum of the
  // column, else the last key of the column with a default. A column keeps
  // a list of them only where they are not all the first variant.
  const auto fill = [&](int domain, std::size_t count, const auto& records) {
    const std::size_t columns = schema->columns.size();
    std::vector<std::uint16_t> fallback(columns, GraphMLSchema::Absent);
    std::vector<double> fallbackValue(columns, 0.0);
    for (std::size_t k = 0; k < keys_.size(); ++k) {
      const auto [c, variant] = where[domain][k];
      if (c >= 0 && keys_[k].hasDefault) {
        fallback[static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(variant);
        fallbackValue[static_cast<std::size_t>(c)] = keys_[k].defaultNumber;
      }
    }
    std::vector<std::size_t> given(columns, 0);
    std::vector<std::size_t> lastElement(columns, SIZE_MAX);
    std::vector<char> otherVariant(columns, 0);
    for (std::size_t i = 0; i < count; ++i) {
      for (const Datum& datum : records[i].data) {
        const auto [c, variant] = where[domain][static_cast<std::size_t>(datum.key)];
        if (c < 0)
          continue;
        const auto column = static_cast<std::size_t>(c);
        if (lastElement[column] != i) {
          lastElement[column] = i;
          ++given[column];
        }
        otherVariant[column] = otherVariant[column] || variant != 0;
      }
    }
    for (std::size_t c = 0; c < columns; ++c) {
      GraphMLSchema::Column& column = schema->columns[c];
      if (column.forNodes != (domain == 0))
        continue;
      if (otherVariant[c] || (given[c] < count && fallback[c] != 0))
        column.variantOf.assign(count, fallback[c]);
      if (column.drawing)
        column.values.assign(count, fallbackValue[c]);
    }
    for (std::size_t i = 0; i < count; ++i) {
      for (const Datum& datum : records[i].data) {
        const auto [c, variant] = where[domain][static_cast<std::size_t>(datum.key)];
        if (c < 0)
          continue;
        GraphMLSchema::Column& column = schema->columns[static_cast<std::size_t>(c)];
        if (!column.variantOf.empty())
          column.variantOf[i] = static_cast<std::uint16_t>(variant);
        if (column.drawing)
          column.values[i] = datum.number;
      }
    }
  };
  fill(0, nodes_.size(), nodes_);
  fill(1, edges_.size(), edges_);
}

// The parser's record of every element (ids, values as text, a hash of the
// ids) takes a few times what the graph does, in small blocks, and is freed
// once the graph is built; the graph's own blocks, allocated last, lie above
// it in the heap. glibc gives back only the free memory at the heap's top,
// so the rest would stay resident for as long as the process runs: several
// hundred megabytes after a graph of a million nodes. malloc_trim hands
// every free page back.
void releaseFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

} // namespace

GraphMLReader::GraphMLReader(const QString& path) : path_(path) {}

std::unique_ptr<Graph> GraphMLReader::read() {
  positionsRead_ = false;
  sizesRead_ = false;
  compressedRead_ = false;
  schema_ = GraphMLSchema();
  error_.clear();
  notes_.clear();
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) {
    error_ = QString("%1: cannot open the file (%2)").arg(path_, file.errorString());
    return nullptr;
  }
  return read(&file);
}

std::unique_ptr<Graph> GraphMLReader::read(QIODevice* device) {
  error_.clear();
  notes_.clear();
  std::unique_ptr<Graph> graph;
  {
    GraphMLSource source(device, limits_.inflateFloor, limits_.inflateRatio);
    Parser parser(path_, limits_, checkTextures_, &notes_);
    if (parser.parse(&source))
      graph = parser.build();
    if (graph)
      parser.takeSchema(&schema_);
    else
      schema_ = GraphMLSchema();
    positionsRead_ = graph && parser.positionsRead();
    sizesRead_ = graph && parser.sizesRead();
    compressedRead_ = graph && source.compressed();
    if (!graph) {
      error_ = parser.error();
      notes_.clear();
    }
  }
  releaseFreedMemory();
  return graph;
}

} // namespace omx::viewer
