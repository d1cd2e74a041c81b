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

std::unique_ptr<Graph> Parser::build(GraphMLSchema* schema) {
  // Every edge's ends, now that every node is known.
  std::vector<std::pair<int, int>> ends(edges_.size());
  QHash<QString, int> edgeIds;
  edgeIds.reserve(static_cast<int>(edges_.size()));
  for (std::size_t i = 0; i < edges_.size(); ++i) {
    const Element& e = edges_[i];
    const int source = nodeIndex_.value(e.source, -1);
    const int target = nodeIndex_.value(e.target, -1);
    if (source < 0 || target < 0) {
      fail(e.line, QString("edge %1 goes to the node '%2', which the file does not declare")
                       .arg(e.id.isEmpty() ? QString("'%1' -> '%2'").arg(e.source, e.target)
                                           : QString("'%1'").arg(e.id),
                            source < 0 ? e.source : e.target));
      return nullptr;
    }
    if (!e.id.isEmpty()) {
      const auto twice = edgeIds.constFind(e.id);
      if (twice != edgeIds.constEnd()) {
        fail(e.line, QString("the edge id '%1' is used twice (first on line %2)")
                         .arg(e.id)
                         .arg(edges_[twice.value()].line));
        return nullptr;
      }
      edgeIds.insert(e.id, static_cast<int>(i));
    }
    ends[i] = {source, target};
  }
  if (nestedEdgeLine_ > 0)
    note(nestedEdgeLine_, "edges inside a node of the hierarchy are read into the one graph");

  std::unique_ptr<Graph> graph(newGraph());
  std::vector<node> nodes(nodes_.size());
  std::vector<edge> edges(edges_.size());
  for (std::size_t i = 0; i < nodes_.size(); ++i)
    nodes[i] = graph->addNode();
  for (std::size_t i = 0; i < edges_.size(); ++i)
    edges[i] = graph->addEdge(nodes[ends[i].first], nodes[ends[i].second]);

  *schema = GraphMLSchema();
  schema->nodes = static_cast<unsigned>(nodes_.size());
  schema->edges = static_cast<unsigned>(edges_.size());
  schema->nodeIds.reserve(nodes_.size());
  for (const Element& n : nodes_)
    schema->nodeIds.push_back(n.id);
  schema->edgeIds.reserve(edges_.size());
  for (const Element& e : edges_)
    schema->edgeIds.push_back(e.id);

  // One property per title, a text one as soon as one attribute of that
  // title holds text; one column per title and class, a variant per
  // attribute, in the order they were declared.
  std::map<QString, std::vector<int>> byTitle;
  for (std::size_t a = 0; a < attributes_.size(); ++a)
    byTitle[attributes_[a].title].push_back(static_cast<int>(a));
  std::vector<int> variantIndex(attributes_.size(), 0);
  std::vector<int> columnOf(attributes_.size(), -1);
  std::vector<DoubleProperty*> numbers(attributes_.size(), nullptr);
  std::vector<StringProperty*> texts(attributes_.size(), nullptr);
  for (const auto& [title, members] : byTitle) {
    bool text = false;
    for (int a : members)
      text |= attributes_[a].form == Form::Text || attributes_[a].form == Form::Boolean;
    const std::string name = title.toStdString();
    DoubleProperty* number = text ? nullptr : graph->getLocalProperty<DoubleProperty>(name);
    StringProperty* string = text ? graph->getLocalProperty<StringProperty>(name) : nullptr;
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
        variantIndex[a] = static_cast<int>(record.variants.size());
        record.variants.push_back({attribute.graphmlType, attribute.hasDefault, attribute.defaultText});
        columnOf[a] = column;
        numbers[a] = number;
        texts[a] = string;
        if (attribute.hasDefault) {
          if (number && forNodes)
            number->setAllNodeValue(attribute.defaultNumber);
          else if (number)
            number->setAllEdgeValue(attribute.defaultNumber);
          else if (forNodes)
            string->setAllNodeValue(attribute.defaultText.toStdString());
          else
            string->setAllEdgeValue(attribute.defaultText.toStdString());
        }
        if (!attribute.id.isEmpty()) {
          schema->formatValues.emplace_back(GexfNames::typeValue(forNodes, title), attribute.type);
          schema->formatValues.emplace_back(GexfNames::idValue(forNodes, title), attribute.id);
        }
      }
    }
  }

  // The values, in the order the file gave them (the last one of a title
  // wins, as label and weight do over attributes of those titles); timed
  // values into "TITLE@spells".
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
        schema->columns[columnOf[value.attribute]].variantOf[i] =
            static_cast<std::uint16_t>(variantIndex[value.attribute]);
        if (DoubleProperty* number = numbers[value.attribute]) {
          if (forNodes)
            number->setNodeValue(nodes[i], value.number);
          else
            number->setEdgeValue(edges[i], value.number);
        } else if (forNodes) {
          texts[value.attribute]->setNodeValue(nodes[i], value.text.toStdString());
        } else {
          texts[value.attribute]->setEdgeValue(edges[i], value.text.toStdString());
        }
      }
    }
  }
  for (const auto& [key, column] : timed) {
    const std::string name = (key.first + GexfNames::TIMED_SUFFIX).toStdString();
    addTextColumn(graph.get(), nodes, edges, name.c_str(), key.second, column, schema);
  }

  // The time and hierarchy data of the elements, and what viz gives as text.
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
    addTextColumn(graph.get(), nodes, edges, GexfNames::INTERVAL, forNodes, interval, schema);
    addTextColumn(graph.get(), nodes, edges, GexfNames::SPELLS, forNodes, spells, schema);
    addTextColumn(graph.get(), nodes, edges, GexfNames::SHAPE, forNodes, shape, schema);
    addTextColumn(graph.get(), nodes, edges, GexfNames::KIND, forNodes, kind, schema);
    addTextColumn(graph.get(), nodes, edges, GexfNames::PARENTS, forNodes, parents, schema);
  }
  schema->formatValues.emplace_back(GexfNames::VERSION_VALUE, version_);
  // A file that names no timeformat has GEXF's default.
  schema->formatValues.emplace_back(GexfNames::TIMEFORMAT_VALUE, timeformat_.isEmpty() ? QString("double") : timeformat_);

  // The drawing.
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
    layout->setNodeValue(nodes[i], Coord{n.position[0], n.position[1], n.position[2]});
    if (n.hasSize)
      sizes->setNodeValue(nodes[i], Size{n.size, n.size, n.size});
    if (n.hasColor)
      colors->setNodeValue(nodes[i], n.color);
  }
  if (positionsRead_ && unplaced > 0)
    note(firstUnplaced, QString("%1 of %2 nodes have no viz:position, which is then 0,0 (the first on this line)")
                            .arg(unplaced)
                            .arg(nodes_.size()));
  auto* arrows = graph->getLocalProperty<IntegerProperty>(GlGraphInputData::ARROW_PROPERTY);
  const int arrowDefault = mutualDefault_ ? 3 : directed_ ? 1 : 0;
  for (std::size_t i = 0; i < edges_.size(); ++i) {
    const Element& e = edges_[i];
    arrows->setEdgeValue(edges[i], e.arrow >= 0 ? e.arrow : arrowDefault);
    if (e.hasSize)
      sizes->setEdgeValue(edges[i], Size{e.size, e.size, e.size});
    if (e.hasColor)
      colors->setEdgeValue(edges[i], e.color);
  }
  if (auto* labels = graph->getProperty(GexfNames::LABEL)) {
    auto* text = dynamic_cast<StringProperty*>(labels);
    auto* view = graph->getLocalProperty<StringProperty>(GlGraphInputData::LABEL_PROPERTY);
    if (text) {
      for (std::size_t i = 0; i < nodes.size(); ++i)
        view->setNodeValue(nodes[i], text->getNodeValue(nodes[i]));
      for (std::size_t i = 0; i < edges.size(); ++i)
        view->setEdgeValue(edges[i], text->getEdgeValue(edges[i]));
    }
  }
  return graph;
}

} // namespace omx::viewer::gexf
