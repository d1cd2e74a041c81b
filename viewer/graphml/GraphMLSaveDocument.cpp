/*
 * Writes a graph as a GraphML document. Planning comes first: keys_ is filled with one entry per
 * <key>, each holding a function that gives the text of one element's value. write() then puts out
 * the key declarations, the graph's own values, the nodes and the edges from that plan, through
 * the buffer out_. A key's position in keys_ is its number in the file ("d0", "d1", ...), so the
 * plan must be complete before the first key is written. A value that would not read back as it is
 * stops the save with a message, which write() hands to its caller.
 */
#include "GraphMLSaveDocument.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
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

#include "GraphMLNames.h"
#include "TextureLibrary.h"

namespace omx::viewer::graphml {
namespace {

// The index stands in only where the element has no id. Ids are cut to 80 characters to keep a
// message short however long the id is.
QString elementName(bool isNode, const QString& id, unsigned index) {
  if (id.isEmpty())
    return QString("%1 %2 (without an id)").arg(isNode ? "node" : "edge").arg(index);
  return QString("%1 '%2'").arg(isNode ? "node" : "edge", id.left(80));
}

// Whether the reader takes a key of that name for a position or a size,
// which a float holds.
bool placeOrSizeName(const QString& name) {
  // Whole names are compared, case included, so "X" or "x2" is not taken for "x".
  for (const char* key : {GraphMLNames::X_KEY, GraphMLNames::Y_KEY, GraphMLNames::Z_KEY, GraphMLNames::WIDTH_KEY,
                          GraphMLNames::HEIGHT_KEY, GraphMLNames::DEPTH_KEY, GraphMLNames::SIZE_KEY})
    if (name == QLatin1String(key))
      return true;
  return false;
}

// Why a value of a numeric key's type, as text, would not read back: the
// reader takes integers whole and doubles finite. Empty when it reads.
QString unreadableNumber(const QString& type, const QString& text) {
  // Text under a string or boolean key is not judged here.
  if (!isNumericType(type))
    return QString();
  const QString trimmed = text.trimmed();
  bool ok = false;
  // An integer must parse whole and fit 64 bits: "12" passes, "12.0" and "1e3" do not.
  if (isIntegerType(type)) {
    trimmed.toLongLong(&ok);
  } else {
    const double number = trimmed.toDouble(&ok);
    ok = ok && std::isfinite(number);
  }
  return ok ? QString() : QString("holds '%1', which its %2 key cannot hold").arg(trimmed.left(80), type);
}

} // namespace

// The graph and the schema are borrowed, and the planned functions keep pointers into both, so the
// two must outlive this object and stay unchanged until write() returns.
SaveDocument::SaveDocument(const Graph* graph, const GraphMLSchema* schema, const QString& fileName)
    : graph_(graph), schema_(schema), fileName_(fileName), fresh_(newGraph()) {
  // Without a file name baseFolder_ stays empty, and textureName() then writes no path relative to
  // the saved file.
  if (!fileName.isEmpty())
    baseFolder_ = QDir::cleanPath(QFileInfo(fileName).absolutePath());
  // The default folder is found from the program's place, which only an
  // application object knows.
  if (QCoreApplication::instance())
    libraryFolder_ = QDir::cleanPath(TextureLibrary::defaultFolder());
  // The elements are listed once, and planning, ids and output all run over these lists. A node
  // added later would have no entry in nodeIds_ for an edge to refer to.
  nodes_ = items(graph->getNodeIterator());
  edges_ = items(graph->getEdgeIterator());
}

// The argument what is the subject of the message, such as "the id of node 3". An empty answer
// from unholdable() means that the text can be written.
bool SaveDocument::checked(const QString& text, const QString& what) {
  const QString bad = unholdable(text);
  if (bad.isEmpty())
    return true;
  return fail(QString("%1 holds a character that XML cannot hold (%2)").arg(what, bad));
}

// A property's text as the file holds it: UTF-8, every character one XML can hold.
bool SaveDocument::stringText(const std::string& value, QString* text, QString* why) {
  *text = decodeKeepingMarks(value);
  // Bytes below 0x80 are valid UTF-8 by themselves, so only other text pays for the comparison.
  // Encoding the decoded text again must give the same bytes; a lone 0xE9, for one, cannot come
  // back, and the value is refused rather than altered.
  const bool ascii = std::all_of(value.begin(), value.end(), [](char c) { return (c & 0x80) == 0; });
  if (!ascii && text->toStdString() != value) {
    *why = "holds bytes that are not UTF-8";
    return false;
  }
  const QString bad = unholdable(*text);
  if (!bad.isEmpty()) {
    *why = QString("holds a character that XML cannot hold (%1)").arg(bad);
    return false;
  }
  return true;
}

// Turns a stored texture path into the name the file will hold, and accepts that name only if
// GraphMLNames::resolveTextureName() leads from it back to the same file. An empty value gives an
// empty name and no problem.
bool SaveDocument::textureName(const std::string& value, QString* name, QString* why) {
  // Many elements tend to share few textures, so each distinct value is worked out once. Problems
  // are remembered too, and a repeated bad value fails with the same message.
  const auto known = textures_.find(value);
  if (known != textures_.end()) {
    *name = known->second.first;
    *why = known->second.second;
    return why->isEmpty();
  }
  QString path;
  QString problem;
  QString written;
  if (stringText(value, &path, &problem) && !path.isEmpty()) {
    if (path.startsWith(':')) {
      // ":name" and ":/name" are the same resource to Qt; the file says ":/name".
      const QString resource = path.startsWith(QLatin1String(":/")) ? path : ":/" + path.mid(1);
      if (QFileInfo::exists(resource))
        written = resource;
      else
        problem = QString("texture '%1' is no resource of the viewer").arg(path);
    } else if (!path.startsWith('/')) {
      problem = QString("texture '%1' is a relative path, which the saved file cannot name").arg(path);
    } else {
      // The path is cleaned before the prefixes are compared, as both folders were, so that
      // "/a/b/../c.png" is matched as "/a/c.png".
      const QString clean = QDir::cleanPath(path);
      // The added '/' keeps a folder "/a/lib" from claiming "/a/lib2/t.png". The library is tried
      // first, so a file under both folders gets the library's form. With the base folder
      // "/home/g", "/home/g/tex/a.png" becomes "tex/a.png".
      if (!libraryFolder_.isEmpty() && clean.startsWith(libraryFolder_ + '/'))
        written = GraphMLNames::LIBRARY_TEXTURE_PREFIX + clean.mid(libraryFolder_.size() + 1);
      else if (!baseFolder_.isEmpty() && baseFolder_ != "/" && clean.startsWith(baseFolder_ + '/'))
        written = clean.mid(baseFolder_.size() + 1);
      else
        written = clean;
      // A relative name that the reader would take otherwise (one of the
      // library's form, say) is written absolute.
      if (GraphMLNames::resolveTextureName(written, fileName_) != clean)
        written = clean;
      // Tested again because written may just have become the absolute path; if even that resolves
      // to something else, no name is left to try.
      if (GraphMLNames::resolveTextureName(written, fileName_) != clean)
        problem = QString("texture '%1' would read back as another file").arg(path);
    }
  }
  textures_.emplace(value, std::make_pair(written, problem));
  *name = written;
  *why = problem;
  return problem.isEmpty();
}

// Adds a key for the nodes, for the edges or for both, leaving out a domain that has nothing to
// say. An empty function means that its domain must get no key here.
void SaveDocument::addBothDomains(const QString& name, const QString& type, const QString& nodeDefault,
                              const QString& edgeDefault, bool nodesAtDefault, bool edgesAtDefault,
                              std::function<bool(unsigned, QString*, QString*)> nodeText,
                              std::function<bool(unsigned, QString*, QString*)> edgeText, bool nodeHasDefault,
                              bool edgeHasDefault) {
  // With both functions given: values on both sides make two keys, values on one side make that
  // key alone, and a property at its default everywhere still gets the node key, so that its name
  // and type are in the file.
  const bool nodes = nodeText && (!nodesAtDefault || !edgeText || edgesAtDefault);
  const bool edges = edgeText && !edgesAtDefault;
  if (nodes)
    keys_.push_back({name, true, type, nodeHasDefault, nodeDefault, std::move(nodeText)});
  // The second half covers a property with only an edge function whose edges are all at the
  // default: it gets its one key here.
  if (edges || (!nodes && edgeText))
    keys_.push_back({name, false, type, edgeHasDefault, edgeDefault, std::move(edgeText)});
}

// The columns the file gave: their keys as read, the values of drawing
// keys as read, the others from the property of the column's name.
bool SaveDocument::planSchemaColumns(QHash<QString, int>* handled) {
  // A graph that came without a schema has no columns to keep; planOtherProperties() then finds
  // nothing handled and takes both domains of a property.
  if (!schema_)
    return true;
  for (const GraphMLSchema::Column& column : schema_->columns) {
    // The functions below run only during the output, after this loop has ended, so they capture a
    // pointer to the schema's own column and not the loop's reference.
    const GraphMLSchema::Column* c = &column;
    // Ids below this number belong to elements the file gave; those from it upwards were added
    // since.
    const unsigned known = column.forNodes ? schema_->nodes : schema_->edges;
    if (column.drawing) {
      // A column can have several variants, each with its own type and default. Each becomes a key
      // of the same name, and an element is written under the variant its value was read with.
      for (std::size_t v = 0; v < column.variants.size(); ++v) {
        const GraphMLSchema::Variant& variant = column.variants[v];
        keys_.push_back({column.name, column.forNodes, variant.type, variant.hasDefault, variant.defaultText,
                         [c, v, known, type = variant.type,
                          bounded = placeOrSizeName(column.name)](unsigned id, QString* text, QString* why) {
                           // False means that the element gets no <data> for this key. A value
                           // that cannot be written returns true with *why set, which makes
                           // writeElement() stop the save; returning false there would drop the
                           // value silently.
                           if (id >= known || id >= c->values.size() || c->variant(id) != v)
                             return false;
                           if (!numberText(c->values[id], type, text))
                             *why = QString("holds %1, which its %2 key cannot hold")
                                        .arg(doubleText(c->values[id]), type);
                           else if (bounded && std::fabs(c->values[id]) > FLT_MAX)
                             // Another format's number (GML's) that a GraphML
                             // position or size cannot be: the reader refuses it.
                             *why = QString("holds %1, beyond what a position or a size can be (%2 at most)")
                                        .arg(doubleText(c->values[id]))
                                        .arg(double(FLT_MAX), 0, 'g', 3);
                           return true;
                         }});
      }
      continue;
    }
    const std::string name = column.name.toStdString();
    if (isViewName(column.name))
      continue; // the viewer's drawing, written from its properties
    const PropertyInterface* property = graph_->getProperty(name);
    // A dynamic_cast of a null pointer gives null, so a missing property and one of another type
    // both end in the test below. The column is then not marked as handled, which leaves a
    // property of another type to planOtherProperties().
    const auto* numbers = dynamic_cast<const DoubleProperty*>(property);
    const auto* strings = dynamic_cast<const StringProperty*>(property);
    if (!numbers && !strings)
      continue;
    (*handled)[column.name] |= column.forNodes ? 1 : 2;
    // What an element without a value reads back as: the last default, or
    // a new property's.
    QString readBack;
    for (const GraphMLSchema::Variant& variant : column.variants)
      if (variant.hasDefault)
        readBack = variant.defaultText;
    // Set when the property's present default differs from what a missing value reads back as.
    // With a default of 5 now and none in the file, a missing value would read back as 0, so
    // elements the file gave no value must be written out.
    bool absentWritten = false;
    if (numbers) {
      const double current = column.forNodes ? numbers->getNodeDefaultValue() : numbers->getEdgeDefaultValue();
      absentWritten = current != (readBack.isNull() ? 0.0 : readBack.trimmed().toDouble());
    } else {
      const std::string current = column.forNodes ? strings->getNodeDefaultValue() : strings->getEdgeDefaultValue();
      absentWritten = current != readBack.toStdString();
    }
    const bool forNodes = column.forNodes;
    for (std::size_t v = 0; v < column.variants.size(); ++v) {
      const GraphMLSchema::Variant& variant = column.variants[v];
      const QString type = variant.type;
      keys_.push_back(
          {column.name, forNodes, type, variant.hasDefault, variant.defaultText,
           [this, c, v, known, forNodes, numbers, strings, absentWritten, type](unsigned id, QString* text,
                                                                                QString* why) {
             // An element added since the read has no entry in the column, so it is treated as one
             // whose value the file did not give.
             const std::uint16_t given = id < known ? c->variant(id) : GraphMLSchema::Absent;
             if (given == GraphMLSchema::Absent) {
               // Values the file did not give are written where they changed,
               // under the first key.
               if (v != 0)
                 return false;
               const bool atDefault =
                   numbers ? (forNodes ? numbers->getNodeValue(node(id)) == numbers->getNodeDefaultValue()
                                       : numbers->getEdgeValue(edge(id)) == numbers->getEdgeDefaultValue())
                           : (forNodes ? strings->getNodeValue(node(id)) == strings->getNodeDefaultValue()
                                       : strings->getEdgeValue(edge(id)) == strings->getEdgeDefaultValue());
               // Left out only when all three hold: the value is the default, that default reads
               // back the same, and the file knew the element. An added element has its value
               // written even at the default.
               if (atDefault && !absentWritten && id < known)
                 return false;
             } else if (given != v) {
               // The value belongs to another variant, whose own key writes it.
               return false;
             }
             // The type is the one the file declared, not the property's: a DoubleProperty may be
             // written under an int key, and a value that has since become 2.5 is then refused.
             if (numbers) {
               const double value = forNodes ? numbers->getNodeValue(node(id)) : numbers->getEdgeValue(edge(id));
               if (!numberText(value, type, text))
                 *why = QString("holds %1, which its %2 key cannot hold").arg(doubleText(value), type);
               return true;
             }
             if (!stringText(forNodes ? strings->getNodeValue(node(id)) : strings->getEdgeValue(edge(id)), text,
                             why))
               return true;
             bool ok = true;
             if (isIntegerType(type))
               text->trimmed().toLongLong(&ok);
             else if (isNumericType(type))
               ok = std::isfinite(text->trimmed().toDouble(&ok)) && ok;
             if (!ok)
               *why = QString("holds '%1', which its %2 key cannot hold").arg(text->left(80), type);
             return true;
           }});
    }
  }
  return true;
}
// its own name, as the nearest GraphML type.
bool SaveDocument::planOtherProperties(const QHash<QString, int>& handled) {
  // Takes up what planSchemaColumns() left: properties no column names, and the domain a column
  // did not cover. It must run after it, since handled is filled there.
  for (const std::string& name : items(graph_->getPropertyNames())) {
    QString qname;
    QString nameProblem;
    if (!stringText(name, &qname, &nameProblem))
      return fail(QString("the name of property '%1' %2").arg(QString::fromStdString(name), nameProblem));
    // A domain the file's keys did not cover is written where it holds values.
    const int covered = handled.value(qname);
    // Bit 1 stands for the nodes and bit 2 for the edges, so 3 means that both domains already
    // have their keys.
    if (covered == 3 || isViewName(qname))
      continue;
    const PropertyInterface* p = graph_->getProperty(name);
    const std::string& type = p->getTypename();
    // The names in isReservedName() are a hindrance only for numeric properties, whereas x, y, the
    // size key and names starting with "view" are refused below whatever the type.
    const bool numeric = type == "double" || type == "int";
    if (qname.isEmpty())
      return fail("a property without a name cannot be saved: a key needs one");
    if (qname == GraphMLNames::X_KEY || qname == GraphMLNames::Y_KEY || qname == GraphMLNames::SIZE_KEY ||
        qname.startsWith(QLatin1String("view")) || (numeric && isReservedName(qname)))
      return fail(QString("property '%1' cannot be saved under its name: the reader takes a key of that name "
                          "for drawing data")
                      .arg(qname));
    using Text = std::function<bool(unsigned, QString*, QString*)>;
    // One plan for every property class: q is the typed property, keyType the GraphML type, and
    // form turns a value into text, or sets *why when it cannot. The types of node and edge values
    // are taken separately because a layout has a point for a node and a list of bends for an
    // edge.
    const auto plan = [&](const auto* q, const QString& keyType, auto form) {
      using NodeValue = std::decay_t<decltype(q->getNodeDefaultValue())>;
      using EdgeValue = std::decay_t<decltype(q->getEdgeDefaultValue())>;
      // A domain counts as at default only if its default is also the type's own empty value. An
      // int property with the default 3 on every node therefore has something to write, though no
      // node differs from it.
      bool nodesAtDefault = q->getNodeDefaultValue() == NodeValue();
      for (const node& n : nodes_)
        nodesAtDefault = nodesAtDefault && q->getNodeValue(n) == q->getNodeDefaultValue();
      bool edgesAtDefault = q->getEdgeDefaultValue() == EdgeValue();
      for (const edge& e : edges_)
        edgesAtDefault = edgesAtDefault && q->getEdgeValue(e) == q->getEdgeDefaultValue();
      // The domain no column covered holds nothing but empty values, so it needs no key.
      if ((covered == 1 && edgesAtDefault) || (covered == 2 && nodesAtDefault))
        return true;
      QString nodeDefault, edgeDefault;
      QString problem;
      // form() leaves problem alone on success, so one test after both calls catches a failure of
      // either.
      form(q->getNodeDefaultValue(), &nodeDefault, &problem);
      form(q->getEdgeDefaultValue(), &edgeDefault, &problem);
      if (!problem.isEmpty())
        return fail(QString("the default of property '%1' %2").arg(qname, problem));
      // The covered domain gets an empty function, which keeps addBothDomains() from adding a
      // second key beside the column's.
      addBothDomains(qname, keyType, nodeDefault, edgeDefault, nodesAtDefault, edgesAtDefault,
                     covered == 1 ? Text() : Text([q, form](unsigned id, QString* text, QString* why) {
                       // True for every element, so values at the default are written out too; a
                       // failed conversion leaves *why set for writeElement().
                       form(q->getNodeValue(node(id)), text, why);
                       return true;
                     }),
                     covered == 2 ? Text() : Text([q, form](unsigned id, QString* text, QString* why) {
                       form(q->getEdgeValue(edge(id)), text, why);
                       return true;
                     }));
      return true;
    };
    // The static_casts are unchecked and rest on the type name alone, so each name must stay
    // paired with its class.
    bool ok = true;
    if (type == "double")
      ok = plan(static_cast<const DoubleProperty*>(p), "double", [](double v, QString* text, QString* why) {
        if (!numberText(v, "double", text))
          *why = QString("holds %1, which is not a finite number").arg(doubleText(v));
      });
    else if (type == "int")
      ok = plan(static_cast<const IntegerProperty*>(p), "int",
                [](int v, QString* text, QString*) { *text = QString::number(v); });
    else if (type == "string")
      ok = plan(static_cast<const StringProperty*>(p), "string",
                [this](const std::string& v, QString* text, QString* why) { stringText(v, text, why); });
    else if (type == "color")
      ok = plan(static_cast<const ColorProperty*>(p), "string",
                [](const Color& v, QString* text, QString*) { *text = colorText(v); });
    else if (type == "size")
      ok = plan(static_cast<const SizeProperty*>(p), "string",
                [](const Size& v, QString* text, QString*) { *text = sizeText(v); });
    else if (type == "layout")
      ok = plan(static_cast<const LayoutProperty*>(p), "string",
                [](const auto& v, QString* text, QString*) {
                  // The same form is instantiated for a node's Coord and for an edge's bends, and
                  // the choice has to be made at compile time, as each branch compiles for its own
                  // type only.
                  if constexpr (std::is_same_v<std::decay_t<decltype(v)>, Coord>)
                    *text = coordText(v);
                  else
                    *text = bendsText(v);
                });
    if (!ok)
      return false;
  }
  return true;
}

// Node ids as read, fresh ones ("n7", "n7_1", ...) for the others.
void SaveDocument::makeIds() {
  // Indexed by node id, not by position in nodes_: the ids 0, 2 and 5 need six slots. The size is
  // right only while the last node listed has the largest id.
  nodeIds_.assign(nodes_.empty() ? 0 : nodes_.back().id + 1, QString());
  QSet<QString> used;
  // Every id of the file is reserved, those of nodes since deleted included, so that an added node
  // does not take over an id that meant another node.
  const bool kept = schema_ && !schema_->nodeIds.empty();
  if (kept)
    for (const QString& id : schema_->nodeIds)
      used.insert(id);
  for (const node& n : nodes_) {
    if (kept && n.id < schema_->nodeIds.size() && n.id < schema_->nodes && !schema_->nodeIds[n.id].isEmpty()) {
      nodeIds_[n.id] = schema_->nodeIds[n.id];
      continue;
    }
    // An empty list of ids in the schema means that they follow from the prefix and the number:
    // with the prefix "v", node 4 is "v4" again.
    if (schema_ && schema_->nodeIds.empty() && n.id < schema_->nodes) {
      nodeIds_[n.id] = schema_->nodePrefix + QString::number(n.id);
      continue;
    }
    // For a node without an id from the file. If the file already uses "n7", node 7 becomes
    // "n7_1", or "n7_2" if that is taken too.
    QString id = 'n' + QString::number(n.id);
    for (int k = 1; kept && used.contains(id); ++k)
      id = QString("n%1_%2").arg(n.id).arg(k);
    used.insert(id);
    nodeIds_[n.id] = id;
  }
}

// Hands the buffer to the device once it holds 1 MiB, or at once when forced, so memory does not
// grow with the document and the device sees few small writes.
bool SaveDocument::flush(QIODevice* device, bool force) {
  if (!force && out_.size() < (1 << 20))
    return true;
  // A write that takes fewer bytes than given counts as a failure, as does -1. Some devices leave
  // no error text, hence the message of its own.
  if (!out_.isEmpty() && device->write(out_) != out_.size())
    return fail(device->errorString().isEmpty() ? QString("the device took only part of the file")
                                                : device->errorString());
  out_.clear();
  return true;
}


// Goes through all keys for one element, in the order of their declarations. The buffer may hold
// part of the element when this fails, so the caller must give up the document.
bool SaveDocument::writeElement(bool isNode, unsigned id, const QString& elementId) {
  QString text;
  QString why;
  for (std::size_t k = 0; k < keys_.size(); ++k) {
    const KeyPlan& key = keys_[k];
    if (key.forNodes != isNode)
      continue;
    text.clear();
    why.clear();
    if (!key.value(id, &text, &why))
      continue;
    if (!why.isEmpty())
      return fail(QString("%1: key '%2' %3").arg(elementName(isNode, elementId, id), key.name, why));
    // The number is the position in keys_, the same that write() declares the key under; a key
    // skipped for this element still counts.
    out_ += "      <data key=\"d";
    out_ += QByteArray::number(static_cast<qulonglong>(k));
    out_ += "\">";
    appendEscaped(&out_, text, false);
    out_ += "</data>\n";
  }
  return true;
}

// The keys of the graph's own values, after those of the nodes and edges.
bool SaveDocument::writeGraphKeys() {
  if (!schema_)
    return true;
  // Numbers go on where keys_ ends: after five planned keys, d0 to d4, the first value of the
  // graph is d5.
  for (std::size_t i = 0; i < schema_->graphValues.size(); ++i) {
    const GraphMLSchema::GraphValue& value = schema_->graphValues[i];
    const QString what = QString("the graph's value '%1'").arg(value.name.left(80));
    if (!checked(value.name, QString("the name of ") + what) ||
        !checked(value.text, what) || !checked(value.defaultText, QString("the default of ") + what))
      return false;
    // A number another format allows (GML's +INF) that a GraphML number
    // cannot be: refused, as the same value on a node or an edge is, rather
    // than saved into a file that would not open again.
    if (const QString why = value.hasValue ? unreadableNumber(value.type, value.text) : QString(); !why.isEmpty())
      return fail(QString("%1 %2").arg(what, why));
    if (const QString why = value.hasDefault ? unreadableNumber(value.type, value.defaultText) : QString();
        !why.isEmpty())
      return fail(QString("the default of %1 %2").arg(what, why));
    out_ += "  ";
    startTag("key");
    attribute("id", 'd' + QString::number(keys_.size() + i));
    attribute("for", "graph");
    attribute("attr.name", value.name);
    attribute("attr.type", value.type);
    if (value.hasDefault) {
      out_ += ">\n    <default>";
      appendEscaped(&out_, value.defaultText, false);
      out_ += "</default>\n  </key>\n";
    } else {
      out_ += "/>\n";
    }
  }
  return true;
}

// Counts exactly as writeGraphKeys() does. An entry that has only a default is skipped here but
// keeps its number, so the later ones still match their keys.
void SaveDocument::writeGraphValues() {
  if (!schema_)
    return;
  for (std::size_t i = 0; i < schema_->graphValues.size(); ++i) {
    const GraphMLSchema::GraphValue& value = schema_->graphValues[i];
    if (!value.hasValue)
      continue;
    out_ += "    <data key=\"d";
    out_ += QByteArray::number(static_cast<qulonglong>(keys_.size() + i));
    out_ += "\">";
    appendEscaped(&out_, value.text, false);
    out_ += "</data>\n";
  }
}

// Meant to run once per object, since keys_ and out_ are added to and not reset at the start.
// Planning failures come before anything reaches the device; a bad value met later can leave it
// with the beginning of a document.
bool SaveDocument::write(QIODevice* device, QString* problem) {
  QHash<QString, int> handled;
  // The order matters: the columns come first, both to give the file's own keys the lowest numbers
  // and to fill handled for planOtherProperties().
  if (!planSchemaColumns(&handled) || !planViewProperties() || !planOtherProperties(handled)) {
    *problem = problem_;
    return false;
  }
  makeIds();

  // Directed when an edge shows an arrowhead. A graph without arrowheads
  // at all draws none, as one whose arrowheads are all 0 does, and a
  // directed file would read back with one on every edge.
  // Without edges, the direction the file gave (directed when none).
  bool directed = edges_.empty() && !(schema_ && schema_->direction == GraphMLSchema::Direction::Undirected);
  // A missing arrow property gives null here, and a graph with edges then stays undirected. One
  // edge with a value other than 0 is enough to make the whole graph directed.
  if (const auto* arrows =
          dynamic_cast<const IntegerProperty*>(graph_->getProperty(GlGraphInputData::ARROW_PROPERTY))) {
    for (const edge& e : edges_)
      directed = directed || arrows->getEdgeValue(e) != 0;
  }

  out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n";
  // Names and defaults are checked just before they are written; the elements' values were left to
  // their functions, which check them one at a time.
  for (std::size_t k = 0; k < keys_.size(); ++k) {
    const KeyPlan& key = keys_[k];
    if (!checked(key.name, QString("the name of key '%1'").arg(key.name.left(80))) ||
        !checked(key.defaultText, QString("the default of key '%1'").arg(key.name.left(80)))) {
      *problem = problem_;
      return false;
    }
    out_ += "  ";
    startTag("key");
    attribute("id", 'd' + QString::number(k));
    attribute("for", key.forNodes ? "node" : "edge");
    attribute("attr.name", key.name);
    attribute("attr.type", key.type);
    if (key.hasDefault) {
      out_ += ">\n    <default>";
      appendEscaped(&out_, key.defaultText, false);
      out_ += "</default>\n  </key>\n";
    } else {
      out_ += "/>\n";
    }
  }
  if (!writeGraphKeys()) {
    *problem = problem_;
    return false;
  }
  out_ += "  ";
  startTag("graph");
  attribute("id", "G");
  attribute("edgedefault", directed ? "directed" : "undirected");
  out_ += ">\n";
  writeGraphValues();
  bool ok = true;
  for (const node& n : nodes_) {
    const QString& id = nodeIds_[n.id];
    ok = checked(id, QString("the id of node %1").arg(n.id));
    if (!ok)
      break;
    out_ += "    ";
    startTag("node");
    attribute("id", id);
    out_ += ">\n";
    // The flush may fall before the closing tag, which does no harm: the bytes reach the device in
    // the same order.
    ok = writeElement(true, n.id, id) && flush(device, false);
    if (!ok)
      break;
    out_ += "    </node>\n";
  }
  // Ids of the file are reserved as for the nodes, but without the empty ones, which stand for
  // edges that had none.
  QSet<QString> edgeIdsUsed;
  const bool keptEdgeIds = schema_ && !schema_->edgeIds.empty();
  if (keptEdgeIds)
    for (const QString& id : schema_->edgeIds)
      if (!id.isEmpty())
        edgeIdsUsed.insert(id);
  for (std::size_t i = 0; ok && i < edges_.size(); ++i) {
    const edge e = edges_[i];
    QString id;
    // An edge the file gave keeps its id, or stays without one: an empty id leaves the attribute
    // out below.
    if (keptEdgeIds && e.id < schema_->edges) {
      id = e.id < schema_->edgeIds.size() ? schema_->edgeIds[e.id] : QString();
    } else if (schema_ && !schema_->edgeIdsGiven && e.id < schema_->edges) {
      // The file gave its edges no ids.
    } else {
      // A fresh id avoids those of the file: if "e3" is taken, edge 3 becomes "e3_1".
      id = 'e' + QString::number(e.id);
      for (int k = 1; keptEdgeIds && edgeIdsUsed.contains(id); ++k)
        id = QString("e%1_%2").arg(e.id).arg(k);
    }
    ok = checked(id, QString("the id of edge %1").arg(e.id));
    if (!ok)
      break;
    out_ += "    ";
    startTag("edge");
    if (!id.isEmpty())
      attribute("id", id);
    // Ends are looked up by node id, so both must be among nodes_ and makeIds() must have run.
    attribute("source", nodeIds_[graph_->source(e).id]);
    attribute("target", nodeIds_[graph_->target(e).id]);
    out_ += ">\n";
    ok = writeElement(false, e.id, id) && flush(device, false);
    out_ += "    </edge>\n";
  }
  // The closing tags and the forced flush of what is still buffered come only after every element
  // went through, so a document with its end tags is a complete one.
  if (ok) {
    out_ += "  </graph>\n</graphml>\n";
    ok = flush(device, true);
  }
  if (!ok)
    *problem = problem_;
  return ok;
}

} // namespace omx::viewer::graphml
