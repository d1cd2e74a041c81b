// The graph from the parser's records: its elements, a property per metric
// or text key, and each element's values; the drawing properties' own steps
// are in GraphMLDrawingBuilder.cpp.
#include "GraphMLParser.h"

#include <string>

#include <QLocale>

#include <ormel/ColorProperty.h>
#include <ormel/DoubleProperty.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>

namespace omx::viewer::graphml {

// Works in a fixed order: the elements, the properties that the keys ask for, the drawing
// properties, and last each element's own data, which overwrite the defaults set before. The local
// unique_ptr owns the graph and Building only borrows it, so an error on the way discards the
// half-built graph and returns null.
std::unique_ptr<Graph> Parser::build() {
  std::unique_ptr<Graph> g(newGraph());
  Building b;
  b.graph = g.get();
  if (!addElements(&b))
    return nullptr;
  addKeyProperties(&b);
  placeNodes(&b);
  addSizes(&b);
  if (!addTextures(&b))
    return nullptr;
  addDrawingProperties(&b);
  setDrawingDefaults(&b);
  setArrowheads(&b);
  // b.nodes[i] was made from nodes_[i], so one index serves both. The invalid edge() here, and
  // node() below, tell applyDatum() which kind of element it has, by n.isValid(). These loops come
  // last because applyDatum() writes through b.size, b.color, b.layout and the like without
  // testing them for null.
  for (std::size_t i = 0; i < b.nodes.size(); ++i)
    if (!applyData(nodes_[i].data, b.nodes[i], edge(), b))
      return nullptr;
  for (std::size_t i = 0; i < b.edges.size(); ++i)
    if (!applyData(edges_[i].data, node(), b.edges[i], b))
      return nullptr;
  return g;
}

bool Parser::addElements(Building* b) {
  Graph* g = b->graph;
  b->nodes.reserve(nodes_.size());
  // All nodes are added first and in the order of their records, so that the index from
  // nodeOfEnd() can be used on b->nodes, even for an edge whose end is declared after it.
  for (std::size_t i = 0; i < nodes_.size(); ++i)
    b->nodes.push_back(g->addNode());
  b->edges.reserve(edges_.size());
  for (const EdgeRecord& record : edges_) {
    const int source = nodeOfEnd(record.source);
    const int target = nodeOfEnd(record.target);
    // When both ends are unknown the message names the source.
    if (source < 0 || target < 0)
      return fail(record.line, QString("edge '%1' -> '%2' refers to node '%3', which the file does not declare")
                                   .arg(endId(record.source), endId(record.target),
                                        endId(source < 0 ? record.source : record.target)));
    b->edges.push_back(g->addEdge(b->nodes[source], b->nodes[target]));
  }
  return true;
}

// One property per name; a name may have a key for nodes and one for edges.
// Notes on the way which drawing properties the keys ask for.
void Parser::addKeyProperties(Building* b) {
  Graph* g = b->graph;
  // One slot per key, in the order of keys_, as setPropertyValue() looks them up by datum.key. A
  // key fills a slot in one of the two lists at most; with neither, its data set no property.
  b->metrics.assign(keys_.size(), nullptr);
  b->texts.assign(keys_.size(), nullptr);
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    const Key& key = keys_[i];
    const std::string name = key.name.toStdString();
    switch (key.role) {
    case Role::Metric:
    case Role::Text:
      // A key of the graph alone makes no property; one used on elements does.
      if (!((key.domain | key.usedElsewhere) & (ForNodes | ForEdges)))
        break;
      b->haveLabels = b->haveLabels || key.labelRank > 0;
      // Asked by name and not by key: a numeric key goes into a StringProperty when its name is
      // marked as text, since a name has one property for nodes and edges. Its default is then
      // written as text too.
      if (textColumn_.value(key.name)) {
        b->texts[i] = g->getLocalProperty<StringProperty>(name);
        // A default reaches only the domain that the key declares. Use on other elements, noted in
        // usedElsewhere, makes the property but brings no default there.
        if (key.hasDefault && (key.domain & ForNodes))
          b->texts[i]->setAllNodeValue(key.defaultText.toStdString());
        if (key.hasDefault && (key.domain & ForEdges))
          b->texts[i]->setAllEdgeValue(key.defaultText.toStdString());
        break;
      }
      b->metrics[i] = g->getLocalProperty<DoubleProperty>(name);
      if (key.hasDefault && (key.domain & ForNodes))
        b->metrics[i]->setAllNodeValue(key.defaultNumber);
      if (key.hasDefault && (key.domain & ForEdges))
        b->metrics[i]->setAllEdgeValue(key.defaultNumber);
      break;
    case Role::X:
    case Role::Y:
      if (!(key.domain & ForNodes))
        break;
      b->havePositions = true;
      if (key.hasDefault) {
        if (key.role == Role::X) {
          b->defaultPosition.setX(key.defaultNumber);
          b->defaultX = true;
        } else {
          b->defaultPosition.setY(key.defaultNumber);
          b->defaultY = true;
        }
      }
      break;
    case Role::Size:
      // The first size key is taken, but a later one with a default replaces it: of three keys,
      // the second alone with a default, the second stays. The pointer leads into keys_, which
      // must not grow while Building is in use.
      if ((key.domain & ForNodes) && (!b->nodeSizeKey || key.hasDefault))
        b->nodeSizeKey = &key;
      if ((key.domain & ForEdges) && (!b->edgeSizeKey || key.hasDefault))
        b->edgeSizeKey = &key;
      break;
    case Role::Bends:
      if (!(key.domain & ForNodes))
        break;
      b->havePositions = true;
      if (key.hasDefault) {
        std::vector<Coord> point;
        parseBends(key.defaultText, &point);
        // Only a default of exactly one point is a position; any other number of points is passed
        // over. QPointF has no room for z, which finishElement() adds from the default text.
        if (point.size() == 1) {
          b->defaultPosition = QPointF(point[0].x, point[0].y);
          b->defaultX = b->defaultY = true;
        }
      }
      break;
    case Role::Texture: b->haveTextures = true; break;
    case Role::Color:
    case Role::Red:
    case Role::Green:
    case Role::Blue: b->haveColors = true; break;
    case Role::Label: b->haveLabels = true; break;
    case Role::Frame: b->haveFrames = true; break;
    default: break;
    }
  }
}

bool Parser::applyData(const std::vector<Datum>& data, node n, edge e, const Building& b) {
  // Holds what has to wait until all data of this element are seen. It points into the element's
  // records instead of copying them, and starts empty for each element.
  ElementValues values;
  for (const Datum& datum : data)
    if (!applyDatum(datum, n, e, b, &values))
      return false;
  finishElement(values, n, e, b);
  return true;
}

bool Parser::applyDatum(const Datum& datum, node n, edge e, const Building& b, ElementValues* values) {
  const Key& key = keys_[datum.key];
  switch (key.role) {
  case Role::Metric:
  case Role::Text: setPropertyValue(datum, n, e, b, values); break;
  case Role::Label:
    // The rank decides, not the order in the file; of two data with equal rank the first stays.
    if (key.labelRank > values->labelRank) {
      values->labelRank = key.labelRank;
      values->labelText = &datum.text;
    }
    break;
  case Role::Size:
    if (n.isValid())
      b.size->setNodeValue(n, cubeOf(datum.number));
    else
      b.size->setEdgeValue(e, cubeOf(datum.number));
    break;
  case Role::Width:
  case Role::Height:
  case Role::Depth:
    // Reads the stored size, changes it and writes it back, so it builds on the default or on an
    // earlier datum of the same element.
    if (n.isValid())
      b.size->setNodeValue(n, withSide(b.size->getNodeValue(n), key.role, datum.number));
    else
      b.size->setEdgeValue(e, withSide(b.size->getEdgeValue(e), key.role, datum.number));
    break;
  case Role::Red:
  case Role::Green:
  case Role::Blue:
    if (n.isValid())
      b.color->setNodeValue(n, withChannel(b.color->getNodeValue(n), key.role, datum.number));
    else
      b.color->setEdgeValue(e, withChannel(b.color->getEdgeValue(e), key.role, datum.number));
    break;
  case Role::Color:
    // A colour from a key that is not synthetic waits for finishElement() and so wins over red,
    // green and blue data in whatever order they come. A synthetic key's colour is written at
    // once, and channels that follow change it.
    if (!key.synthetic)
      values->packedColor = &datum;
    else if (n.isValid())
      b.color->setNodeValue(n, unpackColor(datum.number));
    else
      b.color->setEdgeValue(e, unpackColor(datum.number));
    break;
  case Role::Sizes: values->sides = &datum; break;
  case Role::Frame:
    if (n.isValid())
      b.frame->setNodeValue(n, static_cast<int>(datum.number));
    else
      b.frame->setEdgeValue(e, static_cast<int>(datum.number));
    break;
  case Role::Arrow:
    // An arrow value on a node is passed over.
    if (!n.isValid())
      b.arrow->setEdgeValue(e, static_cast<int>(datum.number));
    break;
  case Role::Z:
    values->gotZ = true;
    if (n.isValid()) {
      Coord c = b.layout->getNodeValue(n);
      c.z = static_cast<float>(datum.number);
      b.layout->setNodeValue(n, c);
    }
    break;
  case Role::Bends:
    // On an edge the points are its bends and are stored at once. On a node they stand for its
    // position, which waits so that it can replace what a z datum wrote.
    if (!n.isValid()) {
      std::vector<Coord> bends;
      parseBends(datum.text, &bends);
      b.layout->setEdgeValue(e, bends);
    } else {
      values->position = &datum;
    }
    break;
  case Role::Texture: {
    QString resolved;
    const QString problem = checkTexture(datum.text, datum.line, &resolved);
    // A texture with a problem fails the whole build, with the datum's line. What gets stored is
    // the resolved name, not the text of the file.
    if (!problem.isEmpty())
      return fail(datum.line, problem);
    if (n.isValid())
      b.texture->setNodeValue(n, resolved.toStdString());
    else
      b.texture->setEdgeValue(e, resolved.toStdString());
    break;
  }
  // Nothing is written for x and y here. The z case and finishElement() read the point back from
  // b.layout and change its z, so x and y have to be there before the data are applied.
  case Role::X:
  case Role::Y:
  case Role::Ignored: break;
  }
  return true;
}

void Parser::setPropertyValue(const Datum& datum, node n, edge e, const Building& b, ElementValues* values) {
  const Key& key = keys_[datum.key];
  if (DoubleProperty* metric = b.metrics[datum.key]) {
    if (n.isValid())
      metric->setNodeValue(n, datum.number);
    else
      metric->setEdgeValue(e, datum.number);
  } else if (StringProperty* texts = b.texts[datum.key]) {
    // A number whose key turned out to share a name with a string key.
    const std::string text =
        isNumeric(key.type) && datum.text.isNull()
            ? QString::number(datum.number, 'g', QLocale::FloatingPointShortest).toStdString()
            : datum.text.toStdString();
    if (n.isValid())
      texts->setNodeValue(n, text);
    else
      texts->setEdgeValue(e, text);
  }
  // Only a key kept as text can give the label here; a metric with a label rank is passed over.
  if (key.labelRank > values->labelRank && b.texts[datum.key]) {
    values->labelRank = key.labelRank;
    values->labelText = &datum.text;
  }
}

void Parser::finishElement(const ElementValues& values, node n, edge e, const Building& b) {
  // The z default fills in for nodes without a z datum. The point is read back first so that x and
  // y stay.
  if (n.isValid() && !values.gotZ && b.zDefault) {
    Coord c = b.layout->getNodeValue(n);
    c.z = static_cast<float>(b.zDefault->defaultNumber);
    b.layout->setNodeValue(n, c);
  }
  if (n.isValid() && (values.position || b.positionDefault)) {
    std::vector<Coord> point;
    parseBends(values.position ? values.position->text : b.positionDefault->defaultText, &point);
    // A node's own single point replaces x, y and z together, whatever a z datum said. The default
    // gives only its z, and only without a z datum: of a default (10, 20, 5), addKeyProperties()
    // took 10 and 20, and the 5 is set here, over the z default above.
    if (values.position && point.size() == 1) {
      b.layout->setNodeValue(n, point[0]);
    } else if (!values.position && point.size() == 1 && !values.gotZ) {
      Coord c = b.layout->getNodeValue(n);
      c.z = point[0].z;
      b.layout->setNodeValue(n, c);
    }
  }
  Size parsedSides;
  // Comes after the single size, width, height and depth data, so it replaces them; text that does
  // not parse leaves them standing.
  if (values.sides && parseSides(values.sides->text, &parsedSides)) {
    if (n.isValid())
      b.size->setNodeValue(n, parsedSides);
    else
      b.size->setEdgeValue(e, parsedSides);
  }
  if (values.packedColor) {
    if (n.isValid())
      b.color->setNodeValue(n, unpackColor(values.packedColor->number));
    else
      b.color->setEdgeValue(e, unpackColor(values.packedColor->number));
  }
  // Labels already given for this kind of element are left alone; otherwise the datum with the
  // highest rank supplies the text.
  if (values.labelText && !(n.isValid() ? b.nodeLabelsGiven : b.edgeLabelsGiven)) {
    if (n.isValid())
      b.label->setNodeValue(n, values.labelText->toStdString());
    else
      b.label->setEdgeValue(e, values.labelText->toStdString());
  }
}

} // namespace omx::viewer::graphml
