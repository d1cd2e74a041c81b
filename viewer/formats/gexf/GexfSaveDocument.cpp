// The writing of a GEXF document by its plan: the head, the attributes, then
// each node and edge with its values, time data and drawing.
#include "GexfSaveDocument.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

#include <ormel/GlGraphInputData.h>

#include "GexfNames.h"

namespace omx::viewer::gexf {

using graphml::appendEscaped;
using graphml::decodeKeepingMarks;
using graphml::doubleText;
using graphml::floatText;
using graphml::items;

namespace {

// Whether a GEXF type holds whole numbers only.
bool isIntegerGexfType(const QString& type) {
  const QString t = type.toLower();
  return t == "integer" || t == "long" || t == "byte" || t == "short";
}

// The shortest decimal alpha that reads back to the same byte.
QString alphaText(std::uint8_t a) {
  for (int digits = 1; digits < 6; ++digits) {
    const QString text = QString::number(a / 255.0, 'g', digits);
    if (std::lround(text.toDouble() * 255.0) == a)
      return text;
  }
  return QString::number(a / 255.0, 'g', 6);
}

} // namespace

// The plan, then the document into device; false with *problem set when
// something of the graph cannot be written.
bool SaveDocument::write(QIODevice* device, QString* problem) {
  device_ = device;
  nodes_ = items(graph_->getNodeIterator());
  edges_ = items(graph_->getEdgeIterator());
  layout_ = dynamic_cast<const LayoutProperty*>(graph_->getProperty(GlGraphInputData::LAYOUT_PROPERTY));
  sizes_ = dynamic_cast<const SizeProperty*>(graph_->getProperty(GlGraphInputData::SIZE_PROPERTY));
  colors_ = dynamic_cast<const ColorProperty*>(graph_->getProperty(GlGraphInputData::COLOR_PROPERTY));
  arrows_ = dynamic_cast<const IntegerProperty*>(graph_->getProperty(GlGraphInputData::ARROW_PROPERTY));
  makeIds();
  makeColumns();
  const QString defaultType = defaultEdgeType();
  writeHead(defaultType);
  if (!problem_.isEmpty() || !writeAttributes())
    return *problem = problem_, false;
  out_ += "    <nodes>\n";
  for (node n : nodes_)
    if (!writeNode(n))
      return *problem = problem_, false;
  out_ += "    </nodes>\n    <edges>\n";
  for (edge e : edges_)
    if (!writeEdge(e, defaultType))
      return *problem = problem_, false;
  out_ += "    </edges>\n  </graph>\n</gexf>\n";
  if (!flush(true))
    return *problem = problem_, false;
  return true;
}

// The graph's value of that name that the file has a place for; null when
// it has none (or one given only by a GraphML key's default).
const GraphMLSchema::GraphValue* SaveDocument::graphValue(const char* name) const {
  const GraphMLSchema::GraphValue* value = schema_ ? schema_->graphValue(name) : nullptr;
  return value && value->hasValue ? value : nullptr;
}

// <meta>: the graph's creator (this program when it has none), description,
// keywords and lastmodifieddate; the graph's other values are named in a
// note, GEXF having no place for them.
void SaveDocument::writeMeta() {
  out_ += "  <meta";
  if (const GraphMLSchema::GraphValue* date = graphValue(GexfNames::LAST_MODIFIED)) {
    checked(date->text, QString("the graph's %1").arg(GexfNames::LAST_MODIFIED));
    attribute(GexfNames::LAST_MODIFIED, date->text);
  }
  out_ += '>';
  for (const char* name : GexfNames::META_VALUES) {
    const GraphMLSchema::GraphValue* value = graphValue(name);
    if (!value && name != std::string_view("creator"))
      continue;
    if (value)
      checked(value->text, QString("the graph's %1").arg(name));
    out_ += '<';
    out_ += name;
    out_ += '>';
    graphml::appendEscaped(&out_, value ? value->text : QString("ormel-viewer"), false);
    out_ += "</";
    out_ += name;
    out_ += '>';
  }
  out_ += "</meta>\n";
  if (!schema_)
    return;
  QStringList leftOut;
  for (const GraphMLSchema::GraphValue& value : schema_->graphValues) {
    const auto named = [&](const char* name) { return value.name == QLatin1String(name); };
    if (!std::any_of(std::begin(GexfNames::META_VALUES), std::end(GexfNames::META_VALUES), named) &&
        !std::any_of(std::begin(GexfNames::GRAPH_ATTRIBUTES), std::end(GexfNames::GRAPH_ATTRIBUTES), named) &&
        !named(GexfNames::LAST_MODIFIED))
      leftOut << value.name;
  }
  if (!leftOut.isEmpty())
    notes_ << QString("GEXF has no place for the graph's own values %1 (only for creator, description, keywords, "
                      "lastmodifieddate, name, start and end): they are left out of the file")
                  .arg(leftOut.join(", "));
}

// The XML declaration, <gexf>, <meta> and the <graph> start tag.
void SaveDocument::writeHead(const QString& defaultType) {
  // 1.2, whatever the version read: it holds all that the viewer keeps, and
  // more readers know it than 1.3 (NetworkX up to 3.0 reads no 1.3 file).
  out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out_ += "<gexf xmlns=\"http://www.gexf.net/1.2draft\" xmlns:viz=\"http://www.gexf.net/1.2draft/viz\" "
          "version=\"1.2\">\n";
  writeMeta();
  out_ += "  <graph";
  attribute("defaultedgetype", defaultType);
  for (const char* name : GexfNames::GRAPH_ATTRIBUTES)
    if (const GraphMLSchema::GraphValue* value = graphValue(name)) {
      checked(value->text, QString("the graph's %1").arg(name));
      attribute(name, value->text);
    }
  if (hasTime()) {
    attribute("mode", "dynamic");
    attribute("timeformat", timeformat());
  } else {
    attribute("mode", "static");
  }
  out_ += ">\n";
}

// The <attributes> blocks: per class, the static ones, then the dynamic
// ones (those with values over time); each with its default, if any.
bool SaveDocument::writeAttributes() {
  for (bool forNodes : {true, false}) {
    for (bool dynamic : {false, true}) {
      bool open = false;
      for (const SaveColumn& c : columns_) {
        if (c.forNodes != forNodes || c.xmlWeight || (c.timed != nullptr) != dynamic)
          continue;
        if (!open) {
          out_ += QString("    <attributes class=\"%1\" mode=\"%2\">\n")
                      .arg(forNodes ? "node" : "edge", dynamic ? "dynamic" : "static")
                      .toUtf8();
          open = true;
        }
        if (!checked(c.name, QString("the name of the attribute '%1'").arg(c.name)))
          return false;
        out_ += "      <attribute";
        attribute("id", c.id);
        attribute("title", c.name);
        attribute("type", c.type);
        if (!c.hasDefault) {
          out_ += "/>\n";
          continue;
        }
        if (!checked(c.defaultText, QString("the default of attribute '%1'").arg(c.name)))
          return false;
        out_ += "><default>";
        appendEscaped(&out_, c.defaultText, false);
        out_ += "</default></attribute>\n";
      }
      if (open)
        out_ += "    </attributes>\n";
    }
  }
  return true;
}

// The XML attributes of a GexfTime text: timestamp, or start/startopen and
// end/endopen.
bool SaveDocument::writeTimeAttributes(const QString& time, const QString& what) {
  GexfTime t;
  if (!GexfTime::parse(time, &t)) {
    problem_ = QString("%1: the time '%2' is not an interval or a timestamp").arg(what, time.left(80));
    return false;
  }
  if (t.timestamp) {
    attribute("timestamp", t.start);
    return true;
  }
  if (!t.start.isEmpty())
    attribute(t.startOpen ? "startopen" : "start", t.start);
  if (!t.end.isEmpty())
    attribute(t.endOpen ? "endopen" : "end", t.end);
  return true;
}

// The <attvalues> of element id of a class: each attribute's value there,
// then its values over time; nothing when it has none.
bool SaveDocument::writeValues(bool forNodes, unsigned id, const QString& what) {
  bool open = false;
  for (const SaveColumn& c : columns_) {
    if (c.forNodes != forNodes || c.xmlWeight)
      continue;
    if (!writeValue(c, id, what, &open))
      return false;
    if (c.timed && !writeTimedValues(c, id, what, &open))
      return false;
  }
  if (open)
    out_ += "        </attvalues>\n";
  return true;
}

// Opens <attvalues> before its first <attvalue>.
void SaveDocument::openValues(bool* open) {
  if (!*open)
    out_ += "        <attvalues>\n";
  *open = true;
}

// The <attvalue> of attribute c of element id, when the element has a
// value under it; a number as its GEXF type holds it.
bool SaveDocument::writeValue(const SaveColumn& c, unsigned id, const QString& what, bool* open) {
  const bool forNodes = c.forNodes;
  QString value;
  bool have = false;
  if (c.numbers) {
    const double v = forNodes ? c.numbers->getNodeValue(node(id)) : c.numbers->getEdgeValue(edge(id));
    const double d = forNodes ? c.numbers->getNodeDefaultValue() : c.numbers->getEdgeDefaultValue();
    have = givenUnder(c, id, v != d);
    if (have) {
      if (!std::isfinite(v)) {
        problem_ = QString("%1: attribute '%2' holds %3, which GEXF cannot hold").arg(what, c.name, doubleText(v));
        return false;
      }
      if (isIntegerGexfType(c.type) && v == std::floor(v) && std::fabs(v) < 9.2e18)
        value = QString::number(static_cast<qlonglong>(v));
      else if (isIntegerGexfType(c.type)) {
        problem_ = QString("%1: attribute '%2' holds %3, which its %4 type cannot hold")
                       .arg(what, c.name, doubleText(v), c.type);
        return false;
      } else
        value = doubleText(v);
    }
  } else if (c.texts) {
    const std::string& v = forNodes ? c.texts->getNodeValue(node(id)) : c.texts->getEdgeValue(edge(id));
    const std::string& d = forNodes ? c.texts->getNodeDefaultValue() : c.texts->getEdgeDefaultValue();
    have = givenUnder(c, id, v != d);
    value = decodeKeepingMarks(v);
  }
  if (!have)
    return true;
  if (!checked(value, QString("%1: attribute '%2'").arg(what, c.name)))
    return false;
  openValues(open);
  out_ += "          <attvalue";
  attribute("for", c.id);
  attribute("value", value);
  out_ += "/>\n";
  return true;
}

// The <attvalue>s of c's values over time (its NAME@spells) of element id,
// each with its time.
bool SaveDocument::writeTimedValues(const SaveColumn& c, unsigned id, const QString& what, bool* open) {
  const QString list = text(c.timed, c.forNodes, id);
  std::vector<std::pair<GexfTime, QString>> timed;
  if (!GexfTime::parseTimedList(list, &timed)) {
    problem_ = QString("%1: '%2%3' holds '%4', which is no list of INTERVAL=VALUE")
                   .arg(what, c.name, GexfNames::TIMED_SUFFIX, list.left(80));
    return false;
  }
  for (const auto& [time, v] : timed) {
    if (!checked(v, QString("%1: attribute '%2'").arg(what, c.name)))
      return false;
    openValues(open);
    out_ += "          <attvalue";
    attribute("for", c.id);
    attribute("value", v);
    if (!writeTimeAttributes(time.text(), what))
      return false;
    out_ += "/>\n";
  }
  return true;
}

// A <viz:color>, with its alpha as a fraction.
void SaveDocument::writeColor(const Color& c) {
  out_ += QString("        <viz:color r=\"%1\" g=\"%2\" b=\"%3\" a=\"%4\"/>\n")
              .arg(c.r)
              .arg(c.g)
              .arg(c.b)
              .arg(alphaText(c.a))
              .toUtf8();
}

// The <spells> of element id from the interval list in property name.
bool SaveDocument::writeSpells(const char* name, bool forNodes, unsigned id, const QString& what) {
  QString list;
  if (!textGiven(name, forNodes, id, &list))
    return true;
  std::vector<GexfTime> times;
  if (!GexfTime::parseList(list, &times)) {
    problem_ = QString("%1: '%2' holds '%3', which is no list of intervals").arg(what, name, list.left(80));
    return false;
  }
  if (times.empty())
    return true;
  out_ += "        <spells>\n";
  for (const GexfTime& t : times) {
    out_ += "          <spell";
    writeTimeAttributes(t.text(), what);
    out_ += "/>\n";
  }
  out_ += "        </spells>\n";
  return true;
}

// One <node>: its id, label, pid and time, its values, spells and parents,
// then its drawing and shape.
bool SaveDocument::writeNode(node n) {
  const QString& id = nodeIds_[n.id];
  const QString what = QString("node '%1'").arg(id);
  if (!checked(id, what + "'s id"))
    return false;
  out_ += "      <node";
  attribute("id", id);
  QString text;
  if (textGiven(GexfNames::LABEL, true, n.id, &text)) {
    if (!checked(text, what + ": its label"))
      return false;
    attribute("label", text);
  }
  if (textGiven(GexfNames::PID, true, n.id, &text)) {
    if (!checked(text, what + ": its pid"))
      return false;
    attribute("pid", text);
  }
  if (textGiven(GexfNames::INTERVAL, true, n.id, &text) && !text.isEmpty() && !writeTimeAttributes(text, what))
    return false;
  out_ += ">\n";
  if (!writeValues(true, n.id, what) || !writeSpells(GexfNames::SPELLS, true, n.id, what))
    return false;
  if (textGiven(GexfNames::PARENTS, true, n.id, &text) && !text.isEmpty() && !writeParents(text, what))
    return false;
  if (colors_)
    writeColor(colors_->getNodeValue(n));
  if (layout_) {
    const Coord& c = layout_->getNodeValue(n);
    out_ += QString("        <viz:position x=\"%1\" y=\"%2\" z=\"%3\"/>\n")
                .arg(floatText(c.x), floatText(c.y), floatText(c.z))
                .toUtf8();
  }
  if (sizes_)
    out_ += QString("        <viz:size value=\"%1\"/>\n").arg(floatText(sizes_->getNodeValue(n).width)).toUtf8();
  if (textGiven(GexfNames::SHAPE, true, n.id, &text) && !text.isEmpty()) {
    if (!checked(text, what + ": its shape"))
      return false;
    out_ += "        <viz:shape";
    const bool plain = text == "disc" || text == "square" || text == "triangle" || text == "diamond";
    attribute("value", plain ? text : QString("image"));
    if (!plain)
      attribute("uri", text);
    out_ += "/>\n";
  }
  out_ += "      </node>\n";
  return flush();
}

// A node's <parents>, from the ids of list joined by ";".
bool SaveDocument::writeParents(const QString& list, const QString& what) {
  out_ += "        <parents>\n";
  for (const QString& parent : list.split(';')) {
    if (!checked(parent, what + ": a parent"))
      return false;
    out_ += "          <parent";
    attribute("for", parent);
    out_ += "/>\n";
  }
  out_ += "        </parents>\n";
  return true;
}

// One <edge>: its ends, its type where it differs from the graph's, label,
// weight, kind and time, its values and spells, then its drawing and shape.
bool SaveDocument::writeEdge(edge e, const QString& defaultType) {
  const QString& id = edgeIds_[e.id];
  const std::pair<node, node>& ends = graph_->getEnds(e);
  const QString what = id.isEmpty() ? QString("the edge '%1' -> '%2'").arg(nodeIds_[ends.first.id], nodeIds_[ends.second.id])
                                    : QString("edge '%1'").arg(id);
  if (!checked(id, what + "'s id"))
    return false;
  out_ += "      <edge";
  if (!id.isEmpty())
    attribute("id", id);
  attribute("source", nodeIds_[ends.first.id]);
  attribute("target", nodeIds_[ends.second.id]);
  const QString type = edgeType(arrows_ ? arrows_->getEdgeValue(e) : 0);
  if (arrows_ && type != defaultType)
    attribute("type", type);
  QString text;
  if (textGiven(GexfNames::LABEL, false, e.id, &text)) {
    if (!checked(text, what + ": its label"))
      return false;
    attribute("label", text);
  }
  for (const SaveColumn& weights : columns_) {
    if (!weights.xmlWeight)
      continue;
    const double w = weights.numbers->getEdgeValue(e);
    if (givenUnder(weights, e.id, w != weights.numbers->getEdgeDefaultValue())) {
      if (!std::isfinite(w)) {
        problem_ = QString("%1: its weight is %2, which GEXF cannot hold").arg(what, doubleText(w));
        return false;
      }
      attribute("weight", doubleText(w));
    }
  }
  if (textGiven(GexfNames::KIND, false, e.id, &text) && !text.isEmpty()) {
    if (!checked(text, what + ": its kind"))
      return false;
    attribute("kind", text);
  }
  if (textGiven(GexfNames::INTERVAL, false, e.id, &text) && !text.isEmpty() && !writeTimeAttributes(text, what))
    return false;
  out_ += ">\n";
  if (!writeValues(false, e.id, what) || !writeSpells(GexfNames::SPELLS, false, e.id, what))
    return false;
  if (colors_)
    writeColor(colors_->getEdgeValue(e));
  if (sizes_)
    out_ += QString("        <viz:thickness value=\"%1\"/>\n").arg(floatText(sizes_->getEdgeValue(e).width)).toUtf8();
  if (textGiven(GexfNames::SHAPE, false, e.id, &text) && !text.isEmpty()) {
    if (!checked(text, what + ": its shape"))
      return false;
    out_ += "        <viz:shape";
    attribute("value", text);
    out_ += "/>\n";
  }
  out_ += "      </edge>\n";
  return flush();
}

} // namespace omx::viewer::gexf
