// The graph from the parser's records: its elements, a property per
// attribute title, the time data as text, the drawing, and the schema that
// the writers need to save it as it was read.
#include "GexfParser.h"

#include <map>

#include <ormel/ColorProperty.h>
#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>

#include "GexfNames.h"

namespace omx::viewer::gexf {
namespace {

// A text property and its column, for values only some elements have.
struct TextColumn {
  std::vector<QString> values;
  bool any = false;
};

void addTextColumn(Graph* graph, const std::vector<node>& nodes, const std::vector<edge>& edges, const char* name,
                   bool forNodes, const TextColumn& column, GraphMLSchema* schema) {
  if (!column.any)
    return;
  auto* property = graph->getLocalProperty<StringProperty>(name);
  GraphMLSchema::Column record;
  record.name = name;
  record.forNodes = forNodes;
  record.variants.push_back({"string", false, QString()});
  record.variantOf.assign(column.values.size(), GraphMLSchema::Absent);
  for (std::size_t i = 0; i < column.values.size(); ++i) {
    if (column.values[i].isNull())
      continue;
    record.variantOf[i] = 0;
    if (forNodes)
      property->setNodeValue(nodes[i], column.values[i].toStdString());
    else
      property->setEdgeValue(edges[i], column.values[i].toStdString());
  }
  schema->columns.push_back(std::move(record));
}

} // namespace

// The graph being built and its elements, in the order of the records.
struct Parser::Made {
  std::unique_ptr<Graph> graph;
  std::vector<node> nodes;
  std::vector<edge> edges;
};

// Where the values of one attribute go: its column of the schema, its key
// there, and the property of its title (a number or a text one).
struct Parser::AttributeTarget {
  int column = -1;
  int variant = 0;
  DoubleProperty* number = nullptr;
  StringProperty* text = nullptr;
};

std::unique_ptr<Graph> Parser::build(GraphMLSchema* schema) {
  std::vector<std::pair<int, int>> ends;
  if (!resolveEnds(&ends))
    return nullptr;
  if (nestedEdgeLine_ > 0)
    note(nestedEdgeLine_, "edges inside a node of the hierarchy are read into the one graph");

  Made made;
  made.graph.reset(newGraph());
  made.nodes.resize(nodes_.size());
  made.edges.resize(edges_.size());
  for (std::size_t i = 0; i < nodes_.size(); ++i)
    made.nodes[i] = made.graph->addNode();
  for (std::size_t i = 0; i < edges_.size(); ++i)
    made.edges[i] = made.graph->addEdge(made.nodes[ends[i].first], made.nodes[ends[i].second]);

  startSchema(schema);
  std::vector<AttributeTarget> targets;
  addAttributeColumns(&made, schema, &targets);
  setAttributeValues(&made, targets, schema);
  addElementTexts(&made, schema);
  for (const auto& [name, text] : graphValues_)
    schema->setGraphValue(name, "string", text);
  schema->direction = directed_ ? GraphMLSchema::Direction::Directed : GraphMLSchema::Direction::Undirected;
  schema->formatValues.emplace_back(GexfNames::VERSION_VALUE, version_);
  // A file that names no timeformat has GEXF's default.
  schema->formatValues.emplace_back(GexfNames::TIMEFORMAT_VALUE, timeformat_.isEmpty() ? QString("double") : timeformat_);
  setDrawing(&made);
  return std::move(made.graph);
}

// Every edge's ends, now that every node is known: the indices of its
// source and target in nodes_. False, with the error set, for an edge to an
// undeclared node or an edge id used twice.
bool Parser::resolveEnds(std::vector<std::pair<int, int>>* ends) {
  ends->assign(edges_.size(), {0, 0});
  QHash<QString, int> edgeIds;
  edgeIds.reserve(static_cast<int>(edges_.size()));
  for (std::size_t i = 0; i < edges_.size(); ++i) {
    const Element& e = edges_[i];
    const int source = nodeIndex_.value(e.source, -1);
    const int target = nodeIndex_.value(e.target, -1);
    if (source < 0 || target < 0)
      return fail(e.line, QString("edge %1 goes to the node '%2', which the file does not declare")
                              .arg(e.id.isEmpty() ? QString("'%1' -> '%2'").arg(e.source, e.target)
                                                  : QString("'%1'").arg(e.id),
                                   source < 0 ? e.source : e.target));
    if (!e.id.isEmpty()) {
      const auto twice = edgeIds.constFind(e.id);
      if (twice != edgeIds.constEnd())
        return fail(e.line, QString("the edge id '%1' is used twice (first on line %2)")
                                .arg(e.id)
                                .arg(edges_[twice.value()].line));
      edgeIds.insert(e.id, static_cast<int>(i));
    }
    (*ends)[i] = {source, target};
  }
  return true;
}

// A fresh schema with the element counts and ids as the file gave them.
void Parser::startSchema(GraphMLSchema* schema) const {
  *schema = GraphMLSchema();
  schema->nodes = static_cast<unsigned>(nodes_.size());
  schema->edges = static_cast<unsigned>(edges_.size());
  schema->nodeIds.reserve(nodes_.size());
  for (const Element& n : nodes_)
    schema->nodeIds.push_back(n.id);
  schema->edgeIds.reserve(edges_.size());
  for (const Element& e : edges_)
    schema->edgeIds.push_back(e.id);
}

// One property per title, a text one as soon as one attribute of that
// title holds text; one column per title and class, a variant per
// attribute, in the order they were declared. *targets gets, for each
// attribute, where its values go; the defaults are set here.
void Parser::addAttributeColumns(Made* made, GraphMLSchema* schema, std::vector<AttributeTarget>* targets) const {
  std::map<QString, std::vector<int>> byTitle;
  for (std::size_t a = 0; a < attributes_.size(); ++a)
    byTitle[attributes_[a].title].push_back(static_cast<int>(a));
  targets->assign(attributes_.size(), AttributeTarget());
  for (const auto& [title, members] : byTitle) {
    bool text = false;
    for (int a : members)
      text |= attributes_[a].form == Form::Text || attributes_[a].form == Form::Boolean;
    const std::string name = title.toStdString();
    DoubleProperty* number = text ? nullptr : made->graph->getLocalProperty<DoubleProperty>(name);
    StringProperty* string = text ? made->graph->getLocalProperty<StringProperty>(name) : nullptr;
    for (bool forNodes : {true, false}) {
      int column = -1;
      for (int a : members) {
        const Attribute& attribute = attributes_[a];
        if (attribute.forNodes != forNodes)
          continue;
        if (column < 0) {
          column = static_cast<int>(schema->columns.size());
          GraphMLSchema::Column record;
          record.name = title;
          record.forNodes = forNodes;
          record.variantOf.assign(forNodes ? nodes_.size() : edges_.size(), GraphMLSchema::Absent);
          schema->columns.push_back(std::move(record));
        }
        GraphMLSchema::Column& record = schema->columns[column];
        AttributeTarget& target = (*targets)[a];
        target.variant = static_cast<int>(record.variants.size());
        record.variants.push_back({attribute.graphmlType, attribute.hasDefault, attribute.defaultText});
        target.column = column;
        target.number = number;
        target.text = string;
        if (attribute.hasDefault)
          setDefault(attribute, target);
        if (!attribute.id.isEmpty()) {
          schema->formatValues.emplace_back(GexfNames::typeValue(forNodes, title), attribute.type);
          schema->formatValues.emplace_back(GexfNames::idValue(forNodes, title), attribute.id);
        }
      }
    }
  }
}

// An attribute's declared default as the default of its property's class.
void Parser::setDefault(const Attribute& attribute, const AttributeTarget& target) {
  if (target.number && attribute.forNodes)
    target.number->setAllNodeValue(attribute.defaultNumber);
  else if (target.number)
    target.number->setAllEdgeValue(attribute.defaultNumber);
  else if (attribute.forNodes)
    target.text->setAllNodeValue(attribute.defaultText.toStdString());
  else
    target.text->setAllEdgeValue(attribute.defaultText.toStdString());
}

// The values, in the order the file gave them (the last one of a title
// wins, as label and weight do over attributes of those titles); timed
// values into "TITLE@spells".
void Parser::setAttributeValues(Made* made, const std::vector<AttributeTarget>& targets,
                                GraphMLSchema* schema) const {
  std::map<std::pair<QString, bool>, TextColumn> timed;
  for (bool forNodes : {true, false}) {
    const std::vector<Element>& elements = forNodes ? nodes_ : edges_;
    for (std::size_t i = 0; i < elements.size(); ++i) {
      for (const Value& value : elements[i].values) {
        const Attribute& attribute = attributes_[value.attribute];
        if (value.timed) {
          TextColumn& column = timed[{attribute.title, forNodes}];
          if (column.values.empty())
            column.values.resize(elements.size());
          QString& list = column.values[i];
          GexfTime time;
          GexfTime::parse(value.time, &time);
          list = (list.isNull() ? QString("") : list + ';') + GexfTime::timedText(time, value.text);
          column.any = true;
          continue;
        }
        const AttributeTarget& target = targets[value.attribute];
        schema->columns[target.column].variantOf[i] = static_cast<std::uint16_t>(target.variant);
        if (DoubleProperty* number = target.number) {
          if (forNodes)
            number->setNodeValue(made->nodes[i], value.number);
          else
            number->setEdgeValue(made->edges[i], value.number);
        } else if (forNodes) {
          target.text->setNodeValue(made->nodes[i], value.text.toStdString());
        } else {
          target.text->setEdgeValue(made->edges[i], value.text.toStdString());
        }
      }
    }
  }
  for (const auto& [key, column] : timed) {
    const std::string name = (key.first + GexfNames::TIMED_SUFFIX).toStdString();
    addTextColumn(made->graph.get(), made->nodes, made->edges, name.c_str(), key.second, column, schema);
  }
}

// The time and hierarchy data of the elements, and what viz gives as text,
// each into a text property of GexfNames with its column.
void Parser::addElementTexts(Made* made, GraphMLSchema* schema) const {
  for (bool forNodes : {true, false}) {
    const std::vector<Element>& elements = forNodes ? nodes_ : edges_;
    TextColumn interval, spells, shape, kind, parents;
    for (TextColumn* c : {&interval, &spells, &shape, &kind, &parents})
      c->values.resize(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
      const Element& e = elements[i];
      auto set = [i](TextColumn* column, bool given, const QString& text) {
        if (given) {
          column->values[i] = text.isNull() ? QString("") : text;
          column->any = true;
        }
      };
      set(&interval, !e.interval.isEmpty(), e.interval);
      set(&spells, !e.spells.isEmpty(), e.spells.join(';'));
      set(&shape, !e.shape.isEmpty(), e.shape);
      set(&kind, !e.kind.isEmpty(), e.kind);
      set(&parents, !e.parents.isEmpty(), e.parents.join(';'));
    }
    Graph* graph = made->graph.get();
    addTextColumn(graph, made->nodes, made->edges, GexfNames::INTERVAL, forNodes, interval, schema);
    addTextColumn(graph, made->nodes, made->edges, GexfNames::SPELLS, forNodes, spells, schema);
    addTextColumn(graph, made->nodes, made->edges, GexfNames::SHAPE, forNodes, shape, schema);
    addTextColumn(graph, made->nodes, made->edges, GexfNames::KIND, forNodes, kind, schema);
    addTextColumn(graph, made->nodes, made->edges, GexfNames::PARENTS, forNodes, parents, schema);
  }
}

// The drawing: positions, sizes and colors of the nodes, arrowheads, sizes
// and colors of the edges, and the labels shown.
void Parser::setDrawing(Made* made) {
  Graph* graph = made->graph.get();
  auto* layout = graph->getLocalProperty<LayoutProperty>(GlGraphInputData::LAYOUT_PROPERTY);
  auto* sizes = graph->getLocalProperty<SizeProperty>(GlGraphInputData::SIZE_PROPERTY);
  auto* colors = graph->getLocalProperty<ColorProperty>(GlGraphInputData::COLOR_PROPERTY);
  int unplaced = 0;
  int firstUnplaced = 0;
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    const Element& n = nodes_[i];
    positionsRead_ |= n.hasPosition;
    sizesRead_ |= n.hasSize;
    if (!n.hasPosition && unplaced++ == 0)
      firstUnplaced = n.line;
    layout->setNodeValue(made->nodes[i], Coord{n.position[0], n.position[1], n.position[2]});
    if (n.hasSize)
      sizes->setNodeValue(made->nodes[i], Size{n.size, n.size, n.size});
    if (n.hasColor)
      colors->setNodeValue(made->nodes[i], n.color);
  }
  if (positionsRead_ && unplaced > 0)
    note(firstUnplaced, QString("%1 of %2 nodes have no viz:position, which is then 0,0 (the first on this line)")
                            .arg(unplaced)
                            .arg(nodes_.size()));
  auto* arrows = graph->getLocalProperty<IntegerProperty>(GlGraphInputData::ARROW_PROPERTY);
  const int arrowDefault = mutualDefault_ ? 3 : directed_ ? 1 : 0;
  for (std::size_t i = 0; i < edges_.size(); ++i) {
    const Element& e = edges_[i];
    arrows->setEdgeValue(made->edges[i], e.arrow >= 0 ? e.arrow : arrowDefault);
    if (e.hasSize)
      sizes->setEdgeValue(made->edges[i], Size{e.size, e.size, e.size});
    if (e.hasColor)
      colors->setEdgeValue(made->edges[i], e.color);
  }
  showLabels(made);
}

// The labels read as the labels shown, when they are text.
void Parser::showLabels(Made* made) const {
  Graph* graph = made->graph.get();
  if (auto* labels = graph->getProperty(GexfNames::LABEL)) {
    auto* text = dynamic_cast<StringProperty*>(labels);
    auto* view = graph->getLocalProperty<StringProperty>(GlGraphInputData::LABEL_PROPERTY);
    if (text) {
      for (std::size_t i = 0; i < made->nodes.size(); ++i)
        view->setNodeValue(made->nodes[i], text->getNodeValue(made->nodes[i]));
      for (std::size_t i = 0; i < made->edges.size(); ++i)
        view->setEdgeValue(made->edges[i], text->getEdgeValue(made->edges[i]));
    }
  }
}

} // namespace omx::viewer::gexf
