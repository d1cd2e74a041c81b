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

#include "GraphMLKeys.h"
#include "GraphMLValueText.h"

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

// Whether every id is prefix + its place: such ids need not be kept.
bool idsAreOrdinal(const std::vector<QString>& ids, const QString& prefix) {
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (ids[i] != prefix + QString::number(i))
      return false;
  return true;
}

} // namespace

int GraphRecords::node(const QString& id, bool* added) {
  auto found = nodeIndex_.find(id);
  if (added)
    *added = found == nodeIndex_.end();
  if (found != nodeIndex_.end())
    return found.value();
  const int index = nodeCount();
  nodeIds_.push_back(id);
  nodeIndex_.insert(id, index);
  return index;
}

int GraphRecords::addEdge(int source, int target) {
  edges_.push_back({source, target});
  return edgeCount() - 1;
}

bool GraphRecords::numberType(const QString& text, Type* type, double* number) {
  bool ok = false;
  const qlonglong integer = text.toLongLong(&ok);
  if (ok) {
    *number = static_cast<double>(integer);
    *type = integer >= std::numeric_limits<int>::min() && integer <= std::numeric_limits<int>::max() ? Type::Int
                                                                                                     : Type::Long;
    return true;
  }
  *number = text.toDouble(&ok);
  *type = Type::Double;
  return ok;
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
  if (values->size() <= at)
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

void GraphRecords::setNumber(bool forNodes, int element, const QString& name, Type type, double number) {
  if (leftOut(name))
    return;
  if (type == Type::String) {
    setText(forNodes, element, name, numberAsText(Type::Double, number));
    return;
  }
  Column& c = column(forNodes, name);
  put(&c.variantOf, element, variant(&c, type), GraphMLSchema::Absent);
  put(&c.numbers, element, number, 0.0);
  if (c.hasText)
    put(&c.texts, element, numberAsText(type, number), QString());
}

void GraphRecords::setText(bool forNodes, int element, const QString& name, const QString& text) {
  if (leftOut(name))
    return;
  Column& c = column(forNodes, name);
  if (!c.hasText) {
    // The numbers met so far become texts as they read back.
    c.hasText = true;
    c.texts.resize(c.variantOf.size());
    for (std::size_t i = 0; i < c.variantOf.size(); ++i)
      if (c.variantOf[i] != GraphMLSchema::Absent)
        c.texts[i] = numberAsText(c.types[c.variantOf[i]], c.numbers[i]);
  }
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

void GraphRecords::build(GraphFileContent* content, const QString& path) {
  std::unique_ptr<Graph> g(newGraph());
  std::vector<omx::node> nodes;
  nodes.reserve(nodeIds_.size());
  for (std::size_t i = 0; i < nodeIds_.size(); ++i)
    nodes.push_back(g->addNode());
  std::vector<omx::edge> edges;
  edges.reserve(edges_.size());
  for (const EdgeEnds& ends : edges_)
    edges.push_back(g->addEdge(nodes[static_cast<std::size_t>(ends.source)],
                               nodes[static_cast<std::size_t>(ends.target)]));

  GraphMLSchema& schema = content->schema;
  schema = GraphMLSchema();
  schema.nodes = static_cast<unsigned>(nodes.size());
  schema.edges = static_cast<unsigned>(edges.size());
  if (idsAreOrdinal(nodeIds_, QString()))
    schema.nodePrefix = QString();
  else if (!idsAreOrdinal(nodeIds_, "n"))
    schema.nodeIds = std::move(nodeIds_);
  schema.edgeIdsGiven = edges.empty();

  // As GraphMLReader does: an element that the file gave no label gets the
  // text of its "label" value, else of its "name" value.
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

  // One property per name: a string one when either domain holds text.
  QSet<QString> textNames;
  for (const Column& c : columns_)
    if (c.hasText)
      textNames.insert(c.name);
  for (Column& c : columns_) {
    const std::size_t count = c.forNodes ? nodes.size() : edges.size();
    if (c.drawing && c.hasText) {
      // Text under x, y or size cannot be saved (a key of that name is drawing
      // data); under the other drawing names (DOT's width, ...) it is a string
      // property, its numbers written as text, so that a save keeps no number
      // that would read back as drawing data.
      if (c.name == QLatin1String("x") || c.name == QLatin1String("y") || c.name == QLatin1String("size")) {
        if (!leftOut_.contains(c.name))
          leftOut_ << c.name;
        continue;
      }
      c.drawing = false;
      c.types.assign(1, Type::String);
      for (std::uint16_t& v : c.variantOf)
        if (v != GraphMLSchema::Absent)
          v = 0;
    }
    if (!c.drawing && !c.hasText && textNames.contains(c.name)) {
      c.hasText = true;
      c.texts.resize(c.variantOf.size());
      for (std::size_t i = 0; i < c.variantOf.size(); ++i)
        if (c.variantOf[i] != GraphMLSchema::Absent)
          c.texts[i] = numberAsText(c.types[c.variantOf[i]], c.numbers[i]);
    }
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
    } else if (c.hasText) {
      auto* p = g->getLocalProperty<StringProperty>(c.name.toStdString());
      for (std::size_t i = 0; i < count; ++i) {
        if (c.variantOf[i] == GraphMLSchema::Absent)
          continue;
        const std::string text = c.texts[i].toStdString();
        if (c.forNodes)
          p->setNodeValue(nodes[i], text);
        else
          p->setEdgeValue(edges[i], text);
      }
    } else {
      auto* p = g->getLocalProperty<DoubleProperty>(c.name.toStdString());
      for (std::size_t i = 0; i < count; ++i) {
        if (c.variantOf[i] == GraphMLSchema::Absent)
          continue;
        if (c.forNodes)
          p->setNodeValue(nodes[i], c.numbers[i]);
        else
          p->setEdgeValue(edges[i], c.numbers[i]);
      }
    }
    if (!allFirst)
      column.variantOf = c.variantOf; // still read by applyDrawingNames()
    schema.columns.push_back(std::move(column));
  }

  applyDrawingNames(g.get());
  auto* layout = g->getLocalProperty<LayoutProperty>(GlGraphInputData::LAYOUT_PROPERTY);
  const Drawing& nd = drawing_[0];
  for (std::size_t i = 0; i < nd.hasPosition.size(); ++i)
    if (nd.hasPosition[i])
      layout->setNodeValue(nodes[i], Coord{nd.position[3 * i], nd.position[3 * i + 1], nd.position[3 * i + 2]});
  content->positionsRead = !nd.hasPosition.empty();
  content->sizesRead = !nd.hasSize.empty();
  for (int domain = 0; domain < 2; ++domain) {
    const Drawing& d = drawing_[domain];
    const bool forNodes = domain == 0;
    if (!d.hasSize.empty()) {
      auto* size = g->getLocalProperty<SizeProperty>(GlGraphInputData::SIZE_PROPERTY);
      for (std::size_t i = 0; i < d.hasSize.size(); ++i) {
        if (!d.hasSize[i])
          continue;
        const Size s{d.size[3 * i], d.size[3 * i + 1], d.size[3 * i + 2]};
        if (forNodes)
          size->setNodeValue(nodes[i], s);
        else
          size->setEdgeValue(edges[i], s);
      }
    }
    if (!d.hasColor.empty()) {
      auto* color = g->getLocalProperty<ColorProperty>(GlGraphInputData::COLOR_PROPERTY);
      for (std::size_t i = 0; i < d.hasColor.size(); ++i) {
        if (!d.hasColor[i])
          continue;
        if (forNodes)
          color->setNodeValue(nodes[i], d.color[i]);
        else
          color->setEdgeValue(edges[i], d.color[i]);
      }
    }
    if (!d.hasLabel.empty()) {
      auto* label = g->getLocalProperty<StringProperty>(GlGraphInputData::LABEL_PROPERTY);
      for (std::size_t i = 0; i < d.hasLabel.size(); ++i) {
        if (!d.hasLabel[i])
          continue;
        if (forNodes)
          label->setNodeValue(nodes[i], d.label[i].toStdString());
        else
          label->setEdgeValue(edges[i], d.label[i].toStdString());
      }
    }
  }
  auto* arrow = g->getLocalProperty<IntegerProperty>(GlGraphInputData::ARROW_PROPERTY);
  arrow->setAllEdgeValue(directed_ ? 1 : 0);
  for (int e : undirected_)
    arrow->setEdgeValue(edges[static_cast<std::size_t>(e)], 0);
  content->graph = std::move(g);
  if (!leftOut_.isEmpty()) {
    QStringList names;
    for (const QString& name : leftOut_)
      names << (name.isEmpty() ? QString("(no name)") : name);
    content->notes << QString("%1: values left out, since the viewer draws from properties of their names, "
                              "they are text under a drawing name or a key needs a name: %2")
                          .arg(path, names.join(", "));
  }
  *this = GraphRecords();
}

} // namespace omx::viewer
