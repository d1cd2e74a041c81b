// The streaming pass over a GraphML document: elements, <key> and <data>
// into the parser's records, within the reader's limits.
#include "GraphMLParser.h"

#include <cfloat>
#include <cmath>

#include "GraphMLNames.h"
#include "GraphMLSource.h"

namespace omx::viewer::graphml {
namespace {

// Four significant digits are enough for the limit messages: 1572864 bytes come out as "1.5 MiB",
// 4194304 as "4 MiB".
QString mebibytes(qint64 bytes) {
  return QString("%1 MiB").arg(static_cast<double>(bytes) / (1024.0 * 1024.0), 0, 'g', 4);
}

} // namespace

// Pulls tokens and feeds the XML reader one chunk at a time. A premature end of the document means
// "more bytes needed" while the source still has some, and is a real error only once the source is
// at its end. The handlers return false after a failure, and the pass then stops at once with the
// message in error_.
bool Parser::parse(GraphMLSource* source) {
  bool anyBytes = false;
  qint64 lastToken = 0;
  while (true) {
    const QXmlStreamReader::TokenType token = xml_.readNext();
    if (token == QXmlStreamReader::Invalid) {
      if (xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError || source->atEnd())
        break;
      // lastToken is where the source stood when the last complete token came out, so the
      // difference is how much was read without finishing another one. Checking it before the next
      // chunk is added keeps an endless attribute or tag from filling memory.
      if (source->position() - lastToken > limits_.tokenBytes)
        return fail(line(), QString("a single token (an attribute value, a text or a tag) is longer "
                                    "than %1, the reader's limit")
                                .arg(mebibytes(limits_.tokenBytes)));
      const QByteArray chunk = source->next();
      if (!source->error().isEmpty()) {
        const int at = source->errorLine() > 0 ? source->errorLine() : std::max(line(), 1);
        return fail(at, source->error());
      }
      // An empty chunk is not an error: the loop asks again until the source reports its end.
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
  // This has to come before the XML error check: an empty file also ends prematurely and would be
  // reported there as a document without any element.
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

// Words the XML reader's error by how far the pass got. Before the root element the input is taken
// for something other than GraphML; after it, a premature end suggests a truncated file and any
// other error malformed XML.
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

// The new frame inherits owner, graph and inData from the one on top, so the stack must not be
// empty. A node or an edge becomes the owner of what it contains. A graph clears the owner:
// elements of a graph nested in node 3 do not belong to node 3. Once inData is set, it holds for
// the whole subtree.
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

// Decides by context first and by name last: root, depth, inside a <data>, the parent's kind, then
// the element's own name. Each accepted element must leave exactly one new frame on the stack,
// because endElement() pops one for each end tag.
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
  // The stack holds one frame per open element. With a limit of 3, graphml, graph and node may be
  // open together, and a child of that node fails.
  if (static_cast<int>(stack_.size()) >= limits_.depth)
    return fail(line(), QString("elements nest deeper than %1 levels, the reader's limit; a GraphML "
                                "file needs a few")
                            .arg(limits_.depth));
  const Frame parent = stack_.back();
  // Tested before any name, so a <node> or <key> written inside a <data> declares nothing here and
  // goes to foreignElement() instead.
  if (parent.inData)
    return foreignElement(parent);
  switch (parent.kind) {
  // Skip passes on to the children, which leaves out the whole subtree; characters() also stops at
  // such a frame, so its text is dropped.
  case Kind::Skip:
    pushChild(Kind::Skip);
    return true;
  case Kind::Key:
    if (name == QLatin1String("default")) {
      // hasDefault is set even for an empty <default/>, whose text is then empty. Clearing the
      // buffer makes a second <default> replace the first rather than extend it.
      pendingKey_.defaultLine = line();
      pendingKey_.hasDefault = true;
      defaultText_.clear();
      pushChild(Kind::Default);
    } else {
      pushChild(Kind::Skip);
    }
    return true;
  case Kind::Default:
    // Other is the kind that characters() looks through, so <default>a<b>c</b></default> yields
    // "ac".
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
    // Any other edgedefault text counts as not given, and the inherited direction stays.
    count.directionGiven = edgeDefault == QLatin1String("undirected") || edgeDefault == QLatin1String("directed");
    graphs_.push_back(count);
    pushChild(Kind::Graph, static_cast<int>(graphs_.size()) - 1);
    return true;
  }
  // Only the innermost graph is counted, so nodes of a nested graph do not add to the outer one's
  // total. The pointer stays valid because the node and edge branches below do not grow graphs_.
  // It is null outside any graph, where elements are recorded but not counted.
  GraphCount* owner = parent.graph >= 0 ? &graphs_[parent.graph] : nullptr;

  if (name == QLatin1String("node")) {
    const QString id = attributes.value("id").toString();
    if (id.isEmpty())
      return fail(line(), "a <node> without an id");
    // The index spans the whole file, so ids must be unique across nested graphs too, not just
    // within one.
    const auto known = nodeIndex_.constFind(id);
    if (known != nodeIndex_.constEnd())
      return fail(line(), QString("node id '%1' is used twice (first on line %2)")
                              .arg(id)
                              .arg(nodes_[known.value()].line));
    // The size before the push is the index of the new record, so these two lines must keep their
    // order.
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
    // The edge's own attribute wins over its graph's direction, and an edge outside any graph is
    // directed. A value other than "true" or "false" changes nothing.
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
  // Inside a node or an edge an unknown element may still carry drawing data, so foreignElement()
  // decides. Elsewhere it becomes a plain frame whose children are read as usual.
  if (parent.ownerKind != Kind::Other)
    return foreignElement(parent);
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
    // The search ends at the <data> even when its key is unused: the text is then dropped instead
    // of reaching something further out.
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
  // One value can arrive as several text tokens, for instance around child elements. parse()
  // bounds a single token; this check bounds their sum, counted in QString characters.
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
  // Popped before the switch, so that finishData() finds the element around the <data> on top of
  // the stack, not the <data> itself.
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
    // The first label with visible text counts. An empty or blank one leaves the flag unset, so a
    // later label of the same <data> can still supply the text.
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


// Called at the graph's end tag, when its counts are complete. A mismatch such as parse.nodes="5"
// on a graph of 4 nodes, or a text like "-1" that is no count, gives a note and does not fail the
// file.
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
  if (owner.kind == Kind::Graph) {
    // Index 0 is the first graph opened in the file; values of any later graph are left out, with
    // one note for all of them.
    if (owner.index != 0) {
      if (!notedInnerGraphData_)
        note(data_.line, "values of a graph inside a node are left out: only the outermost graph's are kept");
      notedInnerGraphData_ = true;
    } else if (key.name.isEmpty()) {
      note(data_.line, QString("key '%1' has no attr.name, so the graph's value under it is left out: give it one")
                           .arg(key.id));
    } else {
      data_.key = found.value();
      data_.ofGraph = true;
    }
    return true;
  }
  if (owner.kind != Kind::Node && owner.kind != Kind::Edge)
    return true; // data of the document or a port
  if (key.role == Role::Ignored)
    return true;
  const unsigned domain = owner.kind == Kind::Node ? ForNodes : ForEdges;
  if (key.domain == ForOther) {
    // A key of the graph's own values (or of a domain GraphML does not
    // give nodes and edges: ports, hyperedges, a misspelt one) has no
    // property's role: its values on elements are not read.
    if (!key.notedOnElements)
      note(data_.line, QString("key '%1' is declared for '%2', not for nodes or edges, but used on %3; its values "
                               "there are left out")
                           .arg(key.id, key.forText.left(40), domain == ForNodes ? "nodes" : "edges"));
    key.notedOnElements = true;
    return true;
  }
  // Domains are bits: a key for nodes (1) met on an edge (2) shares none, so 2 is added to
  // usedElsewhere and noted. Its next value on an edge finds the bit set and passes without
  // another note.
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
  // Bends collected from drawing elements are handed over before the key test, since the <data>
  // that held them may have no key in use.
  if (!data_.bends.isEmpty()) {
    const QString bends = data_.bends.trimmed();
    data_.bends.clear();
    addDrawing(owner, Role::Bends, 0.0, bends);
  }
  if (data_.key < 0)
    return true;
  const Key& key = keys_[data_.key];
  if (data_.ofGraph) {
    double number = 0.0;
    // The number is discarded: the call only checks that the text fits the key's type, and the
    // text itself is what is kept for the graph.
    if (!parseValue(key, data_.text, data_.line, &number))
      return false;
    graphData_.emplace_back(data_.key, std::move(data_.text));
    data_.key = -1;
    return true;
  }
  Datum datum{data_.key, data_.line, 0.0, QString()};
  if (!checkValue(key, data_.text, data_.line, &datum.number))
    return false;
  // On a node the bends role carries a position, so exactly one point is accepted: "1,2,0" passes,
  // "1,2,0 3,4,0" fails.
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

// Returns the one undeclared key for this role and domain, making it on first use: with 5 keys
// present the new one gets index 5, and later calls return 5 again. Adding it can move keys_, so a
// Key reference taken before this call must not be used after it.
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

// Gives the node's index, or stores the id and returns minus the new size, which is -1 - k for
// slot k: the first unknown end gets -1, the second -2. A repeated unknown id takes a new slot
// each time.
int Parser::endOf(const QString& id) {
  const auto known = nodeIndex_.constFind(id);
  if (known != nodeIndex_.constEnd())
    return known.value();
  laterEnds_.push_back(id);
  return -static_cast<int>(laterEnds_.size());
}

// Reverses endOf(): -3 reads slot 2. Meaningful once all nodes are read. A result of -1 means no
// such node, and must not be passed on as an encoded end, where -1 stands for slot 0.
int Parser::nodeOfEnd(int end) const {
  return end >= 0 ? end : nodeIndex_.value(laterEnds_[static_cast<std::size_t>(-1 - end)], -1);
}

// Takes the encoded end, not the result of nodeOfEnd(), so the id is available even when no node
// has it. The reference lasts only until nodes_ or laterEnds_ grows.
const QString& Parser::endId(int end) const {
  return end >= 0 ? nodes_[static_cast<std::size_t>(end)].id : laterEnds_[static_cast<std::size_t>(-1 - end)];
}

} // namespace omx::viewer::graphml
