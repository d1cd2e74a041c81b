/*
 * Turns a JSON graph document into a GraphFileContent. The public read() calls supply the bytes to
 * parse(), which has simdjson build a document tree and passes its root to a Reading for the
 * chosen dialect. Reading puts the nodes and then the edges into one TypedGraphBuilder, and
 * finish() builds the result before the graph's own values are added to its schema. A document
 * that does not parse is gone through a second time by errorOffset(), to find the byte for the
 * message. The caller's content is assigned only after a whole read has succeeded.
 */
#include "JsonGraphReader.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <cstdint>
#include <unordered_map>

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <simdjson.h>

#include "TypedGraphBuilder.h"

namespace omx::viewer {
namespace {

using Type = TypedGraphBuilder::Type;
using simdjson::dom::element;
using simdjson::dom::element_type;

// What the system has available, from /proc/meminfo; 0 when it cannot tell.
qint64 availableMemory() {
  QFile meminfo("/proc/meminfo");
  if (!meminfo.open(QIODevice::ReadOnly))
    return 0;
  // Files under /proc report a size of 0, so the text is read to its end and not by size.
  const QByteArray text = meminfo.readAll();
  const QRegularExpression available("MemAvailable:\\s+(\\d+) kB");
  const QRegularExpressionMatch match = available.match(QString::fromLatin1(text));
  // The kernel's kB is 1024 bytes: "MemAvailable: 2048 kB" gives 2097152.
  return match.hasMatch() ? match.captured(1).toLongLong() * 1024 : 0;
}

QString megabytes(qint64 bytes) {
  // A megabyte is 2^20 bytes here, so 1572864 bytes read as "1.5 MB"; the C locale keeps the
  // decimal point in any language.
  return QString("%1 MB").arg(QLocale::c().toString(static_cast<double>(bytes) / (1 << 20), 'f', 1));
}

QString text(std::string_view view) {
  return TypedGraphBuilder::text(view);
}

QString numberText(double value) {
  // The shortest text that reads back as the same double: 0.1 gives "0.1", and 2.0 gives "2", the
  // same id text as the integer 2.
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// The text of an id: a string as it is, a number as JSON writes it.
bool idText(element value, QString* id) {
  // The type is checked first, which is what value_unsafe() needs. A boolean, null, array or
  // object gives false and leaves *id as it was.
  switch (value.type()) {
  case element_type::STRING: *id = text(value.get_string().value_unsafe()); return true;
  case element_type::INT64: *id = QString::number(value.get_int64().value_unsafe()); return true;
  case element_type::UINT64: *id = QString::number(value.get_uint64().value_unsafe()); return true;
  case element_type::DOUBLE: *id = numberText(value.get_double().value_unsafe()); return true;
  default: return false;
  }
}

// Walks every value of a streamed document, so that the first error is met.
simdjson::error_code walk(simdjson::ondemand::value value, int depth) {
  // Each nested array or object adds one call, so this limit bounds the stack the walk can use.
  if (depth > 1024)
    return simdjson::DEPTH_ERROR;
  simdjson::ondemand::json_type type;
  // The streaming parser checks a value only when it is consumed, so every branch below must read
  // its value and not merely look at its type.
  if (auto error = value.type().get(type))
    return error;
  switch (type) {
  case simdjson::ondemand::json_type::object: {
    simdjson::ondemand::object object;
    if (auto error = value.get_object().get(object))
      return error;
    // An error in the separators or a key comes out through the field itself, and field.value()
    // passes it on.
    for (auto field : object) {
      simdjson::ondemand::value inner;
      if (auto error = field.value().get(inner))
        return error;
      if (auto error = walk(inner, depth + 1))
        return error;
    }
    return simdjson::SUCCESS;
  }
  case simdjson::ondemand::json_type::array: {
    simdjson::ondemand::array array;
    if (auto error = value.get_array().get(array))
      return error;
    for (auto item : array) {
      simdjson::ondemand::value inner;
      if (auto error = item.get(inner))
        return error;
      if (auto error = walk(inner, depth + 1))
        return error;
    }
    return simdjson::SUCCESS;
  }
  // Only a malformed number ends the walk; any other code from the conversion counts as success.
  case simdjson::ondemand::json_type::number: return value.get_double().error() == simdjson::NUMBER_ERROR ? simdjson::NUMBER_ERROR : simdjson::SUCCESS;
  case simdjson::ondemand::json_type::string: return value.get_string().error();
  // The type is judged by the first character, so a misspelt literal such as tru shows up only
  // when it is read.
  case simdjson::ondemand::json_type::boolean: return value.get_bool().error();
  case simdjson::ondemand::json_type::null: return value.is_null().error();
  }
  return simdjson::SUCCESS;
}

// The byte at which a broken document goes wrong, or -1 when that cannot be told.
qint64 errorOffset(const char* data, std::size_t size) {
  // This is a padded copy, so positions found below are relative to padded.data() and not to data.
  const simdjson::padded_string padded(data, size);
  simdjson::ondemand::parser parser;
  simdjson::ondemand::document document;
  // iterate() scans the structure of the whole text at once, so a string left open is reported
  // here, before any value is read.
  const simdjson::error_code first = parser.iterate(padded).get(document);
  if (first == simdjson::UNCLOSED_STRING) {
    // Where the string that is never closed opens.
    qint64 opened = -1;
    // Quotes toggle between open and closed, and a backslash inside a string skips the character
    // after it, so \" does not close. In {"a": "b the quotes at 1 and 3 pair up and the one at 6
    // stays open, so 6 is returned.
    for (std::size_t i = 0; i < size; ++i) {
      if (data[i] == '\\' && opened >= 0)
        ++i;
      else if (data[i] == '"')
        opened = opened >= 0 ? -1 : static_cast<qint64>(i);
    }
    return opened;
  }
  // The other errors of this first scan come with no location.
  if (first != simdjson::SUCCESS)
    return -1;
  simdjson::ondemand::value root;
  simdjson::error_code error = document.get_value().get(root);
  if (!error)
    error = walk(root, 0);
  // The walk can pass a document that the tree parser refused; the message then carries no
  // position.
  if (!error)
    return -1;
  const char* at = nullptr;
  // No location is left once the input has run out, as when the last bracket is missing; the end
  // of the document is given instead.
  if (document.current_location().get(at) != simdjson::SUCCESS || !at)
    return static_cast<qint64>(size);
  return static_cast<qint64>(at - padded.data());
}

// Where an element is in the document ("nodes", 3: nodes[3]), put into
// words only for a message.
struct Place {
  // Borrowed, not owned: the callers pass string literals, so a Place can be copied and stored
  // freely.
  const char* list;
  unsigned index;
  QString text() const { return QString("%1[%2]").arg(list).arg(index); }
};

// Gathers one graph from a parsed document. An object serves a single nodeLink() or cytoscape()
// call, because the builder, the note flags and the merge table keep what they gathered and
// finish() moves the graph values out. The elements passed in belong to the parser, which must
// outlive the call.
class Reading {
public:
  Reading(const QString& path, const char* format, GraphFileContent* content)
      : path_(path), format_(format), content_(content) {}

  bool nodeLink(element root, QString* error);
  bool cytoscape(element root, QString* error);

private:
  // Returns false so that callers can fail and return in one statement, with a message such as:
  // g.json: node-link JSON: nodes[3] has no "id". Filling all places in one arg() call keeps a %
  // in the path from being taken for a placeholder.
  bool fail(const QString& where, const QString& what, QString* error) const {
    *error = QString("%1: %2: %3 %4").arg(path_, format_, where, what);
    return false;
  }
  bool fail(const Place& where, const QString& what, QString* error) const { return fail(where.text(), what, error); }
  // The builder's column of an attribute's name, found by its bytes among
  // the names met first: elements repeat the same few.
  int column(bool forNodes, std::string_view name);
  // Notes do not stop the reading; they travel with the content, each starting with the path.
  void note(const QString& what) { content_->notes << QString("%1: %2").arg(path_, what); }
  // The value of one attribute of an element.
  void setValue(bool forNodes, unsigned index, std::string_view name, element value);
  bool node(element item, const Place& where, bool byPlace, unsigned place, element data, QString* error);
  bool edge(element data, const Place& where, const char* keyName, QString* error);
  // The graph's own values (node-link's "graph", Cytoscape's "data"), kept
  // until the build has made the schema.
  void collectGraphValues(element object);
  bool finish(bool directed, QString* error);

  QString path_;
  const char* format_;
  GraphFileContent* content_;
  // Takes nodes, edges and values as they are met; nothing reaches content_ from it until
  // finish().
  TypedGraphBuilder builder_;
  std::vector<std::pair<std::string, int>> columns_[2]; // on nodes, on edges
  // Each flag is set with the first note of its kind, so a document with a million nulls gets one
  // note and not a million.
  bool notedNested_ = false;
  bool notedNull_ = false;
  bool notedMerged_ = false;
  bool notedAdded_ = false;
  std::vector<GraphMLSchema::GraphValue> graphValues_;
  // A graph that is no multigraph has one edge per pair of ends: a later
  // edge between them sets its attributes on the first one. Keyed by the
  // ends, in order when directed.
  bool mergeParallel_ = false;
  // Set by nodeLink() before any edge is read, since the keys of edgeOf_ depend on it. The
  // Cytoscape path never merges and keeps its direction in a local.
  bool directed_ = true;
  // From a pair of node indexes, packed as two 32-bit halves, to the index of the first edge
  // between them; filled only while mergeParallel_ is set.
  std::unordered_map<std::uint64_t, unsigned> edgeOf_;
  // How many later edges were folded into an earlier one, for the note that finish() writes.
  unsigned merged_ = 0;
};

void Reading::collectGraphValues(element object) {
  // Anything but an object holds no named values and is passed over without a note.
  if (!object.is_object())
    return;
  const simdjson::dom::object values = object;
  for (auto [key, value] : values) {
    GraphMLSchema::GraphValue v;
    v.name = text(key);
    switch (value.type()) {
    case element_type::INT64: v.type = "long"; v.text = QString::number(value.get_int64().value_unsafe()); break;
    case element_type::UINT64: v.type = "long"; v.text = QString::number(value.get_uint64().value_unsafe()); break;
    case element_type::DOUBLE: v.type = "double"; v.text = numberText(value.get_double().value_unsafe()); break;
    case element_type::BOOL: v.type = "boolean"; v.text = value.get_bool().value_unsafe() ? "true" : "false"; break;
    case element_type::STRING: v.type = "string"; v.text = text(value.get_string().value_unsafe()); break;
    case element_type::ARRAY:
    case element_type::OBJECT:
      // Kept as its JSON text: GraphML has no nested values.
      v.type = "string";
      v.text = QString::fromStdString(simdjson::minify(value));
      break;
    case element_type::NULL_VALUE:
      note(QString("the graph's attribute '%1' is null, which is left out").arg(v.name.left(80)));
      // This goes on with the next key, past the storing below, so a null does not remove an
      // earlier value of the same name.
      continue;
    }
    // JSON allows a key to be repeated; the last value wins but keeps the place of the first.
    auto known = std::find_if(graphValues_.begin(), graphValues_.end(),
                              [&](const GraphMLSchema::GraphValue& g) { return g.name == v.name; });
    if (known != graphValues_.end())
      *known = std::move(v);
    else
      graphValues_.push_back(std::move(v));
  }
}

bool Reading::finish(bool directed, QString* error) {
  QString problem;
  // The builder's own message lacks the file and format, so it is caught in problem and prefixed.
  if (!builder_.build(directed, content_, &problem)) {
    *error = QString("%1: %2: %3").arg(path_, format_, problem);
    return false;
  }
  // Set after build() has made the schema they belong to; the member is empty from here on.
  content_->schema.graphValues = std::move(graphValues_);
  content_->schema.direction = directed ? GraphMLSchema::Direction::Directed : GraphMLSchema::Direction::Undirected;
  if (merged_ > 0)
    note(QString("the graph is no multigraph (\"multigraph\": false), so %1 edge(s) between the same ends as an "
                 "earlier one were merged into it, the later attributes winning")
             .arg(merged_));
  return true;
}

int Reading::column(bool forNodes, std::string_view name) {
  // Nodes and edges have separate lists, as one name may be used on both and needs a column for
  // each. The scan compares raw bytes, and a QString is made only for a name not found.
  auto& known = columns_[forNodes ? 0 : 1];
  for (const auto& [bytes, column] : known)
    if (bytes == name)
      return column;
  const int column = builder_.column(forNodes, text(name));
  // The list stops growing at 64 names, which bounds the scan; further names go to the builder
  // each time and get their column from there.
  if (known.size() < 64)
    known.emplace_back(std::string(name), column);
  return column;
}

void Reading::setValue(bool forNodes, unsigned index, std::string_view name, element value) {
  // The column is asked for before the type is looked at, so a key whose value is null still
  // reaches the builder.
  const int column = this->column(forNodes, name);
  switch (value.type()) {
  case element_type::INT64: {
    // 9007199254740992, which is 2^53, still goes in as a number; 9007199254740993 would be
    // rounded to it as a double and goes in as text.
    const std::int64_t v = value.get_int64().value_unsafe();
    // Integers beyond what a double holds exactly are kept as text.
    if (v > (std::int64_t(1) << 53) || v < -(std::int64_t(1) << 53))
      builder_.setText(column, index, QString::number(v), Type::String);
    else
      builder_.setNumber(column, index, static_cast<double>(v), Type::Long);
    break;
  }
  case element_type::UINT64:
    // simdjson reports this type only for integers above 9223372036854775807, all of them past
    // 2^53, so none is tried as a number.
    builder_.setText(column, index, QString::number(value.get_uint64().value_unsafe()), Type::String);
    break;
  case element_type::DOUBLE: builder_.setNumber(column, index, value.get_double().value_unsafe(), Type::Double); break;
  case element_type::BOOL:
    builder_.setText(column, index, value.get_bool().value_unsafe() ? "true" : "false", Type::Boolean);
    break;
  case element_type::STRING: builder_.setText(column, index, text(value.get_string().value_unsafe()), Type::String); break;
  case element_type::NULL_VALUE:
    if (!notedNull_)
      note(QString("'%1' and other attributes are null on some elements, which are left without a value")
               .arg(text(name)));
    notedNull_ = true;
    break;
  case element_type::ARRAY:
  case element_type::OBJECT:
    if (!notedNested_)
      note(QString("'%1' and other attributes hold arrays or objects, kept as their JSON text").arg(text(name)));
    notedNested_ = true;
    builder_.setText(column, index, QString::fromStdString(simdjson::minify(value)), Type::String);
    break;
  }
}

// One node: its id ("id" of data, or its place), its attributes, and a
// Cytoscape position.
bool Reading::node(element item, const Place& where, bool byPlace, unsigned place, element data, QString* error) {
  // A string id is looked up by its bytes; its text is made for a note only.
  QString id;
  // Either id or idBytes carries the id. Bytes stay in the document for a string, while a number
  // or a place is made into text, and id being null is what later selects the lookup by bytes.
  std::string_view idBytes;
  if (byPlace) {
    // Places count from 0, so the third node is "2", which is also the text that a link with
    // "source": 2 looks up.
    id = QString::number(place);
  } else {
    element idValue;
    if (data.at_key("id").get(idValue) != simdjson::SUCCESS)
      return fail(where, "has no \"id\"", error);
    if (idValue.is_string())
      idBytes = idValue.get_string().value_unsafe();
    else if (!idText(idValue, &id))
      return fail(where, "has an \"id\" that is neither a string nor a number", error);
    // Only an empty string gets this far with both empty, since a number's text has at least one
    // digit.
    if (idBytes.empty() && id.isEmpty())
      return fail(where, "has an empty \"id\"", error);
  }
  bool added = false;
  const unsigned index = id.isNull() ? builder_.node(idBytes, &added) : builder_.node(id, &added);
  // A node already known keeps its index, so the attributes below go to the same one. Only the
  // first such node is noted.
  if (!added && !notedMerged_) {
    note(QString("node '%1' is listed twice (%2 among others); its attributes are merged")
             .arg((id.isNull() ? text(idBytes) : id).left(80), where.text()));
    notedMerged_ = true;
  }
  const simdjson::dom::object attributes = data;
  for (auto [key, value] : attributes)
    if (key != "id")
      setValue(true, index, key, value);
  element position;
  // For node-link, item and data are the same object, so a "position" there is also kept as an
  // attribute; Cytoscape has it beside "data". One that is no object, such as an array, is not
  // used as a position and is no error.
  if (item.at_key("position").get(position) == simdjson::SUCCESS && position.is_object()) {
    double x = 0, y = 0;
    // simdjson converts whole numbers to double, so {"x": 1, "y": 2} is accepted.
    if (position.at_key("x").get(x) != simdjson::SUCCESS || position.at_key("y").get(y) != simdjson::SUCCESS)
      return fail(where, "has a \"position\" without numbers \"x\" and \"y\"", error);
    // A double can hold 1e300, but coordinates past the range of a float, about 3.4e38, are
    // refused.
    if (std::fabs(x) > FLT_MAX || std::fabs(y) > FLT_MAX)
      return fail(where, QString("has a \"position\" beyond what a position can be (%1 at most)")
                             .arg(double(FLT_MAX), 0, 'g', 3), error);
    builder_.setPosition(index, x, y);
  }
  return true;
}

// Finds the node index of both ends, then finds or makes the edge, then sets its attributes. All
// nodes must have been added before the first call, or ends that are listed later would be noted
// as missing.
bool Reading::edge(element data, const Place& where, const char* keyName, QString* error) {
  const char* names[2] = {"source", "target"};
  unsigned nodes[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    element value;
    if (data.at_key(names[i]).get(value) != simdjson::SUCCESS)
      return fail(where, QString("has no \"%1\"").arg(names[i]), error);
    // A string id is looked up by its bytes, with no conversion.
    QString end;
    std::string_view endBytes;
    if (value.is_string())
      endBytes = value.get_string().value_unsafe();
    else if (!idText(value, &end))
      return fail(where, QString("has a \"%1\" that is neither a string nor a number").arg(names[i]), error);
    if (endBytes.empty() && end.isEmpty())
      return fail(where, QString("has an empty \"%1\"").arg(names[i]), error);
    bool added = false;
    // A null end means that the id was a string, still in endBytes, as in node().
    nodes[i] = end.isNull() ? builder_.node(endBytes, &added) : builder_.node(end, &added);
    if (added && !notedAdded_) {
      note(QString("%1 names node '%2', which the nodes do not list; such nodes are added")
               .arg(where.text(), (end.isNull() ? text(endBytes) : end).left(80)));
      notedAdded_ = true;
    }
  }
  unsigned index = 0;
  if (mergeParallel_) {
    // Without direction the smaller index goes first, so 5 to 2 and 2 to 5 share the key (2 << 32)
    // | 5, which is 8589934597. With direction they are two edges.
    const unsigned a = directed_ ? nodes[0] : std::min(nodes[0], nodes[1]);
    const unsigned b = directed_ ? nodes[1] : std::max(nodes[0], nodes[1]);
    // edgeCount() is taken before the edge is added and serves as its index, which relies on
    // addEdge() numbering edges in order. When the pair is known the new value is dropped and at
    // points to the earlier edge.
    const auto [at, added] = edgeOf_.try_emplace((std::uint64_t(a) << 32) | b, builder_.edgeCount());
    if (added)
      builder_.addEdge(nodes[0], nodes[1]);
    else
      ++merged_;
    index = at->second;
  } else {
    index = builder_.addEdge(nodes[0], nodes[1]);
  }
  const simdjson::dom::object attributes = data;
  for (auto [key, value] : attributes) {
    if (key == "source" || key == "target")
      continue;
    QString id;
    // A null keyName makes every key an attribute. A key that is null, a boolean or nested has no
    // id text and also goes on as an attribute.
    if (keyName && key == keyName && idText(value, &id))
      builder_.setEdgeId(index, id);
    else
      setValue(false, index, key, value);
  }
  return true;
}

bool Reading::nodeLink(element root, QString* error) {
  simdjson::dom::array nodes;
  // One test covers both a missing "nodes" and one that is not an array.
  if (root["nodes"].get(nodes) != simdjson::SUCCESS)
    return fail("the document", "has no \"nodes\" array", error);
  // NetworkX writes "links" (newer versions "edges"); a file of nodes alone has neither.
  element linksValue;
  const char* linksName = nullptr;
  // "links" is tried first; when a document has both, "edges" is not read.
  for (const char* name : {"links", "edges"}) {
    if (root.at_key(name).get(linksValue) == simdjson::SUCCESS) {
      linksName = name;
      break;
    }
  }
  element flag;
  // A missing flag, or one that is not a boolean, means an undirected graph.
  if (root.at_key("directed").get(flag) == simdjson::SUCCESS && flag.is_bool())
    directed_ = flag.get_bool().value_unsafe();
  else
    directed_ = false;
  // Merging needs an explicit false. A document without the flag, as d3 files often are, keeps its
  // parallel edges.
  mergeParallel_ = root.at_key("multigraph").get(flag) == simdjson::SUCCESS && flag.is_bool() &&
                   !flag.get_bool().value_unsafe();
  if (linksName && !linksValue.is_array())
    return fail("the document", QString("has \"%1\" that is not an array").arg(linksName), error);
  // One node with an "id" decides for the whole list: if only the first of three has one, the
  // second fails for lack of it and is not named by its place.
  bool anyId = false;
  for (element item : nodes)
    anyId = anyId || (item.is_object() && item.at_key("id").error() == simdjson::SUCCESS);
  unsigned place = 0;
  for (element item : nodes) {
    const Place where{"nodes", place};
    if (!item.is_object())
      return fail(where, "is not an object", error);
    if (!node(item, where, !anyId, place, item, error))
      return false;
    ++place;
  }
  if (linksName) {
    unsigned count = 0;
    // Checked to be an array above, so the conversion cannot fail.
    const simdjson::dom::array links = linksValue;
    for (element item : links) {
      const Place where{linksName, count++};
      if (!item.is_object())
        return fail(where, "is not an object", error);
      // A multigraph's "key" tells its parallel edges apart (kept as their
      // id); any other graph's is an attribute like the others.
      if (!edge(item, where, mergeParallel_ ? nullptr : "key", error))
        return false;
    }
  }
  element graph;
  if (root.at_key("graph").get(graph) == simdjson::SUCCESS)
    collectGraphValues(graph);
  return finish(directed_, error);
}

bool Reading::cytoscape(element root, QString* error) {
  element elements;
  if (root.at_key("elements").get(elements) != simdjson::SUCCESS)
    return fail("the document", "has no \"elements\"", error);
  // Sorted into two lists first, because the array form may name an edge before its nodes. The
  // Place is kept with each item so that messages still point to where it stands in the document.
  std::vector<std::pair<element, Place>> nodes, edges;
  if (elements.is_object()) {
    unsigned i = 0;
    simdjson::dom::array list;
    // In the object form either list may be missing or of another type; it then counts as empty.
    if (elements["nodes"].get(list) == simdjson::SUCCESS)
      for (element item : list)
        nodes.emplace_back(item, Place{"elements.nodes", i++});
    i = 0;
    if (elements["edges"].get(list) == simdjson::SUCCESS)
      for (element item : list)
        edges.emplace_back(item, Place{"elements.edges", i++});
  } else if (elements.is_array()) {
    unsigned i = 0;
    const simdjson::dom::array list = elements;
    for (element item : list) {
      const Place where{"elements", i++};
      std::string_view group;
      // An item that is no object fails here too, with the same message.
      if (item["group"].get(group) != simdjson::SUCCESS)
        return fail(where, "has no \"group\" (\"nodes\" or \"edges\")", error);
      if (group == "nodes")
        nodes.emplace_back(item, where);
      else if (group == "edges")
        edges.emplace_back(item, where);
      else
        return fail(where, QString("has group '%1', neither \"nodes\" nor \"edges\"").arg(text(group).left(80)), error);
    }
  } else {
    return fail("the document", "has \"elements\" that is neither an object nor an array", error);
  }
  for (const auto& [item, where] : nodes) {
    element data;
    if (!item.is_object() || item.at_key("data").get(data) != simdjson::SUCCESS || !data.is_object())
      return fail(where, "has no \"data\" object", error);
    // Places are never used as ids in this dialect, so a node without "id" fails.
    if (!node(item, where, false, 0, data, error))
      return false;
  }
  for (const auto& [item, where] : edges) {
    element data;
    if (!item.is_object() || item.at_key("data").get(data) != simdjson::SUCCESS || !data.is_object())
      return fail(where, "has no \"data\" object", error);
    // An edge's "id" becomes its edge id, where node-link uses "key".
    if (!edge(data, where, "id", error))
      return false;
  }
  // Cytoscape's edges go from their source to their target.
  bool directed = true;
  element flag;
  // A "directed" at the top level overrides the default, if it is a boolean.
  if (root.at_key("directed").get(flag) == simdjson::SUCCESS && flag.is_bool())
    directed = flag.get_bool().value_unsafe();
  element data;
  if (root.at_key("data").get(data) == simdjson::SUCCESS)
    collectGraphValues(data);
  return finish(directed, error);
}

} // namespace

// Judges by a search of the bytes, without parsing, since head may stop in the middle of the
// document. The names could also stand inside a string, so a match is a strong hint and no proof.
bool JsonGraphReader::looksLike(const QByteArray& head, Dialect dialect) {
  int start = 0;
  if (head.startsWith("\xEF\xBB\xBF"))
    start = 3;
  // The cast keeps bytes from 0x80 up from turning negative where char is signed.
  while (start < head.size() && QChar::isSpace(static_cast<unsigned char>(head.at(start))))
    ++start;
  if (start >= head.size() || head.at(start) != '{')
    return false;
  if (dialect == Dialect::Cytoscape)
    return head.contains("\"elements\"");
  // Cytoscape's object form has "nodes" as well, so "elements" rules node-link out.
  return head.contains("\"nodes\"") && !head.contains("\"elements\"");
}

bool JsonGraphReader::read(GraphFileContent* content, QString* error) {
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = QString("%1: cannot open the file (%2)").arg(path_, file.errorString());
    return false;
  }
  const qint64 size = file.size();
  // A limit set by the caller takes the place of the system's figure. When neither is known,
  // available is 0 and the size is not checked.
  const qint64 available = limits_.memoryBytes > 0 ? limits_.memoryBytes : availableMemory();
  // Dividing avoids the overflow that multiplying size could bring. With 400 MB available, files
  // up to 100 MB pass.
  if (available > 0 && size > available / MemoryFactor) {
    *error = QString("%1: the JSON document is %2; reading it takes about %3 times that, more than the %4 of "
                     "memory available")
                 .arg(path_, megabytes(size))
                 .arg(MemoryFactor)
                 .arg(megabytes(available));
    return false;
  }
  // Read straight into simdjson's padded buffer: the document is not copied.
  simdjson::padded_string bytes(static_cast<std::size_t>(size));
  // A short read counts as a failure, as the rest of the buffer would not hold the file's bytes.
  if (file.read(bytes.data(), size) != size) {
    *error = QString("%1: cannot read the file (%2)").arg(path_, file.errorString());
    return false;
  }
  // padded_string already has the padding simdjson reads into, so no copy is asked for.
  return parse(bytes.data(), bytes.size(), false, content, error);
}

bool JsonGraphReader::read(const QByteArray& bytes, GraphFileContent* content, QString* error) {
  // A QByteArray does not promise that padding, so simdjson makes a padded copy. The memory limit
  // is not applied to bytes already in memory.
  return parse(bytes.constData(), static_cast<std::size_t>(bytes.size()), true, content, error);
}

bool JsonGraphReader::parse(const char* data, std::size_t size, bool copy, GraphFileContent* content,
                            QString* error) {
  const char* format = dialect_ == Dialect::NodeLink ? "node-link JSON" : "Cytoscape JSON";
  // Owns the tree and the strings that root and its views point into, so it must live until the
  // reading is over.
  simdjson::dom::parser parser;
  element root;
  const simdjson::error_code code =
      parser.parse(data, size, copy).get(root);
  if (code != simdjson::SUCCESS) {
    // simdjson's document parser does not say where; its streaming one,
    // walked over the same bytes only when the document is broken, does.
    const qint64 at = errorOffset(data, size);
    if (at >= 0) {
      const int line = static_cast<int>(std::count(data, data + at, '\n')) + 1;
      *error = QString("%1:%2: not valid %3: %4 (byte %5)")
                   .arg(path_)
                   .arg(line)
                   .arg(format, simdjson::error_message(code))
                   .arg(at + 1); // counted from 1, as lines are
    } else {
      *error = QString("%1: not valid %2: %3").arg(path_, format, simdjson::error_message(code));
    }
    return false;
  }
  // A bare array or number is valid JSON and parses, but has no keys to look for.
  if (!root.is_object()) {
    *error = QString("%1: %2: the document is not an object").arg(path_, format);
    return false;
  }
  // A fresh content is filled, so a failure halfway leaves the caller's as it was.
  GraphFileContent read;
  Reading reading(path_, format, &read);
  if (!(dialect_ == Dialect::NodeLink ? reading.nodeLink(root, error) : reading.cytoscape(root, error)))
    return false;
  *content = std::move(read);
  return true;
}

} // namespace omx::viewer
