// The streaming pass over a GEXF document: its elements into the parser's
// records, within the reader's limits.
#include "GexfParser.h"

#include <cmath>
#include <cstring>

#include <QRegularExpression>

#include "GexfNames.h"
#include "GraphMLSource.h"

namespace omx::viewer::gexf {
namespace {

QString mebibytes(qint64 bytes) {
  return QString("%1 MiB").arg(static_cast<double>(bytes) / (1024.0 * 1024.0), 0, 'g', 4);
}

// GEXF's attribute types: how each is held, and the GraphML type it is
// saved as. Byte and short are small integers; the big and list types and
// the others are kept as text, whole.
bool formOf(const QString& type, Parser::Form* form, QString* graphmlType) {
  // Lower-casing makes "anyURI" and "anyuri" one type; the caller keeps the file's spelling in
  // attribute.type. An unknown type returns false and leaves both outputs unwritten.
  const QString t = type.toLower();
  if (t == "integer" || t == "byte" || t == "short") {
    *form = Parser::Form::Integer;
    *graphmlType = "int";
  } else if (t == "long") {
    *form = Parser::Form::Integer;
    *graphmlType = "long";
  } else if (t == "float" || t == "double") {
    *form = Parser::Form::Number;
    *graphmlType = t;
  } else if (t == "boolean") {
    *form = Parser::Form::Boolean;
    *graphmlType = "boolean";
  } else if (t == "string" || t == "liststring" || t == "anyuri" || t == "date" || t == "char" ||
             t == "bigdecimal" || t == "biginteger" || t.startsWith("list")) {
    *form = Parser::Form::Text;
    *graphmlType = "string";
  } else {
    return false;
  }
  return true;
}

// Either sign is enough: a file may bind the viz namespace to another prefix, or use the prefix
// viz for a URI that does not end in "/viz".
bool isVizElement(const QXmlStreamReader& xml) {
  return xml.prefix() == QLatin1String("viz") || xml.namespaceUri().endsWith(QLatin1String("/viz"));
}

} // namespace

// Pulls tokens until the document ends, giving the XML reader another chunk only when it runs dry,
// so the text need not be loaded whole. Start and end tags go to startElement() and endElement(),
// which keep stack_ in step with the open elements. The first false from either ends the pass.
bool Parser::parse(GraphMLSource* source) {
  bool anyBytes = false;
  qint64 lastToken = 0;
  while (true) {
    const QXmlStreamReader::TokenType token = xml_.readNext();
    if (token == QXmlStreamReader::Invalid) {
      // QXmlStreamReader reports running out of data as a premature end, an error it recovers from
      // once addData() brings more. Any other error is final, and so is this one when the source
      // has nothing left.
      if (xml_.error() != QXmlStreamReader::PrematureEndOfDocumentError || source->atEnd())
        break;
      // lastToken is where the source stood when the last token came out, so the difference is
      // what has been read since without completing one. Checking before the next chunk keeps an
      // endless attribute value from filling memory.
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
    case QXmlStreamReader::Characters:
      // One text can come as several Characters tokens, around a CDATA section for example, so the
      // pieces are appended. Text outside a default or a meta value is dropped.
      if (!stack_.empty() && stack_.back().kind == Kind::Default)
        defaultText_ += xml_.text();
      else if (!stack_.empty() && stack_.back().kind == Kind::MetaValue)
        metaText_ += xml_.text();
      break;
    case QXmlStreamReader::DTD:
      // Entities are how a small file grows without bound or reaches for
      // files elsewhere; GEXF uses none.
      if (!xml_.entityDeclarations().isEmpty() || xml_.text().contains(QLatin1String("<!ENTITY")))
        return fail(line(), "the document type declaration declares entities, which this reader "
                            "never expands (nor reads any outside file): remove the <!DOCTYPE ...> "
                            "part, GEXF needs none");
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
    // Tested outside the switch, because a break in there would leave only the switch and not the
    // loop.
    if (token == QXmlStreamReader::EndDocument)
      break;
  }
  // Comes before the XML error, since an empty file also ends prematurely and would be reported as
  // holding no element.
  if (!anyBytes)
    return fail(1, "the file is empty");
  if (xml_.hasError()) {
    error_ = failedXml();
    return false;
  }
  if (!sawRoot_)
    return fail(line(), "the file holds no element");
  if (!sawGraph_)
    return fail(line(), "the document holds no <graph>");
  return true;
}

// Words the error by two facts: whether the input ended too soon and whether a root was seen.
// Broken input before any root is taken for no XML at all, after it for malformed XML.
QString Parser::failedXml() const {
  const QString reason = xml_.errorString();
  if (xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
    if (!sawRoot_)
      return at(line(), "the file holds no element");
    return at(line(), "the file ends before the GEXF document does (is it truncated?)");
  }
  if (!sawRoot_)
    return at(line(), QString("not an XML file (%1)").arg(reason));
  return at(line(), QString("malformed XML: %1").arg(reason));
}

// Names the element a message is about, using the owner index that push() hands down, so it works
// from any frame within that element. The element must already be in nodes_ or edges_. An edge
// without an id is named by its ends.
QString Parser::what(const Frame& frame) const {
  if (frame.owner < 0)
    return "the graph";
  const Element& e = frame.edge ? edges_[frame.owner] : nodes_[frame.owner];
  if (frame.edge)
    return e.id.isEmpty() ? QString("the edge '%1' -> '%2'").arg(e.source, e.target)
                          : QString("edge '%1'").arg(e.id);
  return QString("node '%1'").arg(e.id);
}

bool Parser::startElement() {
  const QStringRef name = xml_.name();
  const QXmlStreamAttributes a = xml_.attributes();
  // The root is handled apart because the stack is still empty, and back() below needs a frame.
  if (!sawRoot_)
    return startRoot(a);
  if (static_cast<int>(stack_.size()) >= limits_.depth)
    return fail(line(), QString("elements nest deeper than %1 levels, the reader's limit")
                            .arg(limits_.depth));
  // A copy, as the handlers push onto stack_ while still using parent, and a reference could
  // dangle when it grows.
  const Frame parent = stack_.back();
  return startChild(parent, name, a);
}

// The document's element: <gexf>, with the version it names (or its
// namespace does; 1.2 when neither).
bool Parser::startRoot(const QXmlStreamAttributes& a) {
  if (xml_.name() != QLatin1String("gexf"))
    return fail(line(), QString("not a GEXF file: the document is <%1>, not <gexf>")
                            .arg(xml_.qualifiedName().toString()));
  sawRoot_ = true;
  version_ = a.value(QLatin1String("version")).toString();
  const QString ns = xml_.namespaceUri().toString();
  if (version_.isEmpty())
    version_ = ns.contains("1.3") ? "1.3" : ns.contains("1.1") ? "1.1" : "1.2";
  stack_.push_back({Kind::Root, false, -1});
  return true;
}

// Opens a frame that belongs to the same node or edge as parent, which is how a value further
// inside finds its element. Each start tag must push exactly one frame, since endElement() pops
// one per end tag. Returns true so that callers can return it directly.
bool Parser::push(Kind kind, const Frame& parent) {
  stack_.push_back({kind, parent.edge, parent.owner});
  return true;
}

// An element inside parent, by what parent is; what has no meaning there is skipped.
bool Parser::startChild(const Frame& parent, const QStringRef& name, const QXmlStreamAttributes& a) {
  // Skipping still pushes a frame, and whatever lies inside a Skip frame reaches the default case
  // and is skipped too, so an unknown subtree passes whole.
  switch (parent.kind) {
  case Kind::Root:
    if (name == QLatin1String("graph")) {
      if (sawGraph_)
        return fail(line(), "a second <graph>: a GEXF file holds one");
      sawGraph_ = true;
      push(Kind::Graph, parent);
      return startGraph(a);
    }
    if (name == QLatin1String("meta")) {
      if (a.hasAttribute(QLatin1String(GexfNames::LAST_MODIFIED)))
        graphValues_.emplace_back(GexfNames::LAST_MODIFIED, a.value(QLatin1String(GexfNames::LAST_MODIFIED)).toString());
      return push(Kind::Meta, parent);
    }
    return push(Kind::Skip, parent); // what later versions add
  case Kind::Meta:
    for (const char* value : GexfNames::META_VALUES)
      if (name == QLatin1String(value)) {
        metaName_ = value;
        metaText_.clear();
        return push(Kind::MetaValue, parent);
      }
    note(line(), QString("<meta> holds <%1>, which is left out: GEXF's meta is creator, description and keywords")
                     .arg(name.toString()));
    return push(Kind::Skip, parent);
  case Kind::Graph:
    if (name == QLatin1String("attributes")) {
      push(Kind::Attributes, parent);
      return startAttributes(a);
    }
    if (name == QLatin1String("nodes"))
      return push(Kind::Nodes, parent);
    if (name == QLatin1String("edges"))
      return push(Kind::Edges, parent);
    return push(Kind::Skip, parent);
  case Kind::Attributes:
    if (name == QLatin1String("attribute")) {
      push(Kind::Attribute, parent);
      return startAttribute(a);
    }
    return push(Kind::Skip, parent);
  case Kind::Attribute:
    if (name == QLatin1String("default")) {
      defaultText_.clear();
      return push(Kind::Default, parent);
    }
    return push(Kind::Skip, parent); // <options>
  case Kind::Nodes:
    if (name == QLatin1String("node"))
      return startNode(a, parent);
    return push(Kind::Skip, parent);
  case Kind::Edges:
    if (name == QLatin1String("edge"))
      return startEdge(a);
    return push(Kind::Skip, parent);
  case Kind::Node:
  case Kind::Edge: return startInElement(parent, name, a);
  case Kind::AttValues:
    if (name == QLatin1String("attvalue")) {
      push(Kind::Other, parent);
      return startAttValue(a, parent);
    }
    return push(Kind::Skip, parent);
  case Kind::Spells:
    if (name == QLatin1String("spell") || name == QLatin1String("slice")) {
      push(Kind::Other, parent);
      return startSpell(a, parent, name == QLatin1String("slice"));
    }
    return push(Kind::Skip, parent);
  case Kind::Parents:
    if (name == QLatin1String("parent")) {
      const QString of = a.value(QLatin1String("for")).toString();
      if (of.isEmpty())
        return fail(line(), QString("a <parent> of %1 without 'for'").arg(what(parent)));
      element(parent).parents << of;
    }
    return push(Kind::Other, parent);
  default: return push(Kind::Skip, parent);
  }
}

// An element inside a node or an edge: its viz data, values, spells,
// parents, or the nodes and edges of a hierarchy.
bool Parser::startInElement(const Frame& parent, const QStringRef& name, const QXmlStreamAttributes& a) {
  if (isVizElement(xml_)) {
    push(Kind::Viz, parent);
    return vizElement(a, parent);
  }
  if (name == QLatin1String("attvalues"))
    return push(Kind::AttValues, parent);
  if (name == QLatin1String("spells") || name == QLatin1String("slices"))
    return push(Kind::Spells, parent);
  if (parent.kind == Kind::Node && name == QLatin1String("parents"))
    return push(Kind::Parents, parent);
  if (parent.kind == Kind::Node && name == QLatin1String("nodes"))
    return push(Kind::Nodes, parent); // a hierarchy: the nodes inside this one
  // Pushed by hand and not with push(): owner -1 detaches these edges from the node, so they are
  // collected like the graph's own. nestedEdgeLine_ keeps the line of the first such block, 0
  // meaning none yet.
  if (parent.kind == Kind::Node && name == QLatin1String("edges")) {
    if (nestedEdgeLine_ == 0)
      nestedEdgeLine_ = line();
    stack_.push_back({Kind::Edges, false, -1});
    return true;
  }
  return push(Kind::Skip, parent);
}

// Closes the innermost open element. Its text is judged here because only the end tag shows that
// it is complete: a default is checked against its attribute's type, a meta value is trimmed and
// stored.
bool Parser::endElement() {
  if (stack_.empty())
    return true;
  const Kind kind = stack_.back().kind;
  if (kind == Kind::Default && !finishDefault())
    return false;
  if (kind == Kind::MetaValue)
    graphValues_.emplace_back(metaName_, metaText_.trimmed());
  stack_.pop_back();
  return true;
}

// Without defaultedgetype neither flag is set, the same as for undirected. Mutual sets both, so
// code that asks only directed_ sees a directed graph.
bool Parser::startGraph(const QXmlStreamAttributes& a) {
  for (const char* name : GexfNames::GRAPH_ATTRIBUTES)
    if (a.hasAttribute(QLatin1String(name)))
      graphValues_.emplace_back(name, a.value(QLatin1String(name)).toString());
  const QString type = a.value(QLatin1String("defaultedgetype")).toString();
  if (type == "directed")
    directed_ = true;
  else if (type == "mutual")
    directed_ = mutualDefault_ = true;
  else if (!type.isEmpty() && type != "undirected")
    return fail(line(), QString("defaultedgetype is '%1'; it is directed, undirected or mutual").arg(type));
  // timetype counts only when timeformat is absent. With neither, timeformat_ stays empty and
  // checkBound() takes times for doubles.
  timeformat_ = a.hasAttribute(QLatin1String("timeformat")) ? a.value(QLatin1String("timeformat")).toString()
                                             : a.value(QLatin1String("timetype")).toString();
  if (!timeformat_.isEmpty() && timeformat_ != "double" && timeformat_ != "integer" && timeformat_ != "date" &&
      timeformat_ != "dateTime" && timeformat_ != "float" && timeformat_ != "long")
    return fail(line(), QString("the timeformat is '%1'; it is double, integer, date or dateTime").arg(timeformat_));
  return true;
}

// Sets the class and mode that each attribute of this block takes over. The class has no default;
// a missing mode counts as static.
bool Parser::startAttributes(const QXmlStreamAttributes& a) {
  const QString of = a.value(QLatin1String("class")).toString();
  if (of != "node" && of != "edge")
    return fail(line(), QString("<attributes class=\"%1\">: the class is node or edge").arg(of));
  attributesForNodes_ = of == "node";
  const QString mode = a.value(QLatin1String("mode")).toString();
  if (!mode.isEmpty() && mode != "static" && mode != "dynamic")
    return fail(line(), QString("<attributes mode=\"%1\">: the mode is static or dynamic").arg(mode));
  attributesDynamic_ = mode == "dynamic";
  return true;
}

// Declares one attribute of the current block. A missing title falls back to the id and a missing
// type to string. The lookup tables map ids to positions in attributes_, which stay valid as it
// grows.
bool Parser::startAttribute(const QXmlStreamAttributes& a) {
  Attribute attribute;
  attribute.id = a.value(QLatin1String("id")).toString();
  attribute.title = a.hasAttribute(QLatin1String("title")) ? a.value(QLatin1String("title")).toString() : attribute.id;
  attribute.type = a.hasAttribute(QLatin1String("type")) ? a.value(QLatin1String("type")).toString() : QString("string");
  attribute.forNodes = attributesForNodes_;
  attribute.dynamic = attributesDynamic_;
  attribute.line = line();
  if (attribute.id.isEmpty())
    return fail(line(), "an <attribute> without an id");
  if (!formOf(attribute.type, &attribute.form, &attribute.graphmlType))
    return fail(line(), QString("attribute '%1' has the type '%2', which GEXF does not have (integer, long, "
                                "float, double, boolean, string, liststring, anyURI, date, ...)")
                            .arg(attribute.title, attribute.type));
  const QString& title = attribute.title;
  // These names would clash with the viewer's own properties: a column titled "score@spells" would
  // meet the one holding the values over time of "score".
  if (title.isEmpty() || title.startsWith("view") || title.startsWith("gexf:") ||
      title.endsWith(GexfNames::TIMED_SUFFIX))
    return fail(line(), QString("attribute '%1' has the title '%2', a name the viewer keeps for its own data")
                            .arg(attribute.id, title));
  // Ids are unique per class, so a node attribute and an edge attribute may both be "0".
  QHash<QString, int>& byId = attribute.forNodes ? nodeAttributes_ : edgeAttributes_;
  if (byId.contains(attribute.id))
    return fail(line(), QString("the %1 attribute id '%2' is declared twice (first on line %3)")
                            .arg(attribute.forNodes ? "node" : "edge", attribute.id)
                            .arg(attributes_[byId.value(attribute.id)].line));
  // Remembered for finishDefault(), as the default comes later as a child and names no attribute
  // itself.
  pendingAttribute_ = static_cast<int>(attributes_.size());
  byId.insert(attribute.id, pendingAttribute_);
  attributes_.push_back(attribute);
  return true;
}

// Stores the text of a default once it fits the attribute's type. An empty one is refused for
// numbers and booleans but valid for text, where hasDefault tells it from none. When an attribute
// holds several, the last one wins.
bool Parser::finishDefault() {
  if (pendingAttribute_ < 0)
    return true;
  Attribute& attribute = attributes_[pendingAttribute_];
  double number = 0.0;
  if (!checkValue(attribute, defaultText_, QString("the default of attribute '%1'").arg(attribute.title), &number))
    return false;
  attribute.hasDefault = true;
  attribute.defaultText = defaultText_;
  attribute.defaultNumber = number;
  return true;
}

// Checks text against the attribute's form and writes its number for integers and numbers. For
// booleans and text *number stays as the caller set it, 0 at both call sites. owner is only the
// words a message starts with.
bool Parser::checkValue(const Attribute& attribute, const QString& text, const QString& owner, double* number) {
  bool ok = true;
  switch (attribute.form) {
  case Form::Integer: {
    // Overflow clears ok just as "1.5" does: 9223372036854775808 is one too many. Above 2^53 the
    // double can round, 9007199254740993 becoming 9007199254740992, so the exact value is in the
    // text the callers keep beside it.
    const QStringRef trimmed = QStringRef(&text).trimmed();
    // Whole numbers of 64 bits, as GraphML's int and long keys hold them.
    *number = static_cast<double>(trimmed.toLongLong(&ok));
    if (!ok)
      return fail(line(), QString("%1: attribute '%2' (%3) holds '%4', which is not a whole number of at most 64 bits")
                              .arg(owner, attribute.title, attribute.type, text.left(80)));
    return true;
  }
  case Form::Number:
    *number = text.toDouble(&ok); // past whitespace at either end
    if (!ok || !std::isfinite(*number))
      return fail(line(), QString("%1: attribute '%2' (%3) holds '%4', which is not a finite number")
                              .arg(owner, attribute.title, attribute.type, text.left(80)));
    return true;
  case Form::Boolean: {
    const QString t = text.trimmed().toLower();
    if (t != "true" && t != "false" && t != "1" && t != "0")
      return fail(line(), QString("%1: attribute '%2' (boolean) holds '%3', which is not true, false, 1 or 0")
                              .arg(owner, attribute.title, text.left(80)));
    return true;
  }
  case Form::Text: return true;
  }
  return true;
}

// Finds or creates the attribute that stands for an XML attribute such as label or weight, so its
// values are kept like declared ones. It is made on first use, with no id and in no lookup table,
// so no attvalue can reach it; form counts only then. The title pointer itself is stored, which
// needs strings that outlive the parser, as the GexfNames constants do.
int Parser::builtin(const char* title, bool forNodes, Form form) {
  // Asked for on every element: the few there are, looked up by name.
  for (const Builtin& known : builtins_)
    if (known.forNodes == forNodes && std::strcmp(known.title, title) == 0)
      return known.attribute;
  Attribute attribute;
  attribute.title = title;
  attribute.forNodes = forNodes;
  attribute.form = form;
  attribute.type = form == Form::Number ? "double" : "string";
  attribute.graphmlType = attribute.type;
  attribute.line = line();
  const int index = static_cast<int>(attributes_.size());
  attributes_.push_back(attribute);
  builtins_.push_back({title, forNodes, index});
  return index;
}

void Parser::addBuiltinValue(Element* element, const char* title, bool forNodes, Form form,
                             const QString& text, double number) {
  element->values.push_back({builtin(title, forNodes, form), text, number, false, QString()});
}

// Stores a node, opens its frame and reads its attributes. The frame comes before readTime(),
// which needs it to name the node in messages. parent is a Nodes frame: its owner is -1 at the top
// level and the enclosing node's index in a hierarchy.
bool Parser::startNode(const QXmlStreamAttributes& a, const Frame& parent) {
  Element node;
  node.id = a.value(QLatin1String("id")).toString();
  node.line = line();
  if (!a.hasAttribute(QLatin1String("id")))
    return fail(line(), "a <node> without an id");
  const auto known = nodeIndex_.constFind(node.id);
  if (known != nodeIndex_.constEnd())
    return fail(line(), QString("the node id '%1' is used twice (first on line %2)")
                            .arg(node.id)
                            .arg(nodes_[known.value()].line));
  const int index = static_cast<int>(nodes_.size());
  nodeIndex_.insert(node.id, index);
  nodes_.push_back(std::move(node));
  stack_.push_back({Kind::Node, false, index});
  Element& n = nodes_.back();
  if (a.hasAttribute(QLatin1String("label")))
    addBuiltinValue(&n, GexfNames::LABEL, true, Form::Text, a.value(QLatin1String("label")).toString());
  // A node nested in another is its child, as a pid says.
  const QString pid = a.hasAttribute(QLatin1String("pid")) ? a.value(QLatin1String("pid")).toString()
                      : parent.owner >= 0   ? nodes_[parent.owner].id
                                            : QString();
  // An explicit pid wins over nesting: node b inside node a gets the pid "a", but with pid="x" it
  // keeps "x". A top-level node without one gets no value, not an empty one.
  if (a.hasAttribute(QLatin1String("pid")) || parent.owner >= 0)
    addBuiltinValue(&nodes_.back(), GexfNames::PID, true, Form::Text, pid);
  return readTime(a, stack_.back(), &nodes_.back().interval);
}

// Stores an edge with its ends as ids. They are not looked up among the nodes here, so this pass
// accepts edges that come before the nodes they join.
bool Parser::startEdge(const QXmlStreamAttributes& a) {
  Element edge;
  edge.id = a.value(QLatin1String("id")).toString();
  edge.line = line();
  edge.source = a.value(QLatin1String("source")).toString();
  edge.target = a.value(QLatin1String("target")).toString();
  if (!a.hasAttribute(QLatin1String("source")) || !a.hasAttribute(QLatin1String("target")))
    return fail(line(), QString("the edge %1 lacks its %2")
                            .arg(edge.id.isEmpty() ? QString() : QString("'%1'").arg(edge.id),
                                 a.hasAttribute(QLatin1String("source")) ? "target" : "source"));
  const int index = static_cast<int>(edges_.size());
  edges_.push_back(std::move(edge));
  // The edge is stored and its frame pushed before the weight and times are checked, so that
  // what() can name it.
  stack_.push_back({Kind::Edge, true, index});
  Element& e = edges_.back();
  const QString type = a.value(QLatin1String("type")).toString();
  if (type == "directed")
    e.arrow = 1;
  else if (type == "undirected")
    e.arrow = 0;
  else if (type == "mutual")
    e.arrow = 3;
  else if (!type.isEmpty())
    return fail(line(), QString("edge '%1' has the type '%2'; it is directed, undirected or mutual")
                            .arg(e.id, type));
  e.kind = a.value(QLatin1String("kind")).toString();
  if (a.hasAttribute(QLatin1String("weight"))) {
    bool ok = false;
    const QString text = a.value(QLatin1String("weight")).toString();
    const double weight = text.toDouble(&ok);
    if (!ok || !std::isfinite(weight))
      return fail(line(), QString("%1 has the weight '%2', which is not a finite number")
                              .arg(what(stack_.back()), text.left(80)));
    addBuiltinValue(&e, GexfNames::WEIGHT, false, Form::Number, text, weight);
  }
  if (a.hasAttribute(QLatin1String("label")))
    addBuiltinValue(&edges_.back(), GexfNames::LABEL, false, Form::Text, a.value(QLatin1String("label")).toString());
  return readTime(a, stack_.back(), &edges_.back().interval);
}

// Adds one value to the enclosing node or edge, looking its id up only among the attributes of
// that class. A missing value is read as empty text, which passes for text attributes alone.
// Several values for one attribute are all appended, in file order.
bool Parser::startAttValue(const QXmlStreamAttributes& a, const Frame& parent) {
  if (parent.owner < 0)
    return true;
  const bool forNodes = !parent.edge;
  const QString id = a.hasAttribute(QLatin1String("for")) ? a.value(QLatin1String("for")).toString() : a.value(QLatin1String("id")).toString();
  const QHash<QString, int>& byId = forNodes ? nodeAttributes_ : edgeAttributes_;
  const auto found = byId.constFind(id);
  // Only declarations already passed are known, so an attributes block has to come before the
  // values that use it.
  if (found == byId.constEnd())
    return fail(line(), QString("%1 has a value for the %2 attribute '%3', which the file does not declare")
                            .arg(what(parent), forNodes ? "node" : "edge", id));
  const Attribute& attribute = attributes_[found.value()];
  const QString text = a.value(QLatin1String("value")).toString();
  double number = 0.0;
  if (!checkValue(attribute, text, what(parent), &number))
    return false;
  QString time;
  if (!readTime(a, parent, &time))
    return false;
  element(parent).values.push_back({found.value(), text, number, !time.isEmpty(), time});
  return true;
}

// Spells and slices go into one list, as GexfTime text; slice only picks the word for the message.
// readTime() succeeds with an empty text when there is no time, so that case is refused here.
bool Parser::startSpell(const QXmlStreamAttributes& a, const Frame& parent, bool slice) {
  if (parent.owner < 0)
    return true;
  QString time;
  if (!readTime(a, parent, &time))
    return false;
  if (time.isEmpty())
    return fail(line(), QString("a <%1> of %2 without start, end or timestamp")
                            .arg(slice ? "slice" : "spell", what(parent)));
  element(parent).spells << time;
  return true;
}

// Checks one bound against the graph's timeformat. An empty bound fails in every format, so
// start="" is refused; a side is left unbounded by leaving its attribute out.
bool Parser::checkBound(const QString& bound, const Frame& owner) {
  bool ok = !bound.isEmpty();
  const QString format = timeformat_.isEmpty() ? QString("double") : timeformat_;
  if (ok && (format == "integer" || format == "long")) {
    bound.toLongLong(&ok);
  } else if (ok && (format == "double" || format == "float")) {
    ok = std::isfinite(bound.toDouble(&ok)) && ok;
  } else if (ok) {
    // A check of the characters, not of the calendar: "2009-03-01T12:00:00Z" passes, "March 2009"
    // does not. It also keeps ",", ";" and "=" out of a time, where they would break the lists
    // GexfTime parses.
    static const QRegularExpression dateForm("^[0-9][0-9T:.+\\-Z]*$");
    ok = dateForm.match(bound).hasMatch();
  }
  if (!ok)
    return fail(line(), QString("%1 has the time '%2', which is not a %3 (the graph's timeformat)")
                            .arg(what(owner), bound.left(80), format));
  return true;
}

// Turns an element's time attributes into GexfTime text: start="1" endopen="3" gives "[1,3)",
// start="1" alone "[1,]" and timestamp="2" just "2". An element with none of them succeeds with an
// empty text, which callers read as untimed. On failure *time is left as it was.
bool Parser::readTime(const QXmlStreamAttributes& a, const Frame& owner, QString* time) {
  GexfTime t;
  bool start = false, startOpen = false, end = false, endOpen = false, stamp = false;
  for (const QXmlStreamAttribute& attribute : a) {
    const QStringRef name = attribute.name();
    start |= name == QLatin1String("start");
    startOpen |= name == QLatin1String("startopen");
    end |= name == QLatin1String("end");
    endOpen |= name == QLatin1String("endopen");
    stamp |= name == QLatin1String("timestamp");
  }
  if ((start && startOpen) || (end && endOpen))
    return fail(line(), QString("%1 gives both start and startopen (or end and endopen)").arg(what(owner)));
  if (stamp && (start || startOpen || end || endOpen))
    return fail(line(), QString("%1 gives both a timestamp and an interval").arg(what(owner)));
  if (!stamp && !start && !startOpen && !end && !endOpen) {
    time->clear();
    return true;
  }
  if (stamp) {
    t.timestamp = true;
    t.start = a.value(QLatin1String("timestamp")).toString().trimmed();
    if (!checkBound(t.start, owner))
      return false;
  } else {
    t.startOpen = startOpen;
    t.endOpen = endOpen;
    if (start || startOpen) {
      t.start = a.value(QLatin1String(startOpen ? "startopen" : "start")).toString().trimmed();
      if (!checkBound(t.start, owner))
        return false;
    }
    if (end || endOpen) {
      t.end = a.value(QLatin1String(endOpen ? "endopen" : "end")).toString().trimmed();
      if (!checkBound(t.end, owner))
        return false;
    }
  }
  *time = t.text();
  return true;
}

// Reads one viz element into the node or edge around it. A position on an edge, or a viz name not
// handled here, is passed over without an error. A repeated element replaces the data of the
// earlier one.
bool Parser::vizElement(const QXmlStreamAttributes& a, const Frame& parent) {
  Element& e = element(parent);
  const QStringRef name = xml_.name();
  // Shared by position, alpha and size: a missing attribute yields the fallback, a bad one fails.
  // 3.4e38 lies just below the largest float, so the later casts to float cannot overflow.
  auto number = [&](const char* attribute, double fallback, double* value) {
    if (!a.hasAttribute(QLatin1String(attribute))) {
      *value = fallback;
      return true;
    }
    bool ok = false;
    const QStringRef text = a.value(QLatin1String(attribute));
    *value = text.toDouble(&ok);
    if (!ok || !std::isfinite(*value) || std::fabs(*value) > 3.4e38)
      return fail(line(), QString("%1: viz:%2 has %3=\"%4\", which is not a finite number within single "
                                  "precision")
                              .arg(what(parent), name.toString(), attribute, text.left(80).toString()));
    return true;
  };
  if (name == QLatin1String("position") && !parent.edge) {
    double x, y, z;
    if (!number("x", 0, &x) || !number("y", 0, &y) || !number("z", 0, &z))
      return false;
    e.hasPosition = true;
    e.position[0] = static_cast<float>(x);
    e.position[1] = static_cast<float>(y);
    e.position[2] = static_cast<float>(z);
  } else if (name == QLatin1String("color")) {
    // hex is read first and r, g and b then overwrite single channels, so where both are given the
    // decimal ones win.
    Color c;
    if (a.hasAttribute(QLatin1String("hex"))) {
      const QString hex = a.value(QLatin1String("hex")).toString().trimmed();
      static const QRegularExpression form("^#?([0-9A-Fa-f]{6})$");
      const QRegularExpressionMatch m = form.match(hex);
      if (!m.hasMatch())
        return fail(line(), QString("%1: viz:color has hex=\"%2\", which is not #RRGGBB").arg(what(parent), hex.left(80)));
      // "#FF8000" splits into 255, 128 and 0: the shift by 16 leaves 0xFF, the shift by 8 leaves
      // 0xFF80, which the cast cuts to 0x80, and the last cast keeps 0x00.
      const uint rgb = m.captured(1).toUInt(nullptr, 16);
      c.r = static_cast<std::uint8_t>(rgb >> 16);
      c.g = static_cast<std::uint8_t>(rgb >> 8);
      c.b = static_cast<std::uint8_t>(rgb);
    }
    std::uint8_t* channels[] = {&c.r, &c.g, &c.b};
    const char* names[] = {"r", "g", "b"};
    for (int i = 0; i < 3; ++i) {
      if (!a.hasAttribute(QLatin1String(names[i])))
        continue;
      bool ok = false;
      const QStringRef text = a.value(QLatin1String(names[i]));
      const int v = text.trimmed().toInt(&ok);
      if (!ok || v < 0 || v > 255)
        return fail(line(), QString("%1: viz:color has %2=\"%3\", which is not a whole number from 0 to 255")
                                .arg(what(parent), names[i], text.left(80).toString()));
      *channels[i] = static_cast<std::uint8_t>(v);
    }
    double alpha = 1.0;
    if (!number("a", 1.0, &alpha))
      return false;
    if (alpha < 0.0 || alpha > 1.0)
      return fail(line(), QString("%1: viz:color has a=\"%2\", which is not from 0 to 1")
                              .arg(what(parent), a.value(QLatin1String("a")).toString().left(80)));
    // 0.5 gives 127.5, which lround() takes away from zero to 128; a missing alpha is 1.0 and so
    // 255.
    c.a = static_cast<std::uint8_t>(std::lround(alpha * 255.0));
    e.hasColor = true;
    e.color = c;
  } else if (name == QLatin1String("size") || name == QLatin1String("thickness")) {
    double value;
    if (!number("value", 1.0, &value))
      return false;
    // Node size and edge thickness share one field; zero is allowed and a missing value is 1.
    if (value < 0)
      return fail(line(), QString("%1: viz:%2 is negative").arg(what(parent), name.toString()));
    e.hasSize = true;
    e.size = static_cast<float>(value);
  } else if (name == QLatin1String("shape")) {
    const QString value = a.value(QLatin1String("value")).toString();
    // An image is kept as its uri, in the same field as a plain shape name; without a uri the word
    // "image" stays.
    e.shape = value == "image" && a.hasAttribute(QLatin1String("uri")) ? a.value(QLatin1String("uri")).toString() : value;
  }
  return true;
}

} // namespace omx::viewer::gexf
