// The plan of a GEXF document: the element ids, one attribute per property
// and key of the file, and the graph's time data and edge type.
#include "GexfSaveDocument.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "GexfNames.h"

namespace omx::viewer::gexf {

using graphml::decodeKeepingMarks;
using graphml::doubleText;
using graphml::items;

namespace {

// The GEXF type that a GraphML type of the schema stands for.
QString gexfType(const QString& graphmlType) {
  if (graphmlType == "int")
    return "integer";
  if (graphmlType == "long" || graphmlType == "float" || graphmlType == "double" || graphmlType == "boolean")
    return graphmlType;
  return "string";
}

} // namespace

QString edgeType(int arrow) {
  return arrow == 0 ? "undirected" : arrow == 3 ? "mutual" : "directed";
}

// The ids as the schema keeps them: listed, or those of their place (node
// i nodePrefix + i, edge i "e" + i, or none for any edge of a file that gave
// none); elements the file did not have get fresh ones that clash with none.
void SaveDocument::makeIds() {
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

// One attribute per property that GEXF can hold and that is no XML
// attribute of its own, on each class of elements that has it.
void SaveDocument::makeColumns() {
  const std::vector<std::string> names = items(graph_->getPropertyNames());
  collectFileIds();
  for (bool forNodes : {true, false})
    for (const std::string& n : names)
      addColumns(decodeKeepingMarks(n), forNodes); // a name may start with U+FEFF
}

// The ids the file gave its attributes, which fresh ones keep clear of.
void SaveDocument::collectFileIds() {
  for (auto it = formatValues_.constBegin(); it != formatValues_.constEnd(); ++it)
    for (bool forNodes : {true, false})
      if (it.key().startsWith(GexfNames::idValue(forNodes, QString())))
        for (const QString& id : it.value())
          fileIds_[forNodes].insert(id);
}

// id when it is free among the attributes of the class, else the first
// number free there and not of the file.
QString SaveDocument::freshId(bool forNodes, QString id) {
  if (id.isEmpty() || usedIds_[forNodes].contains(id))
    for (int k = 0;; ++k)
      if (!usedIds_[forNodes].contains(id = QString::number(k)) && !fileIds_[forNodes].contains(id))
        break;
  usedIds_[forNodes].insert(id);
  return id;
}

// The attributes of the property name (with its NAME@spells) on one class.
void SaveDocument::addColumns(const QString& name, bool forNodes) {
  if (graphml::isViewName(name) || name.startsWith("gexf:"))
    return;
  QString base = name;
  if (name.endsWith(GexfNames::TIMED_SUFFIX)) {
    base.chop(static_cast<int>(qstrlen(GexfNames::TIMED_SUFFIX)));
    if (graph_->getProperty(base.toStdString()))
      return; // with its plain property
  }
  const PropertyInterface* property = graph_->getProperty(base.toStdString());
  const auto* numbers = dynamic_cast<const DoubleProperty*>(property);
  const auto* texts = dynamic_cast<const StringProperty*>(property);
  const auto* timed =
      dynamic_cast<const StringProperty*>(graph_->getProperty((base + GexfNames::TIMED_SUFFIX).toStdString()));
  if (property && !numbers && !texts)
    return; // no GEXF type holds it
  // Those of their own XML attributes.
  if (texts && !timed && (base == GexfNames::LABEL || (forNodes && base == GexfNames::PID)))
    return;
  if (recordOfOtherClass(base, forNodes) && !(timed && record(base + GexfNames::TIMED_SUFFIX, forNodes)))
    return;
  SaveColumn c;
  c.name = base;
  c.forNodes = forNodes;
  c.record = record(base, forNodes);
  c.numbers = numbers;
  c.texts = texts;
  c.timed = timed;
  const bool ofNoFile = !c.record && !record(base + GexfNames::TIMED_SUFFIX, forNodes);
  if (ofNoFile && (forNodes ? nodes_.empty() : edges_.empty()))
    return;
  const QStringList types = formatValues_.value(GexfNames::typeValue(forNodes, base));
  const QStringList ids = formatValues_.value(GexfNames::idValue(forNodes, base));
  const bool edgeWeight = !forNodes && numbers && !timed && base == GexfNames::WEIGHT;
  if (c.record) {
    addRecordColumns(c, types, ids, edgeWeight);
    return;
  }
  // No file gave it: its type is the property's, its default is
  // declared, and only the values that differ from it are written.
  c.type = numbers ? "double" : "string";
  c.xmlWeight = edgeWeight;
  if (ofNoFile && (numbers || texts)) {
    const double d = numbers ? (forNodes ? numbers->getNodeDefaultValue() : numbers->getEdgeDefaultValue()) : 0.0;
    c.hasDefault = !numbers || std::isfinite(d);
    c.defaultText = numbers ? doubleText(d)
                            : decodeKeepingMarks(forNodes ? texts->getNodeDefaultValue() : texts->getEdgeDefaultValue());
  }
  if (!c.xmlWeight)
    c.id = freshId(forNodes, ids.value(0));
  columns_.push_back(c);
}

// One attribute per key of the record, each element's value under the
// key it came under: NetworkX's long and double keys of one name stay
// two attributes of that title. The file's GEXF type and id where it
// gave them; a weight of edges in doubles is their weight attribute.
void SaveDocument::addRecordColumns(const SaveColumn& c, const QStringList& types, const QStringList& ids,
                                    bool edgeWeight) {
  for (std::size_t v = 0; v < c.record->variants.size(); ++v) {
    const GraphMLSchema::Variant& variant = c.record->variants[v];
    SaveColumn one = c;
    one.variant = static_cast<int>(v);
    one.timed = v == 0 ? c.timed : nullptr;
    const bool fromFile = static_cast<int>(v) < ids.size();
    one.type = fromFile && static_cast<int>(v) < types.size() ? types[static_cast<int>(v)] : gexfType(variant.type);
    one.hasDefault = variant.hasDefault;
    one.defaultText = variant.defaultText;
    one.xmlWeight = edgeWeight && !fromFile && (one.type == "double" || one.type == "float");
    if (!one.xmlWeight)
      one.id = freshId(c.forNodes, fromFile ? ids[static_cast<int>(v)] : QString());
    columns_.push_back(one);
  }
}

// Whether the graph has time data, which makes it dynamic.
bool SaveDocument::hasTime() const {
  for (const char* name : {GexfNames::INTERVAL, GexfNames::SPELLS})
    if (graph_->getProperty(name))
      return true;
  for (const SaveColumn& c : columns_)
    if (c.timed)
      return true;
  return false;
}

// The timeformat the file gave, else one that holds every time written.
QString SaveDocument::timeformat() const {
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
  for (const SaveColumn& c : columns_)
    if (c.timed)
      for (unsigned i = 0; i < (c.forNodes ? nodes_.size() : edges_.size()); ++i)
        look(text(c.timed, c.forNodes, c.forNodes ? nodes_[i].id : edges_[i].id));
  return clock ? "dateTime" : date ? "date" : fraction ? "double" : "integer";
}

// The graph's edge type: that of most edges; the others say theirs.
// Without arrowheads a graph is drawn undirected, and so it is saved.
QString SaveDocument::defaultEdgeType() const {
  std::map<QString, std::size_t> types;
  for (edge e : edges_)
    ++types[edgeType(arrows_ ? arrows_->getEdgeValue(e) : 0)];
  // Without edges, the direction the file gave.
  QString defaultType =
      edges_.empty() && schema_ && schema_->direction == GraphMLSchema::Direction::Directed ? "directed"
                                                                                              : "undirected";
  std::size_t most = 0;
  for (const auto& [type, count] : types)
    if (count > most) {
      most = count;
      defaultType = type;
    }
  return defaultType;
}

} // namespace omx::viewer::gexf
