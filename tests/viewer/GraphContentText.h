#pragma once

// Shared by the tests of the table and JSON readers: what a read gave, as
// short texts that a table of cases can spell out.

#include <QLocale>
#include <QString>
#include <QStringList>

#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/StringProperty.h>

#include "GraphFileFormat.h"

namespace omx::test {

inline QString nodeId(const viewer::GraphFileContent& c, unsigned i) {
  return c.schema.nodeIds.empty() ? c.schema.nodePrefix + QString::number(i) : c.schema.nodeIds[i];
}

// "a b c": the node ids in order.
inline QString nodeIds(const viewer::GraphFileContent& c) {
  QStringList ids;
  for (unsigned i = 0; i < c.graph->numberOfNodes(); ++i)
    ids << nodeId(c, i);
  return ids.join(' ');
}

// "a>b b>c": the edges' ends by id, in order.
inline QString edgeEnds(const viewer::GraphFileContent& c) {
  QStringList ends;
  for (unsigned i = 0; i < c.graph->numberOfEdges(); ++i) {
    const auto& [s, t] = c.graph->getEnds(edge(i));
    ends << nodeId(c, s.id) + '>' + nodeId(c, t.id);
  }
  return ends.join(' ');
}

// "1|2.5|x": a property's values on every node (edge), "-" where the file
// gave none; "no property" when there is none of that name, a type
// ("double:") before the values.
inline QString values(const viewer::GraphFileContent& c, const QString& name, bool forNodes) {
  PropertyInterface* p = c.graph->getProperty(name.toStdString());
  if (!p)
    return "no property";
  QStringList out;
  const unsigned count = forNodes ? c.graph->numberOfNodes() : c.graph->numberOfEdges();
  for (unsigned i = 0; i < count; ++i) {
    if (auto* d = dynamic_cast<DoubleProperty*>(p))
      out << QString::number(forNodes ? d->getNodeValue(node(i)) : d->getEdgeValue(edge(i)), 'g',
                         QLocale::FloatingPointShortest);
    else if (auto* s = dynamic_cast<StringProperty*>(p))
      out << QString::fromStdString(forNodes ? s->getNodeValue(node(i)) : s->getEdgeValue(edge(i)));
  }
  return QString::fromStdString(p->getTypename()) + ':' + out.join('|');
}

// "long,double": the types a column's values were read as; "no column".
inline QString schemaTypes(const viewer::GraphFileContent& c, const QString& name, bool forNodes) {
  for (const viewer::GraphMLSchema::Column& column : c.schema.columns) {
    if (column.name != name || column.forNodes != forNodes)
      continue;
    QStringList types;
    for (const auto& variant : column.variants)
      types << variant.type;
    return types.join(',') + (column.drawing ? " drawing" : "");
  }
  return "no column";
}

// "x,y x,y": node positions.
inline QString positions(const viewer::GraphFileContent& c) {
  auto* layout = c.graph->getProperty<LayoutProperty>(GlGraphInputData::LAYOUT_PROPERTY);
  QStringList out;
  for (unsigned i = 0; i < c.graph->numberOfNodes(); ++i) {
    const Coord p = layout->getNodeValue(node(i));
    out << QString("%1,%2").arg(double(p.x)).arg(double(p.y));
  }
  return out.join(' ');
}

// The arrowheads of the edges: "1 1 0".
inline QString arrows(const viewer::GraphFileContent& c) {
  auto* arrow = c.graph->getProperty<IntegerProperty>(GlGraphInputData::ARROW_PROPERTY);
  QStringList out;
  for (unsigned i = 0; i < c.graph->numberOfEdges(); ++i)
    out << QString::number(arrow->getEdgeValue(edge(i)));
  return out.join(' ');
}

// "title:string=karate year:long=1977": the graph's own values, a value
// given only by a key's default as "name:type=(default text)".
inline QString graphValues(const viewer::GraphMLSchema& schema) {
  QStringList out;
  for (const auto& v : schema.graphValues)
    out << QString("%1:%2=%3").arg(v.name, v.type, v.hasValue ? v.text : "(default " + v.defaultText + ')');
  return out.join(' ');
}

// "directed", "undirected" or "unknown": what the file said of its edges.
inline QString direction(const viewer::GraphMLSchema& schema) {
  using D = viewer::GraphMLSchema::Direction;
  return schema.direction == D::Directed ? "directed" : schema.direction == D::Undirected ? "undirected" : "unknown";
}

} // namespace omx::test
