#pragma once

#include <vector>

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QSet>
#include <QString>
#include <QStringList>

#include <ormel/ColorProperty.h>
#include <ormel/DoubleProperty.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>

#include "GraphMLSchema.h"
#include "GraphMLValueText.h"

// GexfWriter's work on one graph: the plan of the document (element ids,
// attributes, time data; GexfSavePlan.cpp) and the writing of it
// (GexfSaveDocument.cpp). Private to GexfWriter.
namespace omx::viewer::gexf {

// The GEXF edge type that an arrowhead value stands for.
QString edgeType(int arrow);

// One attribute to write: a property on one class of elements.
struct SaveColumn {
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

// The save of one graph as a GEXF document.
class SaveDocument {
public:
  SaveDocument(const Graph* graph, const GraphMLSchema* schema) : graph_(graph), schema_(schema) {
    if (schema_)
      for (const auto& [key, value] : schema_->formatValues)
        formatValues_[key] << value;
  }

  bool write(QIODevice* device, QString* problem);
  // What the save could not keep, one sentence each.
  const QStringList& notes() const { return notes_; }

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
    graphml::appendEscaped(&out_, value, true);
    out_ += '"';
  }
  bool checked(const QString& text, const QString& what) {
    const QString where = graphml::unholdable(text);
    if (where.isEmpty())
      return true;
    if (problem_.isEmpty())
      problem_ = QString("%1 holds a character that XML cannot hold (%2)").arg(what, where);
    return false;
  }
  QString text(const StringProperty* p, bool forNodes, unsigned id) const {
    return graphml::decodeKeepingMarks(forNodes ? p->getNodeValue(node(id)) : p->getEdgeValue(edge(id)));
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
  bool givenUnder(const SaveColumn& c, unsigned id, bool differs) const {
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
    *value = graphml::decodeKeepingMarks(v);
    return true;
  }

  // The plan (GexfSavePlan.cpp): the element ids, the attributes, whether
  // the graph is dynamic and in which timeformat.
  void makeIds();
  void makeColumns();
  void collectFileIds();
  void addColumns(const QString& name, bool forNodes);
  void addRecordColumns(const SaveColumn& c, const QStringList& types, const QStringList& ids, bool edgeWeight);
  QString freshId(bool forNodes, QString id);
  bool hasTime() const;
  QString timeformat() const;
  QString defaultEdgeType() const;

  // The writing (GexfSaveDocument.cpp).
  void writeHead(const QString& defaultType);
  const GraphMLSchema::GraphValue* graphValue(const char* name) const;
  void writeMeta();
  bool writeAttributes();
  bool writeTimeAttributes(const QString& time, const QString& what);
  bool writeValues(bool forNodes, unsigned id, const QString& what);
  void openValues(bool* open);
  bool writeValue(const SaveColumn& c, unsigned id, const QString& what, bool* open);
  bool writeTimedValues(const SaveColumn& c, unsigned id, const QString& what, bool* open);
  bool writeSpells(const char* name, bool forNodes, unsigned id, const QString& what);
  bool writeNode(node n);
  bool writeParents(const QString& list, const QString& what);
  bool writeEdge(edge e, const QString& defaultType);
  void writeColor(const Color& c);

  const Graph* graph_;
  const GraphMLSchema* schema_;
  QHash<QString, QStringList> formatValues_; // in the order the file gave them
  QIODevice* device_ = nullptr;
  QByteArray out_;
  QString problem_;
  QStringList notes_;
  std::vector<node> nodes_;
  std::vector<edge> edges_;
  std::vector<QString> nodeIds_;
  std::vector<QString> edgeIds_; // by edge id; empty: none
  std::vector<SaveColumn> columns_;
  // The attribute ids given so far, and those the file gave, which fresh
  // ones keep clear of; of edges [0], of nodes [1].
  QSet<QString> usedIds_[2];
  QSet<QString> fileIds_[2];
  const LayoutProperty* layout_ = nullptr;
  const SizeProperty* sizes_ = nullptr;
  const ColorProperty* colors_ = nullptr;
  const IntegerProperty* arrows_ = nullptr;
};

} // namespace omx::viewer::gexf
