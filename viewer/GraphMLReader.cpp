/*
 * Turns a GraphML file into a graph with metric, text, layout, size and texture properties, in two
 * steps. Parser::parse streams the XML once into flat records of keys, nodes and edges, and keeps
 * the open elements on a stack so that a <data> value reaches the node or edge around it.
 * Parser::build then makes the graph from those records, setting the defaults of the keys first
 * and the values of single elements over them. Records refer to keys by index, so the vectors must
 * keep their order. GraphMLReader::read runs both steps and hands out either a graph with its
 * notes or one error without notes.
 */
#include "GraphMLReader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPointF>
#include <QXmlStreamReader>

#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>

namespace omx::viewer {
namespace {

enum class KeyType { Boolean, Int, Long, Float, Double, String };

// What the values of a key are used for.
enum class Role { Metric, Text, X, Y, Size, Texture, Ignored };

// Bits of Key::domain. "all" is 1 | 2 = 3, two keys overlap when the AND of their domains is not
// 0, and 0 marks a key that applies to neither nodes nor edges.
constexpr unsigned ForNodes = 1;
constexpr unsigned ForEdges = 2;

// One <key> declaration. The role, chosen once in readKey, decides where build puts the values.
// The default fields count only while hasDefault is set.
struct Key {
  QString id;
  QString name;
  KeyType type = KeyType::String;
  Role role = Role::Text;
  unsigned domain = 0;
  int line = 0;
  bool hasDefault = false;
  // Filled only for numeric types; defaultText keeps the raw text for the others.
  double defaultNumber = 0.0;
  QString defaultText;
  int defaultLine = 0;
};

struct Datum {
  // Index into Parser::keys_. A pointer would dangle, since a later <key> can make that vector
  // grow.
  int key;
  // The value when the key is numeric. For string and boolean keys it stays 0 and the value is in
  // text.
  double number;
  QString text;
  int line;
};

// The data stay in file order, so when an element gives the same key twice, the later value is
// applied last.
struct NodeRecord {
  QString id;
  int line;
  std::vector<Datum> data;
};

// The ends are kept as ids and looked up in nodeIndex_ by build.
struct EdgeRecord {
  QString source;
  QString target;
  int line;
  std::vector<Datum> data;
};

// Splits the types by how they are stored: as numbers or as text. Two keys may share a name only
// within one side of this split, so int goes with double, and boolean with string.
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

// The match is exact, so "Double" or " int" is refused. On failure *type is left as it was.
bool parseType(const QString& text, KeyType* type) {
  static const std::map<QString, KeyType> types = {
      {"boolean", KeyType::Boolean}, {"int", KeyType::Int},       {"long", KeyType::Long},
      {"float", KeyType::Float},     {"double", KeyType::Double}, {"string", KeyType::String},
  };
  const auto it = types.find(text);
  if (it == types.end())
    return false;
  *type = it->second;
  return true;
}

// Names of the drawing properties that hold other types than the file's keys can.
bool isDrawingProperty(const QString& name) {
  using omx::GlGraphInputData;
  // The texture property is not in this list because a string key can fill it; readKey tests for
  // it before asking here.
  return name == GlGraphInputData::LAYOUT_PROPERTY || name == GlGraphInputData::SIZE_PROPERTY ||
         name == GlGraphInputData::COLOR_PROPERTY ||
         name == GlGraphInputData::ANIMATION_FRAME_PROPERTY;
}

// Reads the file into records; the graph is built from them afterwards, when
// every node is known (an edge may name a node declared after it).
class Parser {
public:
  // The list behind notes is borrowed and appended to without being cleared, so it must outlive
  // the parser.
  Parser(const QString& path, QStringList* notes) : path_(path), notes_(notes) {}

  // Must succeed before build() is called, which works on nothing but the records left here.
  bool parse(QIODevice* device);
  std::unique_ptr<Graph> build();
  const QString& error() const { return error_; }
  bool positionsRead() const { return positionsRead_; }
  bool sizesRead() const { return sizesRead_; }

private:
  enum class Kind { Graph, Node, Edge, Other };
  // One open element. The index, rather than a pointer, survives the growth of the vectors.
  struct Frame {
    Kind kind;
    int index; // into nodes_ or edges_; for a graph, into graphs_
  };
  // Nodes and edges that stand directly in one <graph>, against what its attributes declare. The
  // declared counts stay text so that an absent one (empty) differs from a declared "0".
  struct GraphCount {
    int line = 0;
    qint64 nodes = 0;
    qint64 edges = 0;
    QString declaredNodes;
    QString declaredEdges;
  };

  QString at(int line, const QString& message) const {
    return QString("%1:%2: %3").arg(path_).arg(line).arg(message);
  }
  // Returns false so that a caller can fail and leave in one statement. It only records the
  // message, and a second call would replace it, so callers stop right after.
  bool fail(int line, const QString& message) {
    error_ = at(line, message);
    return false;
  }
  void note(int line, const QString& message) { notes_->append(at(line, message)); }
  int line() const { return static_cast<int>(xml_.lineNumber()); }

  bool startElement();
  void endElement();
  bool readKey();
  bool readData();
  bool parseValue(const Key& key, const QString& text, int line, double* number);
  void checkDeclaredCount(const GraphCount& graph, const QString& declared, qint64 actual,
                          const char* attribute, const char* what);
  QString failedXml() const;

  QString checkTexture(const QString& text, int useLine, QString* resolved);

  QString path_;
  QStringList* notes_;
  QString error_;
  bool positionsRead_ = false;
  bool sizesRead_ = false;
  QXmlStreamReader xml_;
  bool sawRoot_ = false;
  bool notedHyperedge_ = false;
  std::vector<Key> keys_;
  // Looked up by the id of the key, not its name: two keys may share a name, never an id.
  QHash<QString, int> keyIndex_;
  std::vector<NodeRecord> nodes_;
  QHash<QString, int> nodeIndex_;
  std::vector<EdgeRecord> edges_;
  std::vector<GraphCount> graphs_;
  std::vector<Frame> stack_;
  // Textures already checked: the resolved path and the problem (empty when
  // the texture can be drawn).
  std::map<QString, std::pair<QString, QString>> textures_;
};

// The handlers return false only after fail() has set error_. Some of them read ahead to the end
// tag of their element, so the next readNext() carries on behind it and endElement() never sees
// that tag.
bool Parser::parse(QIODevice* device) {
  xml_.setDevice(device);
  while (!xml_.atEnd()) {
    xml_.readNext();
    if (xml_.hasError())
      break;
    if (xml_.isStartElement()) {
      if (!startElement())
        return false;
    } else if (xml_.isEndElement()) {
      endElement();
    }
  }
  // Handlers that meet an XML error midway return true and rely on this check to report it, so it
  // has to come before success is returned.
  if (xml_.hasError()) {
    error_ = failedXml();
    return false;
  }
  if (!sawRoot_)
    return fail(line(), "no GraphML content: the file holds no element");
  return true;
}

// A file of nothing but blanks also ends too early for the XML reader, so sawRoot_ is what tells a
// file without content from a truncated one.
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

// Every branch that succeeds either pushes exactly one frame, which endElement() pops, or consumes
// the element with its end tag (key, data, hyperedge) and pushes none. Breaking this balance would
// hand later <data> to the wrong element.
bool Parser::startElement() {
  const QStringRef name = xml_.name();
  if (!sawRoot_) {
    // name() leaves out a namespace prefix, so a prefixed root is accepted as well; the message
    // shows the name as written.
    if (name != QLatin1String("graphml"))
      return fail(line(), QString("not a GraphML file: the document is <%1>, not <graphml>")
                              .arg(xml_.qualifiedName().toString()));
    sawRoot_ = true;
    stack_.push_back({Kind::Other, -1});
    return true;
  }
  const QXmlStreamAttributes attributes = xml_.attributes();
  if (name == QLatin1String("key"))
    return readKey();
  if (name == QLatin1String("data"))
    return readData();
  if (name == QLatin1String("hyperedge")) {
    if (!notedHyperedge_)
      note(line(), "hyperedges are not supported and are left out");
    notedHyperedge_ = true;
    // Takes the end tag too, hence no frame. The <data> inside goes with it and is not checked.
    xml_.skipCurrentElement();
    return true;
  }
  if (name == QLatin1String("graph")) {
    GraphCount count;
    count.line = line();
    count.declaredNodes = attributes.value("parse.nodes").toString();
    count.declaredEdges = attributes.value("parse.edges").toString();
    graphs_.push_back(count);
    stack_.push_back({Kind::Graph, static_cast<int>(graphs_.size()) - 1});
    return true;
  }
  // The innermost graph around an element is the one it belongs to.
  GraphCount* owner = nullptr;
  // Searches from the top of the stack, so a nested graph counts its own nodes. If an outer graph
  // has 2 nodes and one of them holds a graph with 3, the counts are 2 and 3, though all 5 end up
  // in the same result. Outside any graph the owner stays null and the element is read but not
  // counted.
  for (auto it = stack_.rbegin(); it != stack_.rend() && !owner; ++it)
    if (it->kind == Kind::Graph)
      owner = &graphs_[it->index];

  if (name == QLatin1String("node")) {
    const QString id = attributes.value("id").toString();
    if (id.isEmpty())
      return fail(line(), "a <node> without an id");
    const auto known = nodeIndex_.constFind(id);
    if (known != nodeIndex_.constEnd())
      return fail(line(), QString("node id '%1' is used twice (first on line %2)")
                              .arg(id)
                              .arg(nodes_[known.value()].line));
    // The size before push_back is the index the new record gets. Ids share one table across
    // nested graphs, so they must be unique in the whole file.
    nodeIndex_.insert(id, static_cast<int>(nodes_.size()));
    nodes_.push_back({id, line(), {}});
    stack_.push_back({Kind::Node, static_cast<int>(nodes_.size()) - 1});
    if (owner)
      ++owner->nodes;
    return true;
  }
  if (name == QLatin1String("edge")) {
    const QString source = attributes.value("source").toString();
    const QString target = attributes.value("target").toString();
    if (source.isEmpty() || target.isEmpty())
      return fail(line(), QString("an <edge> without a %1").arg(source.isEmpty() ? "source" : "target"));
    edges_.push_back({source, target, line(), {}});
    stack_.push_back({Kind::Edge, static_cast<int>(edges_.size()) - 1});
    if (owner)
      ++owner->edges;
    return true;
  }
  // Unknown elements need a frame as well: the <data> of a <port> inside a node then finds Other
  // on top and is dropped instead of being stored on the node.
  stack_.push_back({Kind::Other, -1});
  return true;
}

// The counts of a graph are complete only at its end tag, so the comparison with the declared ones
// waits until here.
void Parser::endElement() {
  if (stack_.empty())
    return;
  const Frame frame = stack_.back();
  stack_.pop_back();
  if (frame.kind == Kind::Graph) {
    const GraphCount& graph = graphs_[frame.index];
    checkDeclaredCount(graph, graph.declaredNodes, graph.nodes, "parse.nodes", "nodes");
    checkDeclaredCount(graph, graph.declaredEdges, graph.edges, "parse.edges", "edges");
  }
}

void Parser::checkDeclaredCount(const GraphCount& graph, const QString& declared, qint64 actual,
                                const char* attribute, const char* what) {
  if (declared.isEmpty())
    return;
  bool ok = false;
  // Blanks around the number are accepted, so " 12 " is 12, while "12a" is no count. Neither case,
  // nor a wrong count, stops the read; they only leave a note.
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

// Reads the whole element up to its end tag. The role is settled before the defaults, because
// parseValue needs the type and ignored keys skip it. The key joins keys_ last, so the comparison
// below sees only earlier keys.
bool Parser::readKey() {
  const int keyLine = line();
  const QXmlStreamAttributes attributes = xml_.attributes();
  Key key;
  key.line = keyLine;
  key.id = attributes.value("id").toString();
  if (key.id.isEmpty())
    return fail(keyLine, "a <key> without an id");
  const auto known = keyIndex_.constFind(key.id);
  if (known != keyIndex_.constEnd())
    return fail(keyLine, QString("key id '%1' is declared twice (first on line %2)")
                             .arg(key.id)
                             .arg(keys_[known.value()].line));
  key.name = attributes.value("attr.name").toString();
  // An absent attr.type means string and an absent "for" means all, but an attr.type that is
  // present and empty is an error.
  const QString typeText =
      attributes.hasAttribute("attr.type") ? attributes.value("attr.type").toString() : "string";
  if (!parseType(typeText, &key.type))
    return fail(keyLine, QString("key '%1' has attr.type '%2'; expected boolean, int, long, "
                                 "float, double or string")
                             .arg(key.id, typeText));
  // Any other domain, such as "graph", leaves 0 and makes the key Ignored below.
  const QString domain = attributes.hasAttribute("for") ? attributes.value("for").toString() : "all";
  if (domain == "node")
    key.domain = ForNodes;
  else if (domain == "edge")
    key.domain = ForEdges;
  else if (domain == "all")
    key.domain = ForNodes | ForEdges;

  if (key.name.isEmpty() || key.domain == 0) {
    // Values of the whole graph and keys without a name (drawing data of
    // other programs) have no place in this graph.
    key.role = Role::Ignored;
  } else if (key.name == "x" || key.name == "y" || key.name == "size") {
    // Applies to keys for edges too, even though build uses x and y on nodes only.
    if (!isNumeric(key.type))
      return fail(keyLine, QString("key '%1' must be numeric, not %2").arg(key.name, typeName(key.type)));
    key.role = key.name == "x" ? Role::X : key.name == "y" ? Role::Y : Role::Size;
  } else if (key.name == omx::GlGraphInputData::TEXTURE_PROPERTY) {
    if (key.type != KeyType::String)
      return fail(keyLine, QString("key 'viewTexture' must be a string, not %1").arg(typeName(key.type)));
    key.role = Role::Texture;
  } else if (isDrawingProperty(key.name)) {
    note(keyLine, QString("key '%1' is ignored: the viewer draws from a property of that name")
                      .arg(key.name));
    key.role = Role::Ignored;
  } else {
    key.role = isNumeric(key.type) ? Role::Metric : Role::Text;
  }

  // Keys of the same name fill one property in build, so they must agree on number or text and may
  // not cover the same elements. "weight" as int for nodes and double for edges passes; "weight"
  // as string for the edges fails.
  if (key.role != Role::Ignored) {
    for (const Key& other : keys_) {
      if (other.role == Role::Ignored || other.name != key.name)
        continue;
      if (isNumeric(other.type) != isNumeric(key.type))
        return fail(keyLine, QString("key '%1' is declared as %2 on line %3 and as %4 here")
                                 .arg(key.name, typeName(other.type))
                                 .arg(other.line)
                                 .arg(typeName(key.type)));
      // With "node" declared first and "all" now, 1 & 3 = 1 and the message says nodes. When both
      // overlap, nodes are named.
      if (other.domain & key.domain)
        return fail(keyLine, QString("key '%1' is declared twice for %2 (first on line %3)")
                                 .arg(key.name, (other.domain & key.domain & ForNodes) ? "nodes" : "edges")
                                 .arg(other.line));
    }
  }

  // Runs to </key> and skips other children such as <desc>. Should there be several defaults, the
  // last one stays.
  while (xml_.readNextStartElement()) {
    if (xml_.name() != QLatin1String("default")) {
      xml_.skipCurrentElement();
      continue;
    }
    key.defaultLine = line();
    // The text is read even for an ignored key, since this is what moves the reader past the
    // element.
    const QString text = xml_.readElementText(QXmlStreamReader::IncludeChildElements);
    if (xml_.hasError())
      return true; // reported by parse() as an XML error
    if (key.role == Role::Ignored)
      continue;
    if (!parseValue(key, text, key.defaultLine, &key.defaultNumber))
      return false;
    key.defaultText = text;
    key.hasDefault = true;
  }
  keyIndex_.insert(key.id, static_cast<int>(keys_.size()));
  keys_.push_back(key);
  return true;
}

// Text keys pass without a check and leave *number alone. An empty value of a numeric key is an
// error, not 0.
bool Parser::parseValue(const Key& key, const QString& text, int valueLine, double* number) {
  if (!isNumeric(key.type))
    return true;
  const QString trimmed = text.trimmed();
  bool ok = false;
  if (key.type == KeyType::Int || key.type == KeyType::Long) {
    *number = static_cast<double>(trimmed.toLongLong(&ok));
    if (!ok)
      return fail(valueLine, QString("key '%1' (%2) holds '%3', which is not an integer")
                                 .arg(key.name, typeName(key.type), trimmed));
    return true;
  }
  *number = trimmed.toDouble(&ok);
  if (!ok)
    return fail(valueLine, QString("key '%1' (%2) holds '%3', which is not a number")
                               .arg(key.name, typeName(key.type), trimmed));
  if (!std::isfinite(*number))
    return fail(valueLine, QString("key '%1' (%2) holds '%3', which is not a finite number")
                               .arg(key.name, typeName(key.type), trimmed));
  return true;
}

// The key is looked up at once, so a <key> has to come before the first <data> that uses it.
// Nodes, in contrast, may follow the edges that name them.
bool Parser::readData() {
  const int dataLine = line();
  // Taken before the text is read, because that moves the reader off the start tag and its
  // attributes are gone.
  const QString keyId = xml_.attributes().value("key").toString();
  const QString text = xml_.readElementText(QXmlStreamReader::IncludeChildElements);
  if (xml_.hasError())
    return true; // reported by parse() as an XML error
  if (keyId.isEmpty())
    return fail(dataLine, "a <data> without a key");
  const auto found = keyIndex_.constFind(keyId);
  if (found == keyIndex_.constEnd())
    return fail(dataLine, QString("<data> refers to key '%1', which is not declared").arg(keyId));
  const Key& key = keys_[found.value()];
  // A <data> pushes no frame of its own, so the top of the stack is its parent. The root's frame
  // is there at least.
  const Frame& owner = stack_.back();
  // This comes after the lookup: <data> on a graph is dropped without parsing its value, but an
  // undeclared key fails even there.
  if ((owner.kind != Kind::Node && owner.kind != Kind::Edge) || key.role == Role::Ignored)
    return true;
  const bool onNode = owner.kind == Kind::Node;
  // A key that is not ignored has at least one domain bit, so if the one needed here is missing,
  // the other is set, and the message can name it.
  if (!(key.domain & (onNode ? ForNodes : ForEdges)))
    return fail(dataLine, QString("key '%1' is declared for %2, not for %3")
                              .arg(key.name, onNode ? "edges" : "nodes", onNode ? "nodes" : "edges"));
  Datum datum{found.value(), 0.0, QString(), dataLine};
  if (!parseValue(key, text, dataLine, &datum.number))
    return false;
  // Stored untrimmed, as text properties keep the blanks of the file.
  if (!isNumeric(key.type))
    datum.text = text;
  if (onNode)
    nodes_[owner.index].data.push_back(std::move(datum));
  else
    edges_[owner.index].data.push_back(std::move(datum));
  return true;
}

// Empty when the texture can be drawn, with its path in *resolved; else the
// problem. Each texture is read once, and the first line that uses it is the
// one named.
QString Parser::checkTexture(const QString& text, int useLine, QString* resolved) {
  const QString name = text.trimmed();
  // A blank name is valid and means no texture, which lets one element override a default texture.
  if (name.isEmpty()) {
    resolved->clear();
    return QString();
  }
  // Also keeps the note about odd proportions to one per texture, however many nodes use it.
  const auto known = textures_.find(name);
  if (known != textures_.end()) {
    *resolved = known->second.first;
    return known->second.second;
  }
  // Relative names start from the folder of the GraphML file, not the working directory:
  // "../img/a.png" in /data/g.graphml becomes /img/a.png. Absolute names are only tidied, and ":/"
  // names stay as they are.
  const QString path =
      name.startsWith(":/") ? name : QDir::cleanPath(QFileInfo(path_).absoluteDir().absoluteFilePath(name));
  QString problem;
  const QFileInfo info(path);
  if (!info.exists()) {
    problem = path == name ? QString("texture '%1' does not exist").arg(name)
                           : QString("texture '%1' does not exist (looked for %2)").arg(name, path);
  } else if (info.isDir()) {
    problem = QString("texture '%1' is a folder, not an image").arg(name);
  } else {
    QImageReader reader(path);
    const QImage image = reader.read();
    // The null test comes first because it also rules out a division by zero. 256x64 passes as 256
    // % 64 is 0; 100x64 leaves 36 and 64, so it gets the note.
    if (image.isNull())
      problem = QString("texture '%1' is not a readable image (%2)").arg(name, reader.errorString());
    else if (image.width() % image.height() != 0 && image.height() % image.width() != 0)
      note(useLine, QString("texture '%1' is %2x%3 pixels, neither side a multiple of the other: "
                            "it shows as a single frame")
                        .arg(name)
                        .arg(image.width())
                        .arg(image.height()));
  }
  textures_.emplace(name, std::make_pair(path, problem));
  *resolved = path;
  return problem;
}

// Every null return follows a fail(), and the unique_ptr then frees the half-built graph.
std::unique_ptr<Graph> Parser::build() {
  std::unique_ptr<Graph> g(newGraph());
  const int nodeCount = static_cast<int>(nodes_.size());
  std::vector<node> nodes;
  nodes.reserve(nodes_.size());
  // nodes[i] belongs to nodes_[i], so the indices in nodeIndex_ fit both vectors.
  for (int i = 0; i < nodeCount; ++i)
    nodes.push_back(g->addNode());

  std::vector<edge> edges;
  edges.reserve(edges_.size());
  for (const EdgeRecord& record : edges_) {
    const auto source = nodeIndex_.constFind(record.source);
    const auto target = nodeIndex_.constFind(record.target);
    if (source == nodeIndex_.constEnd() || target == nodeIndex_.constEnd()) {
      // When both ends are unknown, the source is the one named.
      fail(record.line, QString("edge '%1' -> '%2' refers to node '%3', which the file does not declare")
                            .arg(record.source, record.target,
                                 source == nodeIndex_.constEnd() ? record.source : record.target));
      return nullptr;
    }
    edges.push_back(g->addEdge(nodes[source.value()], nodes[target.value()]));
  }

  // One property per name; a name may have a key for nodes and one for edges.
  std::vector<DoubleProperty*> metrics(keys_.size(), nullptr);
  // Both vectors run parallel to keys_: a Metric key has its slot in metrics, a Text key in texts,
  // and the remaining slots stay null.
  std::vector<StringProperty*> texts(keys_.size(), nullptr);
  bool havePositions = false;
  bool haveTextures = false;
  // These pointers into keys_ hold because build does not change that vector.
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
      metrics[i] = g->getLocalProperty<DoubleProperty>(name);
      // Set separately for nodes and edges, since a second key of the same name may supply the
      // other half of the property.
      if (key.hasDefault && (key.domain & ForNodes))
        metrics[i]->setAllNodeValue(key.defaultNumber);
      if (key.hasDefault && (key.domain & ForEdges))
        metrics[i]->setAllEdgeValue(key.defaultNumber);
      break;
    case Role::Text:
      texts[i] = g->getLocalProperty<StringProperty>(name);
      if (key.hasDefault && (key.domain & ForNodes))
        texts[i]->setAllNodeValue(key.defaultText.toStdString());
      if (key.hasDefault && (key.domain & ForEdges))
        texts[i]->setAllEdgeValue(key.defaultText.toStdString());
      break;
    case Role::X:
    case Role::Y:
      // An x or y key for edges alone gives no positions.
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
      if (key.domain & ForNodes)
        nodeSizeKey = &key;
      if (key.domain & ForEdges)
        edgeSizeKey = &key;
      break;
    case Role::Texture:
      haveTextures = true;
      break;
    case Role::Ignored:
      break;
    }
  }

  std::vector<QPointF> positions;
  if (havePositions) {
    positions.assign(nodes_.size(), defaultPosition);
    int unplaced = 0;
    int firstUnplaced = 0;
    for (int i = 0; i < nodeCount; ++i) {
      // A default counts as given. With a default x of 3 and no y at all, a node ends at (3, 0)
      // and is counted as unplaced for want of y.
      bool gotX = defaultX;
      bool gotY = defaultY;
      for (const Datum& datum : nodes_[i].data) {
        const Role role = keys_[datum.key].role;
        if (role == Role::X) {
          positions[i].setX(datum.number);
          gotX = true;
        } else if (role == Role::Y) {
          positions[i].setY(datum.number);
          gotY = true;
        }
      }
      if (!gotX || !gotY) {
        // One note covers all such nodes and points to the first, instead of one note per node.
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

  // Depends on the key being declared for nodes, not on any node having a value. A size key for
  // edges alone leaves it false.
  sizesRead_ = nodeSizeKey != nullptr;
  const auto sizeOf = [](double s) {
    const float f = static_cast<float>(s);
    return Size{f, f, f};
  };
  auto* size = g->getLocalProperty<SizeProperty>(omx::GlGraphInputData::SIZE_PROPERTY);
  // The defaults must be set before apply runs, or they would overwrite the values of single
  // elements.
  if (nodeSizeKey && nodeSizeKey->hasDefault)
    size->setAllNodeValue(sizeOf(nodeSizeKey->defaultNumber));
  if (edgeSizeKey && edgeSizeKey->hasDefault)
    size->setAllEdgeValue(sizeOf(edgeSizeKey->defaultNumber));

  StringProperty* texture = nullptr;
  if (haveTextures) {
    texture = g->getLocalProperty<StringProperty>(omx::GlGraphInputData::TEXTURE_PROPERTY);
    // A default texture is checked even if every element names its own, so a broken one fails the
    // read regardless.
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

  // The values of one element, on a node (n valid) or an edge.
  const auto apply = [&](const std::vector<Datum>& data, node n, edge e) -> bool {
    // Edges come with a default-built node, and n.isValid() picks the side. The property pointers
    // used here are set, since the loop over the keys has created one for each of these roles.
    for (const Datum& datum : data) {
      const Key& key = keys_[datum.key];
      switch (key.role) {
      case Role::Metric:
        if (n.isValid())
          metrics[datum.key]->setNodeValue(n, datum.number);
        else
          metrics[datum.key]->setEdgeValue(e, datum.number);
        break;
      case Role::Text:
        if (n.isValid())
          texts[datum.key]->setNodeValue(n, datum.text.toStdString());
        else
          texts[datum.key]->setEdgeValue(e, datum.text.toStdString());
        break;
      case Role::Size:
        if (n.isValid())
          size->setNodeValue(n, sizeOf(datum.number));
        else
          size->setEdgeValue(e, sizeOf(datum.number));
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
      // Node positions were taken above and x or y on edges has no use. Data of ignored keys were
      // already dropped by readData.
      case Role::X:
      case Role::Y:
      case Role::Ignored:
        break;
      }
    }
    return true;
  };
  for (int i = 0; i < nodeCount; ++i)
    if (!apply(nodes_[i].data, nodes[i], edge()))
      return nullptr;
  // edges[i] belongs to edges_[i]: build added them in that order and gave up at the first one it
  // could not add.
  for (std::size_t i = 0; i < edges.size(); ++i)
    if (!apply(edges_[i].data, node(), edges[i]))
      return nullptr;
  return g;
}

} // namespace

GraphMLReader::GraphMLReader(const QString& path) : path_(path) {}

std::unique_ptr<Graph> GraphMLReader::read() {
  // Clears what an earlier call left, so the same reader can read again.
  positionsRead_ = false;
  sizesRead_ = false;
  error_.clear();
  notes_.clear();
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) {
    error_ = QString("%1: cannot open the file (%2)").arg(path_, file.errorString());
    return nullptr;
  }
  if (file.size() == 0) {
    error_ = QString("%1:1: the file is empty").arg(path_);
    return nullptr;
  }
  Parser parser(path_, &notes_);
  std::unique_ptr<Graph> graph;
  if (parser.parse(&file))
    graph = parser.build();
  // The graph is tested too because build sets its flags before it checks textures, and may still
  // return null after that.
  positionsRead_ = graph && parser.positionsRead();
  sizesRead_ = graph && parser.sizesRead();
  // Notes gathered before the failure are dropped, so notes() is filled only alongside a graph.
  if (!graph) {
    error_ = parser.error();
    notes_.clear();
  }
  return graph;
}

} // namespace omx::viewer
