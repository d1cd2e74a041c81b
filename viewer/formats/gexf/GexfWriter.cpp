#include "GexfWriter.h"

#include <cmath>
#include <map>

#include <QHash>
#include <QIODevice>
#include <QSet>

#include <ormel/ColorProperty.h>
#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>

#include "FileOutput.h"
#include "GexfNames.h"
#include "GraphMLValueText.h"
#include "TargetFile.h"

namespace omx::viewer {
namespace {

using graphml::appendEscaped;
using graphml::decodeKeepingMarks;
using graphml::doubleText;
using graphml::floatText;
using graphml::items;
using graphml::unholdable;

// The GEXF type that a GraphML type of the schema stands for.
QString gexfType(const QString& graphmlType) {
  if (graphmlType == "int")
    return "integer";
  if (graphmlType == "long" || graphmlType == "float" || graphmlType == "double" || graphmlType == "boolean")
    return graphmlType;
  return "string";
}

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

// One attribute to write: a property on one class of elements.
struct Column {
  QString name;
  QString id;
  QString type;
  bool forNodes = true;
  bool hasDefault = false;
  QString defaultText;
  const GraphMLSchema::Column* record = nullptr; // null: no file gave it
  const DoubleProperty* numbers = nullptr;
  const StringProperty* texts = nullptr;
  const StringProperty* timed = nullptr; // NAME@spells
  // The key of the record whose values this attribute holds (-1: all);
  // a double weight of edges goes into their weight attribute instead.
  int variant = -1;
  bool xmlWeight = false;
};

class Document {
public:
  Document(const Graph* graph, const GraphMLSchema* schema) : graph_(graph), schema_(schema) {
    if (schema_)
      for (const auto& [key, value] : schema_->formatValues)
        formatValues_[key] << value;
  }

  bool write(QIODevice* device, QString* problem);

private:
  bool flush(bool force = false) {
    if (!force && out_.size() < (1 << 20))
      return true;
    if (device_->write(out_) != out_.size()) {
      problem_ = device_->errorString();
      return false;
    }
    out_.clear();
    return true;
  }
  void attribute(const char* name, const QString& value) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    appendEscaped(&out_, value, true);
    out_ += '"';
  }
  bool checked(const QString& text, const QString& what) {
    const QString where = unholdable(text);
    if (where.isEmpty())
      return true;
    if (problem_.isEmpty())
      problem_ = QString("%1 holds a character that XML cannot hold (%2)").arg(what, where);
    return false;
  }
  QString text(const StringProperty* p, bool forNodes, unsigned id) const {
    return decodeKeepingMarks(forNodes ? p->getNodeValue(node(id)) : p->getEdgeValue(edge(id)));
  }
  const GraphMLSchema::Column* record(const QString& name, bool forNodes) const {
    if (!schema_)
      return nullptr;
    for (const GraphMLSchema::Column& c : schema_->columns)
      if (c.name == name && c.forNodes == forNodes)
        return &c;
    return nullptr;
  }
  bool recordOfOtherClass(const QString& name, bool forNodes) const {
    return record(name, !forNodes) && !record(name, forNodes);
  }
  // Whether element id of a class has a value of the record (or, without a
  // record, one unlike the property's default).
  bool given(const GraphMLSchema::Column* c, unsigned id, bool differs) const {
    if (!c)
      return differs;
    const unsigned known = c->forNodes ? schema_->nodes : schema_->edges;
    if (id < known && c->variant(id) != GraphMLSchema::Absent)
      return true;
    return differs;
  }
  // Whether element id has its value under the column's key: the one it was
  // read under, or the first for a value the file did not give that differs
  // from the default.
  bool givenUnder(const Column& c, unsigned id, bool differs) const {
    if (!c.record)
      return differs;
    const unsigned known = c.forNodes ? schema_->nodes : schema_->edges;
    const std::uint16_t under = id < known ? c.record->variant(id) : GraphMLSchema::Absent;
    if (under == GraphMLSchema::Absent)
      return c.variant <= 0 && differs;
    return under == c.variant;
  }
  bool textGiven(const char* name, bool forNodes, unsigned id, QString* value) const {
    const auto* p = dynamic_cast<const StringProperty*>(graph_->getProperty(name));
    if (!p)
      return false;
    const std::string& v = forNodes ? p->getNodeValue(node(id)) : p->getEdgeValue(edge(id));
    const std::string& d = forNodes ? p->getNodeDefaultValue() : p->getEdgeDefaultValue();
    if (!given(record(name, forNodes), id, v != d))
      return false;
    *value = decodeKeepingMarks(v);
    return true;
  }

  void makeIds();
  void makeColumns();
  bool hasTime() const;
  QString timeformat() const;
  bool writeAttributes();
  bool writeTimeAttributes(const QString& time, const QString& what);
  bool writeValues(bool forNodes, unsigned id, const QString& what);
  bool writeSpells(const char* name, bool forNodes, unsigned id, const QString& what);
  bool writeNode(node n);
  bool writeEdge(edge e, const QString& defaultType);
  void writeColor(const Color& c);

  const Graph* graph_;
  const GraphMLSchema* schema_;
  QHash<QString, QStringList> formatValues_; // in the order the file gave them
  QIODevice* device_ = nullptr;
  QByteArray out_;
  QString problem_;
  std::vector<node> nodes_;
  std::vector<edge> edges_;
  std::vector<QString> nodeIds_;
  std::vector<QString> edgeIds_; // by edge id; empty: none
  std::vector<Column> columns_;
  const LayoutProperty* layout_ = nullptr;
  const SizeProperty* sizes_ = nullptr;
  const ColorProperty* colors_ = nullptr;
  const IntegerProperty* arrows_ = nullptr;
};

// The ids as the schema keeps them: listed, or those of their place (node
// i nodePrefix + i, edge i "e" + i, or none for any edge of a file that gave
// none); elements the file did not have get fresh ones that clash with none.
void Document::makeIds() {
  QSet<QString> used;
  unsigned maxNode = 0;
  for (node n : nodes_)
    maxNode = std::max(maxNode, n.id + 1);
  nodeIds_.assign(maxNode, QString());
  const unsigned knownNodes = schema_ ? schema_->nodes : 0;
  for (node n : nodes_) {
    if (n.id >= knownNodes)
      continue;
    const QString id = schema_->nodeIds.empty() ? schema_->nodePrefix + QString::number(n.id)
                       : n.id < schema_->nodeIds.size() ? schema_->nodeIds[n.id]
                                                         : QString();
    if (!id.isNull())
      used.insert(nodeIds_[n.id] = id);
  }
  for (node n : nodes_) {
    if (!nodeIds_[n.id].isNull())
      continue;
    QString id = QString("n%1").arg(n.id);
    for (int k = 1; used.contains(id); ++k)
      id = QString("n%1-%2").arg(n.id).arg(k);
    used.insert(nodeIds_[n.id] = id);
  }
  unsigned maxEdge = 0;
  for (edge e : edges_)
    maxEdge = std::max(maxEdge, e.id + 1);
  edgeIds_.assign(maxEdge, QString());
  used.clear();
  const unsigned knownEdges = schema_ ? schema_->edges : 0;
  for (edge e : edges_) {
    if (e.id >= knownEdges)
      continue;
    if (!schema_->edgeIdsGiven)
      edgeIds_[e.id] = QString(""); // read without one: written without one
    else if (schema_->edgeIds.empty())
      used.insert(edgeIds_[e.id] = QString("e%1").arg(e.id));
    else if (e.id < schema_->edgeIds.size())
      used.insert(edgeIds_[e.id] = schema_->edgeIds[e.id].isNull() ? QString("") : schema_->edgeIds[e.id]);
  }
  for (edge e : edges_) {
    if (!edgeIds_[e.id].isNull())
      continue;
    QString id = QString("e%1").arg(e.id);
    for (int k = 1; used.contains(id); ++k)
      id = QString("e%1-%2").arg(e.id).arg(k);
    used.insert(edgeIds_[e.id] = id);
  }
}

void Document::makeColumns() {
  const std::vector<std::string> names = items(graph_->getPropertyNames());
  // The ids the file gave its attributes, which fresh ones keep clear of.
  QSet<QString> usedIds[2];
  QSet<QString> fileIds[2];
  for (auto it = formatValues_.constBegin(); it != formatValues_.constEnd(); ++it)
    for (bool forNodes : {true, false})
      if (it.key().startsWith(GexfNames::idValue(forNodes, QString())))
        for (const QString& id : it.value())
          fileIds[forNodes].insert(id);
  for (bool forNodes : {true, false}) {
    for (const std::string& n : names) {
      const QString name = decodeKeepingMarks(n); // a name may start with U+FEFF
      if (graphml::isViewName(name) || name.startsWith("gexf:"))
        continue;
      QString base = name;
      if (name.endsWith(GexfNames::TIMED_SUFFIX)) {
        base.chop(static_cast<int>(qstrlen(GexfNames::TIMED_SUFFIX)));
        if (graph_->getProperty(base.toStdString()))
          continue; // with its plain property
      }
      const PropertyInterface* property = graph_->getProperty(base.toStdString());
      const auto* numbers = dynamic_cast<const DoubleProperty*>(property);
      const auto* texts = dynamic_cast<const StringProperty*>(property);
      const auto* timed =
          dynamic_cast<const StringProperty*>(graph_->getProperty((base + GexfNames::TIMED_SUFFIX).toStdString()));
      if (property && !numbers && !texts)
        continue; // no GEXF type holds it
      // Those of their own XML attributes.
      if (texts && !timed && (base == GexfNames::LABEL || (forNodes && base == GexfNames::PID)))
        continue;
      if (recordOfOtherClass(base, forNodes) &&
          !(timed && record(base + GexfNames::TIMED_SUFFIX, forNodes)))
        continue;
      Column c;
      c.name = base;
      c.forNodes = forNodes;
      c.record = record(base, forNodes);
      c.numbers = numbers;
      c.texts = texts;
      c.timed = timed;
      const bool ofNoFile = !c.record && !record(base + GexfNames::TIMED_SUFFIX, forNodes);
      if (ofNoFile && (forNodes ? nodes_.empty() : edges_.empty()))
        continue;
      const QStringList types = formatValues_.value(GexfNames::typeValue(forNodes, base));
      const QStringList ids = formatValues_.value(GexfNames::idValue(forNodes, base));
      const bool edgeWeight = !forNodes && numbers && !timed && base == GexfNames::WEIGHT;
      auto freshId = [&](QString id) {
        if (id.isEmpty() || usedIds[forNodes].contains(id))
          for (int k = 0;; ++k)
            if (!usedIds[forNodes].contains(id = QString::number(k)) && !fileIds[forNodes].contains(id))
              break;
        usedIds[forNodes].insert(id);
        return id;
      };
      if (!c.record) {
        // No file gave it: its type is the property's, its default is
        // declared, and only the values that differ from it are written.
        c.type = numbers ? "double" : "string";
        c.xmlWeight = edgeWeight;
        if (ofNoFile && (numbers || texts)) {
          const double d =
              numbers ? (forNodes ? numbers->getNodeDefaultValue() : numbers->getEdgeDefaultValue()) : 0.0;
          c.hasDefault = !numbers || std::isfinite(d);
          c.defaultText = numbers ? doubleText(d)
                                  : decodeKeepingMarks(forNodes ? texts->getNodeDefaultValue()
                                                                : texts->getEdgeDefaultValue());
        }
        if (!c.xmlWeight)
          c.id = freshId(ids.value(0));
        columns_.push_back(c);
        continue;
      }
      // One attribute per key of the record, each element's value under the
      // key it came under: NetworkX's long and double keys of one name stay
      // two attributes of that title. The file's GEXF type and id where it
      // gave them; a weight of edges in doubles is their weight attribute.
      for (std::size_t v = 0; v < c.record->variants.size(); ++v) {
        const GraphMLSchema::Variant& variant = c.record->variants[v];
        Column one = c;
        one.variant = static_cast<int>(v);
        one.timed = v == 0 ? c.timed : nullptr;
        const bool fromFile = static_cast<int>(v) < ids.size();
        one.type = fromFile && static_cast<int>(v) < types.size() ? types[static_cast<int>(v)] : gexfType(variant.type);
        one.hasDefault = variant.hasDefault;
        one.defaultText = variant.defaultText;
        one.xmlWeight = edgeWeight && !fromFile && (one.type == "double" || one.type == "float");
        if (!one.xmlWeight)
          one.id = freshId(fromFile ? ids[static_cast<int>(v)] : QString());
        columns_.push_back(one);
      }
    }
  }
}

bool Document::hasTime() const {
  for (const char* name : {GexfNames::INTERVAL, GexfNames::SPELLS})
    if (graph_->getProperty(name))
      return true;
  for (const Column& c : columns_)
    if (c.timed)
      return true;
  return false;
}

QString Document::timeformat() const {
  const QString given = formatValues_.value(GexfNames::TIMEFORMAT_VALUE).value(0);
  if (!given.isEmpty())
    return given;
  // Worked out from the times themselves: dates have dashes, times colons,
  // doubles what is no whole number of 64 bits.
  bool fraction = false, date = false, clock = false;
  auto look = [&](const QString& text) {
    std::vector<GexfTime> times;
    std::vector<std::pair<GexfTime, QString>> timed;
    if (GexfTime::parseList(text, &times)) {
      for (const GexfTime& t : times)
        for (const QString& bound : {t.start, t.end}) {
          bool whole = bound.isEmpty();
          if (!whole)
            bound.toLongLong(&whole);
          fraction |= !whole;
          date |= bound.indexOf('-', 1) > 0;
          clock |= bound.contains(':');
        }
    } else if (GexfTime::parseTimedList(text, &timed)) {
      for (const auto& [t, value] : timed)
        for (const QString& bound : {t.start, t.end}) {
          bool whole = bound.isEmpty();
          if (!whole)
            bound.toLongLong(&whole);
          fraction |= !whole;
          date |= bound.indexOf('-', 1) > 0;
          clock |= bound.contains(':');
        }
    }
  };
  for (const char* name : {GexfNames::INTERVAL, GexfNames::SPELLS}) {
    if (const auto* p = dynamic_cast<const StringProperty*>(graph_->getProperty(name))) {
      for (node n : nodes_)
        look(decodeKeepingMarks(p->getNodeValue(n)));
      for (edge e : edges_)
        look(decodeKeepingMarks(p->getEdgeValue(e)));
    }
  }
  for (const Column& c : columns_)
    if (c.timed)
      for (unsigned i = 0; i < (c.forNodes ? nodes_.size() : edges_.size()); ++i)
        look(text(c.timed, c.forNodes, c.forNodes ? nodes_[i].id : edges_[i].id));
  return clock ? "dateTime" : date ? "date" : fraction ? "double" : "integer";
}

bool Document::writeAttributes() {
  for (bool forNodes : {true, false}) {
    for (bool dynamic : {false, true}) {
      bool open = false;
      for (const Column& c : columns_) {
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

bool Document::writeTimeAttributes(const QString& time, const QString& what) {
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

bool Document::writeValues(bool forNodes, unsigned id, const QString& what) {
  bool open = false;
  auto start = [&]() {
    if (!open)
      out_ += "        <attvalues>\n";
    open = true;
  };
  for (const Column& c : columns_) {
    if (c.forNodes != forNodes || c.xmlWeight)
      continue;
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
    if (have) {
      if (!checked(value, QString("%1: attribute '%2'").arg(what, c.name)))
        return false;
      start();
      out_ += "          <attvalue";
      attribute("for", c.id);
      attribute("value", value);
      out_ += "/>\n";
    }
    if (!c.timed)
      continue;
    const QString list = text(c.timed, forNodes, id);
    std::vector<std::pair<GexfTime, QString>> timed;
    if (!GexfTime::parseTimedList(list, &timed)) {
      problem_ = QString("%1: '%2%3' holds '%4', which is no list of INTERVAL=VALUE")
                     .arg(what, c.name, GexfNames::TIMED_SUFFIX, list.left(80));
      return false;
    }
    for (const auto& [time, v] : timed) {
      if (!checked(v, QString("%1: attribute '%2'").arg(what, c.name)))
        return false;
      start();
      out_ += "          <attvalue";
      attribute("for", c.id);
      attribute("value", v);
      if (!writeTimeAttributes(time.text(), what))
        return false;
      out_ += "/>\n";
    }
  }
  if (open)
    out_ += "        </attvalues>\n";
  return true;
}

void Document::writeColor(const Color& c) {
  out_ += QString("        <viz:color r=\"%1\" g=\"%2\" b=\"%3\" a=\"%4\"/>\n")
              .arg(c.r)
              .arg(c.g)
              .arg(c.b)
              .arg(alphaText(c.a))
              .toUtf8();
}

bool Document::writeSpells(const char* name, bool forNodes, unsigned id, const QString& what) {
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

bool Document::writeNode(node n) {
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
  if (textGiven(GexfNames::PARENTS, true, n.id, &text) && !text.isEmpty()) {
    out_ += "        <parents>\n";
    for (const QString& parent : text.split(';')) {
      if (!checked(parent, what + ": a parent"))
        return false;
      out_ += "          <parent";
      attribute("for", parent);
      out_ += "/>\n";
    }
    out_ += "        </parents>\n";
  }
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

QString edgeType(int arrow) {
  return arrow == 0 ? "undirected" : arrow == 3 ? "mutual" : "directed";
}

bool Document::writeEdge(edge e, const QString& defaultType) {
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
  for (const Column& weights : columns_) {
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

bool Document::write(QIODevice* device, QString* problem) {
  device_ = device;
  nodes_ = items(graph_->getNodeIterator());
  edges_ = items(graph_->getEdgeIterator());
  layout_ = dynamic_cast<const LayoutProperty*>(graph_->getProperty(GlGraphInputData::LAYOUT_PROPERTY));
  sizes_ = dynamic_cast<const SizeProperty*>(graph_->getProperty(GlGraphInputData::SIZE_PROPERTY));
  colors_ = dynamic_cast<const ColorProperty*>(graph_->getProperty(GlGraphInputData::COLOR_PROPERTY));
  arrows_ = dynamic_cast<const IntegerProperty*>(graph_->getProperty(GlGraphInputData::ARROW_PROPERTY));
  makeIds();
  makeColumns();
  // The graph's edge type: that of most edges; the others say theirs.
  std::map<QString, std::size_t> types;
  for (edge e : edges_)
    ++types[edgeType(arrows_ ? arrows_->getEdgeValue(e) : 0)];
  // Without arrowheads a graph is drawn undirected, and so it is saved.
  QString defaultType = "undirected";
  std::size_t most = 0;
  for (const auto& [type, count] : types)
    if (count > most) {
      most = count;
      defaultType = type;
    }
  // 1.2, whatever the version read: it holds all that the viewer keeps, and
  // more readers know it than 1.3 (NetworkX up to 3.0 reads no 1.3 file).
  out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out_ += "<gexf xmlns=\"http://www.gexf.net/1.2draft\" xmlns:viz=\"http://www.gexf.net/1.2draft/viz\" "
          "version=\"1.2\">\n";
  out_ += "  <meta><creator>ormel-viewer</creator></meta>\n";
  out_ += "  <graph";
  attribute("defaultedgetype", defaultType);
  if (hasTime()) {
    attribute("mode", "dynamic");
    attribute("timeformat", timeformat());
  } else {
    attribute("mode", "static");
  }
  out_ += ">\n";
  if (!writeAttributes())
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

} // namespace

bool GexfWriter::write(const QString& path) {
  error_.clear();
  TargetFile target;
  QString reason;
  if (!target.prepare(path, &reason)) {
    error_ = QString("Cannot save to '%1': %2").arg(path, reason);
    return false;
  }
  FileOutput file(target.writePath());
  if (!file.open(QIODevice::WriteOnly)) {
    error_ = QString("Cannot save to '%1': %2").arg(path, file.errorString());
    return false;
  }
  if (!write(&file, path))
    return false;
  if (!file.finish()) {
    error_ = QString("Cannot save to '%1': %2").arg(path, file.errorString());
    return false;
  }
  if (!target.commit(&reason)) {
    error_ = QString("Cannot save to '%1': %2").arg(path, reason);
    return false;
  }
  return true;
}

bool GexfWriter::write(QIODevice* device, const QString& fileName) {
  error_.clear();
  QString problem;
  if (!Document(graph_, schema_).write(device, &problem)) {
    error_ = QString("Cannot save to '%1': %2").arg(fileName.isEmpty() ? QString("the device") : fileName, problem);
    return false;
  }
  return true;
}

} // namespace omx::viewer
