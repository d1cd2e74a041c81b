#include "GraphRecords.h"

#include <algorithm>
#include <limits>
#include <set>

#include <QSet>

#include <ormel/ColorProperty.h>
#include <ormel/Coord.h>
#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/Size.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>

#include "BulkBuild.h"
#include "GraphMLKeys.h"
#include "GraphMLValueText.h"
#include "PlainNumber.h"

namespace omx::viewer {
namespace {

const char* typeName(GraphRecords::Type type) {
  switch (type) {
  case GraphRecords::Type::Int: return "int";
  case GraphRecords::Type::Long: return "long";
  case GraphRecords::Type::Double: return "double";
  case GraphRecords::Type::String: break;
  }
  return "string";
}

QString numberAsText(GraphRecords::Type type, double number) {
  if (type == GraphRecords::Type::Int || type == GraphRecords::Type::Long)
    return QString::number(static_cast<qlonglong>(number));
  return graphml::doubleText(number);
}

// Whether id is prefix and then the decimal digits of number, without a
// leading zero (but for 0 itself).
bool isOrdinal(const QString& id, const QString& prefix, std::size_t number) {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  if (id.size() != prefix.size() + count || !id.startsWith(prefix))
    return false;
  for (int i = 0; i < count; ++i)
    if (id.at(prefix.size() + i) != QLatin1Char(digits[count - 1 - i]))
      return false;
  return true;
}

// Whether every id is prefix + its place: such ids need not be kept.
bool idsAreOrdinal(const std::vector<QString>& ids, const QString& prefix) {
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (!isOrdinal(ids[i], prefix, i))
      return false;
  return true;
}

// The bytes by which an id is looked up, in *buffer: an ASCII id's own
// (most ids are, and short ones then fit in the table's slots), any other's
// UTF-16 after a byte 0xFF, which no ASCII text holds: one id, one key.
std::string_view keyOf(const QString& id, std::string* buffer) {
  const QChar* c = id.constData();
  const auto size = static_cast<std::size_t>(id.size());
  bool ascii = true;
  for (std::size_t i = 0; i < size && ascii; ++i)
    ascii = c[i].unicode() < 0x80;
  buffer->clear();
  if (ascii) {
    buffer->resize(size);
    for (std::size_t i = 0; i < size; ++i)
      (*buffer)[i] = static_cast<char>(c[i].unicode());
  } else {
    buffer->push_back('\xFF');
    buffer->append(reinterpret_cast<const char*>(c), size * sizeof(QChar));
  }
  return *buffer;
}

} // namespace

void GraphRecords::indexAppended() const {
  if (indexed_ == nodeIds_.size())
    return;
  nodeIndex_.reserve(nodeIds_.size());
  for (; indexed_ < nodeIds_.size(); ++indexed_)
    nodeIndex_.insert(keyOf(nodeIds_[indexed_], &key_));
}

int GraphRecords::node(const QString& id, bool* added) {
  indexAppended();
  bool isNew = false;
  const unsigned index = nodeIndex_.insert(keyOf(id, &key_), &isNew);
  if (isNew) {
    nodeIds_.push_back(id);
    ++indexed_;
  }
  if (added)
    *added = isNew;
  return static_cast<int>(index);
}

int GraphRecords::findNode(const QString& id) const {
  indexAppended();
  const unsigned index = nodeIndex_.find(keyOf(id, &key_));
  return index == IdTable::None ? -1 : static_cast<int>(index);
}

// An ASCII id's key is its own bytes (see keyOf).
int GraphRecords::node(std::string_view ascii, bool* added) {
  indexAppended();
  bool isNew = false;
  const unsigned index = nodeIndex_.insert(ascii, &isNew);
  if (isNew) {
    nodeIds_.push_back(QString::fromLatin1(ascii.data(), static_cast<int>(ascii.size())));
    ++indexed_;
  }
  if (added)
    *added = isNew;
  return static_cast<int>(index);
}

int GraphRecords::findNode(std::string_view ascii) const {
  indexAppended();
  const unsigned index = nodeIndex_.find(ascii);
  return index == IdTable::None ? -1 : static_cast<int>(index);
}

int GraphRecords::appendNode(std::string_view ascii) {
  nodeIds_.push_back(QString::fromLatin1(ascii.data(), static_cast<int>(ascii.size())));
  return nodeCount() - 1;
}

int GraphRecords::addEdge(int source, int target) {
  edges_.push_back({source, target});
  return edgeCount() - 1;
}

namespace {

GraphRecords::Type integerType(long long integer) {
  return integer >= std::numeric_limits<int>::min() && integer <= std::numeric_limits<int>::max()
             ? GraphRecords::Type::Int
             : GraphRecords::Type::Long;
}

// A plain number of up to 64 bytes parsed from its bytes, once; false for
// any other text, which is read as Qt reads it (blanks, a '+', inf, ...).
bool plainNumberType(std::string_view plain, GraphRecords::Type* type, double* number) {
  if (plain.size() > 64)
    return false;
  long long integer = 0;
  if (plainInteger(plain, &integer)) {
    *number = static_cast<double>(integer);
    *type = integerType(integer);
    return true;
  }
  if (plain.find_first_of(".eE") != std::string_view::npos && plainDouble(plain, number)) {
    *type = GraphRecords::Type::Double;
    return true;
  }
  return false;
}

} // namespace

bool GraphRecords::numberType(const QString& text, Type* type, double* number) {
  char bytes[64];
  if (text.size() <= static_cast<int>(sizeof bytes)) {
    bool latin = true;
    for (int i = 0; i < text.size() && latin; ++i) {
      const ushort c = text.at(i).unicode();
      latin = c < 0x80;
      bytes[i] = static_cast<char>(c);
    }
    if (latin && plainNumberType(std::string_view(bytes, static_cast<std::size_t>(text.size())), type, number))
      return true;
  }
  bool ok = false;
  const qlonglong integer = text.toLongLong(&ok);
  if (ok) {
    *number = static_cast<double>(integer);
    *type = integerType(integer);
    return true;
  }
  *number = text.toDouble(&ok);
  *type = Type::Double;
  return ok;
}

bool GraphRecords::numberType(std::string_view ascii, Type* type, double* number) {
  return plainNumberType(ascii, type, number) ||
         numberType(QString::fromLatin1(ascii.data(), static_cast<int>(ascii.size())), type, number);
}

GraphRecords::Column& GraphRecords::column(bool forNodes, const QString& name) {
  // Elements repeat the same few names: those are found without hashing.
  std::vector<std::pair<QString, int>>& recent = recent_[forNodes ? 0 : 1];
  for (const auto& known : recent)
    if (known.first == name)
      return columns_[static_cast<std::size_t>(known.second)];
  QHash<QString, int>& index = columnIndex_[forNodes ? 0 : 1];
  auto found = index.find(name);
  if (found == index.end()) {
    Column c;
    c.name = name;
    c.forNodes = forNodes;
    c.drawing = graphml::isReservedName(name);
    found = index.insert(name, static_cast<int>(columns_.size()));
    columns_.push_back(std::move(c));
  }
  if (recent.size() < 16)
    recent.emplace_back(name, found.value());
  return columns_[static_cast<std::size_t>(found.value())];
}

std::uint16_t GraphRecords::variant(Column* c, Type type) {
  for (std::size_t v = 0; v < c->types.size(); ++v)
    if (c->types[v] == type)
      return static_cast<std::uint16_t>(v);
  c->types.push_back(type);
  return static_cast<std::uint16_t>(c->types.size() - 1);
}

template <typename T>
void GraphRecords::put(std::vector<T>* values, int element, const T& value, const T& fill) {
  const auto at = static_cast<std::size_t>(element);
  if (values->size() == at) { // the element after the last, as readers mostly go
    values->push_back(value);
    return;
  }
  if (values->size() < at)
    values->resize(at + 1, fill);
  (*values)[at] = value;
}

bool GraphRecords::leftOut(const QString& name) {
  // The viewer's own drawing properties are built from the drawing data; a
  // save keeps view... names for them, and a key needs a name.
  if (!name.isEmpty() && !name.startsWith(QLatin1String("view")))
    return false;
  if (!leftOut_.contains(name))
    leftOut_ << name;
  return true;
}

int GraphRecords::columnOf(bool forNodes, const QString& name) {
  if (leftOut(name))
    return -1;
  Column& c = column(forNodes, name);
  return static_cast<int>(&c - columns_.data());
}

void GraphRecords::setNumber(bool forNodes, int element, const QString& name, Type type, double number) {
  setNumberIn(columnOf(forNodes, name), element, type, number);
}

void GraphRecords::setText(bool forNodes, int element, const QString& name, const QString& text) {
  setTextIn(columnOf(forNodes, name), element, text);
}

void GraphRecords::setNumberIn(int column, int element, Type type, double number) {
  if (column < 0)
    return;
  if (type == Type::String) {
    setTextIn(column, element, numberAsText(Type::Double, number));
    return;
  }
  Column& c = columns_[static_cast<std::size_t>(column)];
  put(&c.variantOf, element, variant(&c, type), GraphMLSchema::Absent);
  put(&c.numbers, element, number, 0.0);
  if (c.hasText)
    put(&c.texts, element, numberAsText(type, number), QString());
}

void GraphRecords::setTextIn(int column, int element, const QString& text) {
  if (column < 0)
    return;
  Column& c = columns_[static_cast<std::size_t>(column)];
  if (!c.hasText)
    numbersAsTexts(&c); // the numbers met so far become texts as they read back
  put(&c.variantOf, element, variant(&c, Type::String), GraphMLSchema::Absent);
  put(&c.texts, element, text, QString());
}

void GraphRecords::setPosition(int node, double x, double y, double z) {
  Drawing& d = drawing_[0];
  put(&d.hasPosition, node, char(1), char(0));
  const auto at = static_cast<std::size_t>(node) * 3;
  if (d.position.size() < at + 3)
    d.position.resize(at + 3, 0.0f);
  d.position[at] = static_cast<float>(x);
  d.position[at + 1] = static_cast<float>(y);
  d.position[at + 2] = static_cast<float>(z);
}

void GraphRecords::setSize(bool forNodes, int element, double width, double height, double depth) {
  Drawing& d = drawing_[forNodes ? 0 : 1];
  put(&d.hasSize, element, char(1), char(0));
  const auto at = static_cast<std::size_t>(element) * 3;
  if (d.size.size() < at + 3)
    d.size.resize(at + 3, 1.0f);
  d.size[at] = static_cast<float>(width);
  d.size[at + 1] = static_cast<float>(height);
  d.size[at + 2] = static_cast<float>(depth);
}

void GraphRecords::setColor(bool forNodes, int element, const Color& color) {
  Drawing& d = drawing_[forNodes ? 0 : 1];
  put(&d.hasColor, element, char(1), char(0));
  put(&d.color, element, color, Color());
}

void GraphRecords::setLabel(bool forNodes, int element, const QString& label) {
  Drawing& d = drawing_[forNodes ? 0 : 1];
  put(&d.hasLabel, element, char(1), char(0));
  put(&d.label, element, label, QString());
}

// Numbers under drawing names are drawing data, as GraphMLReader takes them
// (x, y, z a node's position; size, width, height, depth its size; r, g, b
// its colour), where the file's own drawing (graphics, pos, ...) gave none.
void GraphRecords::applyDrawingNames(Graph* g) {
  std::vector<char> given[2][3]; // per domain: positions, sizes, colours the reader set
  for (int d = 0; d < 2; ++d) {
    given[d][0] = drawing_[d].hasPosition;
    given[d][1] = drawing_[d].hasSize;
    given[d][2] = drawing_[d].hasColor;
  }
  const auto isGiven = [&](int d, int what, std::size_t i) {
    return i < given[d][what].size() && given[d][what][i];
  };
  const auto* sizes = g->getLocalProperty<SizeProperty>(GlGraphInputData::SIZE_PROPERTY);
  const Size defaultSize[2] = {sizes->getNodeDefaultValue(), sizes->getEdgeDefaultValue()};
  Color defaultColor[2];
  for (const Column& c : columns_)
    if (c.drawing && !c.hasText && (c.name == QLatin1String("r") || c.name == QLatin1String("g") || c.name == QLatin1String("b"))) {
      const auto* colors = g->getLocalProperty<ColorProperty>(GlGraphInputData::COLOR_PROPERTY);
      defaultColor[0] = colors->getNodeDefaultValue();
      defaultColor[1] = colors->getEdgeDefaultValue();
      break;
    }
  for (const Column& c : columns_) {
    if (!c.drawing || c.hasText)
      continue;
    const int d = c.forNodes ? 0 : 1;
    Drawing& drawing = drawing_[d];
    const QString& n = c.name;
    const int axis = n == QLatin1String("x") ? 0 : n == QLatin1String("y") ? 1 : n == QLatin1String("z") ? 2 : -1;
    const int side = n == QLatin1String("width") ? 0 : n == QLatin1String("height") ? 1 : n == QLatin1String("depth") ? 2
                     : n == QLatin1String("size") ? 3 : -1;
    const int channel = n == QLatin1String("r") ? 0 : n == QLatin1String("g") ? 1 : n == QLatin1String("b") ? 2 : -1;
    for (std::size_t i = 0; i < c.variantOf.size(); ++i) {
      if (c.variantOf[i] == GraphMLSchema::Absent)
        continue;
      const double v = c.numbers[i];
      const int e = static_cast<int>(i);
      if (axis >= 0 && c.forNodes && !isGiven(d, 0, i)) {
        const bool had = i < drawing.hasPosition.size() && drawing.hasPosition[i];
        Coord p = had ? Coord{drawing.position[3 * i], drawing.position[3 * i + 1], drawing.position[3 * i + 2]} : Coord();
        (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = static_cast<float>(v);
        setPosition(e, p.x, p.y, p.z);
      } else if (side >= 0 && !isGiven(d, 1, i)) {
        const bool had = i < drawing.hasSize.size() && drawing.hasSize[i];
        Size z = had ? Size{drawing.size[3 * i], drawing.size[3 * i + 1], drawing.size[3 * i + 2]} : defaultSize[d];
        if (side == 3)
          z = Size{static_cast<float>(v), static_cast<float>(v), static_cast<float>(v)};
        else
          (side == 0 ? z.width : side == 1 ? z.height : z.depth) = static_cast<float>(v);
        setSize(c.forNodes, e, z.width, z.height, z.depth);
      } else if (channel >= 0 && !isGiven(d, 2, i)) {
        const bool had = i < drawing.hasColor.size() && drawing.hasColor[i];
        Color k = had ? drawing.color[i] : defaultColor[d];
        const std::uint8_t byte = graphml::colorComponent(v);
        (channel == 0 ? k.r : channel == 1 ? k.g : k.b) = byte;
        setColor(c.forNodes, e, k);
      }
    }
  }
}

// A new graph of a node per id and an edge per pair of ends, in their
// order, made in bulk: node i and edge i have id i.
std::unique_ptr<Graph> GraphRecords::addElements(std::vector<omx::node>* nodes, std::vector<omx::edge>* edges) const {
  // The ends as the graph takes them, made once.
  std::vector<std::pair<omx::node, omx::node>> ends;
  ends.reserve(edges_.size());
  for (const EdgeEnds& e : edges_)
    ends.emplace_back(omx::node(static_cast<unsigned>(e.source)), omx::node(static_cast<unsigned>(e.target)));
  std::unique_ptr<Graph> g = bulk::newGraph(static_cast<unsigned>(nodeIds_.size()), ends);
  nodes->reserve(nodeIds_.size());
  for (unsigned i = 0; i < nodeIds_.size(); ++i)
    nodes->push_back(omx::node(i));
  edges->reserve(edges_.size());
  for (unsigned i = 0; i < edges_.size(); ++i)
    edges->push_back(omx::edge(i));
  return g;
}

// Starts the schema afresh with the element counts and the node ids, which
// are kept only when they are not the ordinal ones (0, 1, ... or n0, n1, ...).
void GraphRecords::describeIds(GraphMLSchema* schema, std::size_t nodes, std::size_t edges) {
  *schema = GraphMLSchema();
  schema->nodes = static_cast<unsigned>(nodes);
  schema->edges = static_cast<unsigned>(edges);
  if (idsAreOrdinal(nodeIds_, QString()))
    schema->nodePrefix = QString();
  else if (!idsAreOrdinal(nodeIds_, "n"))
    schema->nodeIds = std::move(nodeIds_);
  schema->edgeIdsGiven = edges == 0;
}

// As GraphMLReader does: an element that the file gave no label gets the
// text of its "label" value, else of its "name" value.
void GraphRecords::labelsFromNames() {
  for (const char* name : {"name", "label"}) {
    for (int domain = 0; domain < 2; ++domain) {
      const int at = columnIndex_[domain].value(name, -1);
      if (at < 0)
        continue;
      const Column& c = columns_[static_cast<std::size_t>(at)];
      Drawing& d = drawing_[domain];
      const std::vector<char> given = d.hasLabel;
      for (std::size_t i = 0; i < c.variantOf.size(); ++i) {
        const bool explicitLabel = i < given.size() && given[i] && !derived_[domain].count(i);
        if (explicitLabel || c.variantOf[i] == GraphMLSchema::Absent || c.types[c.variantOf[i]] != Type::String)
          continue;
        setLabel(domain == 0, static_cast<int>(i), c.texts[i]);
        derived_[domain].insert(i);
      }
    }
  }
}

// Gives each number a column holds the text it reads back as, and marks the
// column as one of texts.
void GraphRecords::numbersAsTexts(Column* c) {
  c->hasText = true;
  c->texts.resize(c->variantOf.size());
  for (std::size_t i = 0; i < c->variantOf.size(); ++i)
    if (c->variantOf[i] != GraphMLSchema::Absent)
      c->texts[i] = numberAsText(c->types[c->variantOf[i]], c->numbers[i]);
}

// Text under x, y or size cannot be saved (a key of that name is drawing
// data): false, and the name is noted as left out. Under the other drawing
// names (DOT's width, ...) it is a string property, its numbers written as
// text, so that a save keeps no number that would read back as drawing data.
bool GraphRecords::settleDrawingText(Column* c) {
  if (c->name == QLatin1String("x") || c->name == QLatin1String("y") || c->name == QLatin1String("size")) {
    if (!leftOut_.contains(c->name))
      leftOut_ << c->name;
    return false;
  }
  c->drawing = false;
  c->types.assign(1, Type::String);
  for (std::uint16_t& v : c->variantOf)
    if (v != GraphMLSchema::Absent)
      v = 0;
  return true;
}

// Sets the values of a column that is no drawing data on the first count
// elements of its domain: a StringProperty when it holds text, else a
// DoubleProperty.
void GraphRecords::setProperty(const Column& c, std::size_t count, Graph* g) {
  const auto given = [&](std::size_t i) { return c.variantOf[i] != GraphMLSchema::Absent; };
  if (c.hasText)
    bulk::setValues(g->getLocalProperty<StringProperty>(c.name.toStdString()), c.forNodes, count, given,
                    [&](std::size_t i) { return c.texts[i].toStdString(); });
  else
    bulk::setValues(g->getLocalProperty<DoubleProperty>(c.name.toStdString()), c.forNodes, count, given,
                    [&](std::size_t i) { return c.numbers[i]; });
}

// One property per name: a string one when either domain holds text. Each
// column kept goes into the schema with its variants' types; drawing data
// goes there alone, any other column into a property of g as well.
void GraphRecords::buildColumns(Graph* g, const std::vector<omx::node>& nodes, const std::vector<omx::edge>& edges,
                                GraphMLSchema* schema) {
  QSet<QString> textNames;
  for (const Column& c : columns_)
    if (c.hasText)
      textNames.insert(c.name);
  for (Column& c : columns_) {
    const std::size_t count = c.forNodes ? nodes.size() : edges.size();
    if (c.drawing && c.hasText && !settleDrawingText(&c))
      continue;
    if (!c.drawing && !c.hasText && textNames.contains(c.name))
      numbersAsTexts(&c);
    GraphMLSchema::Column column;
    column.name = c.name;
    column.forNodes = c.forNodes;
    for (Type type : c.types)
      column.variants.push_back({typeName(type), false, QString()});
    c.variantOf.resize(count, GraphMLSchema::Absent);
    bool allFirst = true;
    for (std::uint16_t v : c.variantOf)
      allFirst = allFirst && v == 0;
    if (c.drawing && !c.hasText) {
      column.drawing = true;
      c.numbers.resize(count, 0.0);
      column.values = c.numbers;
    } else {
      setProperty(c, count, g);
    }
    if (!allFirst)
      column.variantOf = c.variantOf; // still read by applyDrawingNames()
    schema->columns.push_back(std::move(column));
  }
}

// Sets the sizes, colours and labels of one domain's elements that have them.
void GraphRecords::applyDrawingOf(int domain, Graph* g) const {
  const Drawing& d = drawing_[domain];
  const bool forNodes = domain == 0;
  if (!d.hasSize.empty())
    bulk::setValues(
        g->getLocalProperty<SizeProperty>(GlGraphInputData::SIZE_PROPERTY), forNodes, d.hasSize.size(),
        [&](std::size_t i) { return d.hasSize[i] != 0; },
        [&](std::size_t i) { return Size{d.size[3 * i], d.size[3 * i + 1], d.size[3 * i + 2]}; });
  if (!d.hasColor.empty())
    bulk::setValues(
        g->getLocalProperty<ColorProperty>(GlGraphInputData::COLOR_PROPERTY), forNodes, d.hasColor.size(),
        [&](std::size_t i) { return d.hasColor[i] != 0; }, [&](std::size_t i) { return d.color[i]; });
  if (!d.hasLabel.empty())
    bulk::setValues(
        g->getLocalProperty<StringProperty>(GlGraphInputData::LABEL_PROPERTY), forNodes, d.hasLabel.size(),
        [&](std::size_t i) { return d.hasLabel[i] != 0; }, [&](std::size_t i) { return d.label[i].toStdString(); });
}

// Sets the drawing data on g: node positions, then each domain's sizes,
// colours and labels; content says whether positions and sizes were read.
void GraphRecords::applyDrawing(Graph* g, GraphFileContent* content) const {
  const Drawing& nd = drawing_[0];
  bulk::setValues(
      g->getLocalProperty<LayoutProperty>(GlGraphInputData::LAYOUT_PROPERTY), true, nd.hasPosition.size(),
      [&](std::size_t i) { return nd.hasPosition[i] != 0; },
      [&](std::size_t i) { return Coord{nd.position[3 * i], nd.position[3 * i + 1], nd.position[3 * i + 2]}; });
  content->positionsRead = !nd.hasPosition.empty();
  content->sizesRead = !nd.hasSize.empty();
  for (int domain = 0; domain < 2; ++domain)
    applyDrawingOf(domain, g);
}

// Arrowheads: on every edge of a directed graph but those set undirected.
void GraphRecords::applyArrows(Graph* g, const std::vector<omx::edge>& edges) const {
  auto* arrow = g->getLocalProperty<IntegerProperty>(GlGraphInputData::ARROW_PROPERTY);
  arrow->setAllEdgeValue(directed_ ? 1 : 0);
  for (int e : undirected_)
    arrow->setEdgeValue(edges[static_cast<std::size_t>(e)], 0);
}

// A note in content naming the values left out, if any were.
void GraphRecords::noteLeftOut(GraphFileContent* content, const QString& path) const {
  if (leftOut_.isEmpty())
    return;
  QStringList names;
  for (const QString& name : leftOut_)
    names << (name.isEmpty() ? QString("(no name)") : name);
  content->notes << QString("%1: values left out, since the viewer draws from properties of their names, "
                            "they are text under a drawing name or a key needs a name: %2")
                        .arg(path, names.join(", "));
}

void GraphRecords::build(GraphFileContent* content, const QString& path) {
  std::vector<omx::node> nodes;
  std::vector<omx::edge> edges;
  std::unique_ptr<Graph> g = addElements(&nodes, &edges);
  describeIds(&content->schema, nodes.size(), edges.size());
  labelsFromNames();
  buildColumns(g.get(), nodes, edges, &content->schema);
  applyDrawingNames(g.get());
  applyDrawing(g.get(), content);
  applyArrows(g.get(), edges);
  content->graph = std::move(g);
  noteLeftOut(content, path);
  *this = GraphRecords();
}

} // namespace omx::viewer
