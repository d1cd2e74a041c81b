#include "GraphMLWriter.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <type_traits>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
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
#include "GraphMLNames.h"
#include "TargetFile.h"
#include "TextureLibrary.h"

namespace omx::viewer {
namespace {

using omx::GlGraphInputData;

// The shortest text that reads back to the same float. The largest floats'
// shortest texts ("3.4028235e+38") lie beyond them, read as doubles, so
// those are written in full.
QString floatText(float value) {
  if (std::fabs(value) == FLT_MAX)
    return QString::number(static_cast<double>(value), 'g', QLocale::FloatingPointShortest);
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

QString doubleText(double value) {
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString colorText(const Color& c) {
  return QString("#%1%2%3%4")
      .arg(c.r, 2, 16, QChar('0'))
      .arg(c.g, 2, 16, QChar('0'))
      .arg(c.b, 2, 16, QChar('0'))
      .arg(c.a, 2, 16, QChar('0'))
      .toUpper();
}

QString coordText(const Coord& c) {
  return floatText(c.x) + ',' + floatText(c.y) + ',' + floatText(c.z);
}

QString bendsText(const std::vector<Coord>& bends) {
  QStringList points;
  for (const Coord& c : bends)
    points << coordText(c);
  return points.join(' ');
}

QString sizeText(const Size& s) {
  return floatText(s.width) + ',' + floatText(s.height) + ',' + floatText(s.depth);
}

bool finite(const Coord& c) {
  return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z);
}

bool finite(const Size& s) {
  return std::isfinite(s.width) && std::isfinite(s.height) && std::isfinite(s.depth);
}

bool isIntegerType(const QString& type) {
  return type == QLatin1String("int") || type == QLatin1String("long");
}

bool isNumericType(const QString& type) {
  return isIntegerType(type) || type == QLatin1String("float") || type == QLatin1String("double");
}

// A number as a key of that type writes it; false when an integer key
// cannot hold it.
bool numberText(double value, const QString& type, QString* text) {
  if (!isIntegerType(type)) {
    *text = doubleText(value);
    return std::isfinite(value);
  }
  if (value != std::floor(value) || std::fabs(value) >= 9.2e18)
    return false;
  *text = QString::number(static_cast<qlonglong>(value));
  return true;
}

// The viewer's drawing properties, which the writer writes under their
// own keys.
bool isViewName(const QString& name) {
  return name == GlGraphInputData::LAYOUT_PROPERTY || name == GlGraphInputData::SIZE_PROPERTY ||
         name == GlGraphInputData::COLOR_PROPERTY || name == GlGraphInputData::LABEL_PROPERTY ||
         name == GlGraphInputData::ARROW_PROPERTY || name == GlGraphInputData::TEXTURE_PROPERTY ||
         name == GlGraphInputData::ANIMATION_FRAME_PROPERTY;
}

// Names the reader takes for drawing data rather than for a property.
bool isReservedName(const QString& name) {
  static const QSet<QString> names = {GraphMLNames::X_KEY, GraphMLNames::Y_KEY, GraphMLNames::Z_KEY,
                                      GraphMLNames::WIDTH_KEY, GraphMLNames::HEIGHT_KEY,
                                      GraphMLNames::DEPTH_KEY, GraphMLNames::SIZE_KEY, GraphMLNames::RED_KEY,
                                      GraphMLNames::GREEN_KEY, GraphMLNames::BLUE_KEY};
  return names.contains(name) || name.startsWith(QLatin1String("view"));
}

template <typename T>
std::vector<T> items(Iterator<T>* it) {
  std::unique_ptr<Iterator<T>> owned(it);
  std::vector<T> result;
  while (owned->hasNext())
    result.push_back(owned->next());
  return result;
}

// The first character that XML 1.0 cannot hold, as "U+XXXX at position N";
// empty when there is none.
QString unholdable(const QString& text) {
  for (int i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    bool ok = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
      ++i;
      ok = true;
    }
    if (!ok)
      return QString("U+%1 at position %2")
          .arg(QString::number(static_cast<unsigned>(c), 16).toUpper().rightJustified(4, '0'))
          .arg(i + 1);
  }
  return QString();
}

// Text and attribute values escaped so that the reader gets them back as
// they are: a carriage return as a reference (a literal one would read as a
// line feed), whitespace in attributes too (it would read as spaces), and
// U+FEFF, which some decoders take for a byte-order mark.
void appendEscaped(QByteArray* out, const QString& text, bool attribute) {
  int from = 0;
  const auto flush = [&](int to) {
    if (to > from)
      out->append(QStringView(text).mid(from, to - from).toUtf8());
  };
  for (int i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    const char* replacement = nullptr;
    switch (c) {
    case '&': replacement = "&amp;"; break;
    case '<': replacement = "&lt;"; break;
    case '>': replacement = "&gt;"; break;
    case '"': replacement = attribute ? "&quot;" : nullptr; break;
    case '\r': replacement = "&#13;"; break;
    case '\n': replacement = attribute ? "&#10;" : nullptr; break;
    case '\t': replacement = attribute ? "&#9;" : nullptr; break;
    case 0xFEFF: replacement = "&#65279;"; break;
    default: break;
    }
    if (!replacement)
      continue;
    flush(i);
    out->append(replacement);
    from = i + 1;
  }
  flush(text.size());
}

} // namespace

bool GraphMLWriter::write(const QString& path) {
  error_.clear();
  // Only a regular file is replaced, and only once the new one is whole.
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

namespace {

// One <key> and how each element's value under it is written.
struct KeyPlan {
  QString name;
  bool forNodes = true;
  QString type;
  bool hasDefault = false;
  QString defaultText;
  // Whether element id has a value under this key, in *text; a failure
  // sets *why.
  std::function<bool(unsigned id, QString* text, QString* why)> value;
};

// The save of one graph: the keys planned first, then the elements.
class Document {
public:
  Document(const Graph* graph, const GraphMLSchema* schema, const QString& fileName);
  bool write(QIODevice* device, QString* problem);

private:
  bool fail(const QString& why) {
    if (problem_.isEmpty())
      problem_ = why;
    return false;
  }
  // handled gets the domains (1 nodes, 2 edges) of each name whose
  // property the file's columns write.
  bool planSchemaColumns(QHash<QString, int>* handled);
  bool planViewProperties();
  bool planOtherProperties(const QHash<QString, int>& handled);
  // Adds the key of each domain whose values are worth writing: a domain
  // where every value is the fresh property's default is left out, unless
  // the other one is too (the property must come back).
  void addBothDomains(const QString& name, const QString& type, const QString& nodeDefault,
                      const QString& edgeDefault, bool nodesAtDefault, bool edgesAtDefault,
                      std::function<bool(unsigned, QString*, QString*)> nodeText,
                      std::function<bool(unsigned, QString*, QString*)> edgeText,
                      bool nodeHasDefault = true, bool edgeHasDefault = true);
  bool textureName(const std::string& value, QString* name, QString* why);
  bool stringText(const std::string& value, QString* text, QString* why);
  void makeIds();
  bool checked(const QString& text, const QString& what);
  void startTag(const char* name) {
    out_ += '<';
    out_ += name;
  }
  void attribute(const char* name, const QString& value) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    appendEscaped(&out_, value, true);
    out_ += '"';
  }
  bool flush(QIODevice* device, bool force);
  bool writeElement(bool isNode, unsigned id, const QString& elementId);

  const Graph* graph_;
  const GraphMLSchema* schema_;
  QString fileName_;
  QString baseFolder_;    // the saved file's folder; empty: none
  QString libraryFolder_; // the default texture folder; empty: unknown
  std::unique_ptr<Graph> fresh_; // properties as the reader makes them anew
  std::vector<node> nodes_;
  std::vector<edge> edges_;
  std::vector<KeyPlan> keys_;
  std::vector<QString> nodeIds_; // by node id
  std::unordered_map<std::string, std::pair<QString, QString>> textures_; // name, problem
  QString problem_;
  QByteArray out_;
};

Document::Document(const Graph* graph, const GraphMLSchema* schema, const QString& fileName)
    : graph_(graph), schema_(schema), fileName_(fileName), fresh_(newGraph()) {
  if (!fileName.isEmpty())
    baseFolder_ = QDir::cleanPath(QFileInfo(fileName).absolutePath());
  // The default folder is found from the program's place, which only an
  // application object knows.
  if (QCoreApplication::instance())
    libraryFolder_ = QDir::cleanPath(TextureLibrary::defaultFolder());
  nodes_ = items(graph->getNodeIterator());
  edges_ = items(graph->getEdgeIterator());
}

bool Document::checked(const QString& text, const QString& what) {
  const QString bad = unholdable(text);
  if (bad.isEmpty())
    return true;
  return fail(QString("%1 holds a character that XML cannot hold (%2)").arg(what, bad));
}

// UTF-8 decoded as it is: QString::fromUtf8 takes a leading U+FEFF for a
// byte-order mark and drops it, but in a value it is a character.
QString decodeKeepingMarks(const std::string& value) {
  static const std::string mark = "\xEF\xBB\xBF";
  std::size_t skip = 0;
  QString text;
  while (value.compare(skip, mark.size(), mark) == 0) {
    text += QChar(0xFEFF);
    skip += mark.size();
  }
  return text + QString::fromUtf8(value.data() + skip, static_cast<int>(value.size() - skip));
}

// A property's text as the file holds it: UTF-8, every character one XML can hold.
bool Document::stringText(const std::string& value, QString* text, QString* why) {
  *text = decodeKeepingMarks(value);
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

bool Document::textureName(const std::string& value, QString* name, QString* why) {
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
      const QString clean = QDir::cleanPath(path);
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
      if (GraphMLNames::resolveTextureName(written, fileName_) != clean)
        problem = QString("texture '%1' would read back as another file").arg(path);
    }
  }
  textures_.emplace(value, std::make_pair(written, problem));
  *name = written;
  *why = problem;
  return problem.isEmpty();
}

void Document::addBothDomains(const QString& name, const QString& type, const QString& nodeDefault,
                              const QString& edgeDefault, bool nodesAtDefault, bool edgesAtDefault,
                              std::function<bool(unsigned, QString*, QString*)> nodeText,
                              std::function<bool(unsigned, QString*, QString*)> edgeText, bool nodeHasDefault,
                              bool edgeHasDefault) {
  const bool nodes = nodeText && (!nodesAtDefault || !edgeText || edgesAtDefault);
  const bool edges = edgeText && !edgesAtDefault;
  if (nodes)
    keys_.push_back({name, true, type, nodeHasDefault, nodeDefault, std::move(nodeText)});
  if (edges || (!nodes && edgeText))
    keys_.push_back({name, false, type, edgeHasDefault, edgeDefault, std::move(edgeText)});
}

// The columns the file gave: their keys as read, the values of drawing
// keys as read, the others from the property of the column's name.
bool Document::planSchemaColumns(QHash<QString, int>* handled) {
  if (!schema_)
    return true;
  for (const GraphMLSchema::Column& column : schema_->columns) {
    const GraphMLSchema::Column* c = &column;
    const unsigned known = column.forNodes ? schema_->nodes : schema_->edges;
    if (column.drawing) {
      for (std::size_t v = 0; v < column.variants.size(); ++v) {
        const GraphMLSchema::Variant& variant = column.variants[v];
        keys_.push_back({column.name, column.forNodes, variant.type, variant.hasDefault, variant.defaultText,
                         [c, v, known, type = variant.type](unsigned id, QString* text, QString* why) {
                           if (id >= known || id >= c->values.size() || c->variant(id) != v)
                             return false;
                           if (!numberText(c->values[id], type, text))
                             *why = QString("holds %1, which its %2 key cannot hold")
                                        .arg(doubleText(c->values[id]), type);
                           return true;
                         }});
      }
      continue;
    }
    const std::string name = column.name.toStdString();
    if (isViewName(column.name))
      continue; // the viewer's drawing, written from its properties
    const PropertyInterface* property = graph_->getProperty(name);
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
               if (atDefault && !absentWritten && id < known)
                 return false;
             } else if (given != v) {
               return false;
             }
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

// The viewer's drawing, under its own keys. Where the file gave such a key
// for a domain, elements it left out keep being left out while their value
// is the default.
bool Document::planViewProperties() {
  const auto presence = [this](const char* name, bool forNodes) -> const GraphMLSchema::Column* {
    if (!schema_)
      return nullptr;
    for (const GraphMLSchema::Column& column : schema_->columns)
      if (!column.drawing && column.forNodes == forNodes && column.name == QLatin1String(name))
        return &column;
    return nullptr;
  };
  // Adds one property's keys, given the text of an element's value and of
  // the default, and whether a value is the default.
  const auto add = [&](const char* name, const char* type, bool onNodes,
                       std::function<bool(bool, unsigned, QString*, QString*)> text,
                       std::function<bool(bool, unsigned)> atDefault, std::function<bool(bool)> freshDefault) {
    std::function<bool(unsigned, QString*, QString*)> perDomain[2];
    QString defaults[2];
    bool allDefault[2] = {true, true};
    // A key the file gave without a default stays without one: elements it
    // left out would otherwise take the default as their value.
    bool hasDefault[2] = {true, true};
    for (int domain = 0; domain < 2; ++domain) {
      const bool forNodes = domain == 0;
      if (forNodes && !onNodes)
        continue;
      QString problem;
      if (!text(forNodes, UINT_MAX, &defaults[domain], &problem))
        return fail(QString("the %1 default of %2 %3").arg(forNodes ? "node" : "edge", name, problem));
      const GraphMLSchema::Column* given = presence(name, forNodes);
      if (given)
        hasDefault[domain] = std::any_of(given->variants.begin(), given->variants.end(),
                                         [](const GraphMLSchema::Variant& v) { return v.hasDefault; });
      const unsigned known = schema_ ? (forNodes ? schema_->nodes : schema_->edges) : 0;
      if (forNodes)
        allDefault[0] = freshDefault(true) && std::all_of(nodes_.begin(), nodes_.end(), [&](node n) {
                          return atDefault(true, n.id);
                        });
      else
        allDefault[1] = freshDefault(false) && std::all_of(edges_.begin(), edges_.end(), [&](edge e) {
                          return atDefault(false, e.id);
                        });
      perDomain[domain] = [text, atDefault, given, known, forNodes](unsigned id, QString* out, QString* why) {
        if (given && id < known && given->variant(id) == GraphMLSchema::Absent && atDefault(forNodes, id))
          return false;
        text(forNodes, id, out, why);
        return true;
      };
    }
    addBothDomains(name, type, defaults[0], defaults[1], allDefault[0], allDefault[1], perDomain[0],
                   perDomain[1], hasDefault[0], hasDefault[1]);
    return true;
  };
  // UINT_MAX stands for the property's default in the text functions.
  const auto valueOf = [](const auto* p, bool forNodes, unsigned id) {
    return id == UINT_MAX ? (forNodes ? p->getNodeDefaultValue() : p->getEdgeDefaultValue())
                          : (forNodes ? p->getNodeValue(node(id)) : p->getEdgeValue(edge(id)));
  };
  const auto isDefault = [](const auto* p, bool forNodes, unsigned id) {
    return forNodes ? p->getNodeValue(node(id)) == p->getNodeDefaultValue()
                    : p->getEdgeValue(edge(id)) == p->getEdgeDefaultValue();
  };
  const auto freshIs = [this](const auto* p, bool forNodes) {
    using P = std::remove_const_t<std::remove_pointer_t<decltype(p)>>;
    auto* fresh = fresh_->getLocalProperty<P>(p->getName());
    return forNodes ? fresh->getNodeDefaultValue() == p->getNodeDefaultValue()
                    : fresh->getEdgeDefaultValue() == p->getEdgeDefaultValue();
  };
  const auto property = [this](const char* name) { return graph_->getProperty(name); };

  if (const auto* p = dynamic_cast<const LayoutProperty*>(property(GlGraphInputData::LAYOUT_PROPERTY))) {
    if (!add(GlGraphInputData::LAYOUT_PROPERTY, "string", true,
             [p](bool forNodes, unsigned id, QString* text, QString* why) {
               bool ok = true;
               if (forNodes) {
                 const Coord& c = id == UINT_MAX ? p->getNodeDefaultValue() : p->getNodeValue(node(id));
                 ok = finite(c);
                 *text = coordText(c);
               } else {
                 const std::vector<Coord>& bends = id == UINT_MAX ? p->getEdgeDefaultValue() : p->getEdgeValue(edge(id));
                 ok = std::all_of(bends.begin(), bends.end(), [](const Coord& c) { return finite(c); });
                 *text = bendsText(bends);
               }
               if (!ok)
                 *why = QString("holds '%1', which is not finite").arg(text->left(80));
               return ok;
             },
             [p, isDefault](bool forNodes, unsigned id) { return isDefault(p, forNodes, id); },
             [p, freshIs](bool forNodes) { return freshIs(p, forNodes); }))
      return false;
  }
  if (const auto* p = dynamic_cast<const SizeProperty*>(property(GlGraphInputData::SIZE_PROPERTY))) {
    if (!add(GlGraphInputData::SIZE_PROPERTY, "string", true,
             [p, valueOf](bool forNodes, unsigned id, QString* text, QString* why) {
               const Size& s = valueOf(p, forNodes, id);
               *text = sizeText(s);
               if (!finite(s))
                 *why = QString("holds '%1', which is not finite").arg(*text);
               return finite(s);
             },
             [p, isDefault](bool forNodes, unsigned id) { return isDefault(p, forNodes, id); },
             [p, freshIs](bool forNodes) { return freshIs(p, forNodes); }))
      return false;
  }
  if (const auto* p = dynamic_cast<const ColorProperty*>(property(GlGraphInputData::COLOR_PROPERTY))) {
    if (!add(GlGraphInputData::COLOR_PROPERTY, "string", true,
             [p, valueOf](bool forNodes, unsigned id, QString* text, QString*) {
               *text = colorText(valueOf(p, forNodes, id));
               return true;
             },
             [p, isDefault](bool forNodes, unsigned id) { return isDefault(p, forNodes, id); },
             [p, freshIs](bool forNodes) { return freshIs(p, forNodes); }))
      return false;
  }
  for (const char* name : {GlGraphInputData::ARROW_PROPERTY, GlGraphInputData::ANIMATION_FRAME_PROPERTY}) {
    if (const auto* p = dynamic_cast<const IntegerProperty*>(property(name))) {
      // Arrowheads are read on edges only.
      const bool arrows = name == std::string(GlGraphInputData::ARROW_PROPERTY);
      if (!add(name, "int", !arrows,
               [p, valueOf, arrows](bool forNodes, unsigned id, QString* text, QString* why) {
                 const int value = valueOf(p, forNodes, id);
                 *text = QString::number(value);
                 if (arrows && (value < 0 || value > 3))
                   *why = QString("holds %1; arrowheads are 0 (none), 1 (at the target), 2 (at the source) "
                                  "or 3 (both)")
                              .arg(value);
                 return why->isEmpty();
               },
               [p, isDefault](bool forNodes, unsigned id) { return isDefault(p, forNodes, id); },
               [p, freshIs](bool forNodes) { return freshIs(p, forNodes); }))
        return false;
    }
  }
  for (const char* name : {GlGraphInputData::LABEL_PROPERTY, GlGraphInputData::TEXTURE_PROPERTY}) {
    if (const auto* p = dynamic_cast<const StringProperty*>(property(name))) {
      const bool texture = name == std::string(GlGraphInputData::TEXTURE_PROPERTY);
      // The labels of a domain without a viewLabel key would come from a
      // label or name key: both domains are written.
      const auto never = [](bool) { return false; };
      if (!add(name, "string", true,
               [this, p, valueOf, texture](bool forNodes, unsigned id, QString* text, QString* why) {
                 const std::string& value = valueOf(p, forNodes, id);
                 return texture ? textureName(value, text, why) : stringText(value, text, why);
               },
               [p, isDefault](bool forNodes, unsigned id) { return isDefault(p, forNodes, id); },
               texture ? std::function<bool(bool)>([p, freshIs](bool forNodes) { return freshIs(p, forNodes); })
                       : std::function<bool(bool)>(never)))
        return false;
    }
  }
  return true;
}

// The properties the file did not give (or that have no file): each under
// its own name, as the nearest GraphML type.
bool Document::planOtherProperties(const QHash<QString, int>& handled) {
  for (const std::string& name : items(graph_->getPropertyNames())) {
    QString qname;
    QString nameProblem;
    if (!stringText(name, &qname, &nameProblem))
      return fail(QString("the name of property '%1' %2").arg(QString::fromStdString(name), nameProblem));
    // A domain the file's keys did not cover is written where it holds values.
    const int covered = handled.value(qname);
    if (covered == 3 || isViewName(qname))
      continue;
    const PropertyInterface* p = graph_->getProperty(name);
    const std::string& type = p->getTypename();
    const bool numeric = type == "double" || type == "int";
    if (qname.isEmpty())
      return fail("a property without a name cannot be saved: a key needs one");
    if (qname == GraphMLNames::X_KEY || qname == GraphMLNames::Y_KEY || qname == GraphMLNames::SIZE_KEY ||
        qname.startsWith(QLatin1String("view")) || (numeric && isReservedName(qname)))
      return fail(QString("property '%1' cannot be saved under its name: the reader takes a key of that name "
                          "for drawing data")
                      .arg(qname));
    using Text = std::function<bool(unsigned, QString*, QString*)>;
    const auto plan = [&](const auto* q, const QString& keyType, auto form) {
      using NodeValue = std::decay_t<decltype(q->getNodeDefaultValue())>;
      using EdgeValue = std::decay_t<decltype(q->getEdgeDefaultValue())>;
      bool nodesAtDefault = q->getNodeDefaultValue() == NodeValue();
      for (const node& n : nodes_)
        nodesAtDefault = nodesAtDefault && q->getNodeValue(n) == q->getNodeDefaultValue();
      bool edgesAtDefault = q->getEdgeDefaultValue() == EdgeValue();
      for (const edge& e : edges_)
        edgesAtDefault = edgesAtDefault && q->getEdgeValue(e) == q->getEdgeDefaultValue();
      if ((covered == 1 && edgesAtDefault) || (covered == 2 && nodesAtDefault))
        return true;
      QString nodeDefault, edgeDefault;
      QString problem;
      form(q->getNodeDefaultValue(), &nodeDefault, &problem);
      form(q->getEdgeDefaultValue(), &edgeDefault, &problem);
      if (!problem.isEmpty())
        return fail(QString("the default of property '%1' %2").arg(qname, problem));
      addBothDomains(qname, keyType, nodeDefault, edgeDefault, nodesAtDefault, edgesAtDefault,
                     covered == 1 ? Text() : Text([q, form](unsigned id, QString* text, QString* why) {
                       form(q->getNodeValue(node(id)), text, why);
                       return true;
                     }),
                     covered == 2 ? Text() : Text([q, form](unsigned id, QString* text, QString* why) {
                       form(q->getEdgeValue(edge(id)), text, why);
                       return true;
                     }));
      return true;
    };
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
void Document::makeIds() {
  nodeIds_.assign(nodes_.empty() ? 0 : nodes_.back().id + 1, QString());
  QSet<QString> used;
  const bool kept = schema_ && !schema_->nodeIds.empty();
  if (kept)
    for (const QString& id : schema_->nodeIds)
      used.insert(id);
  for (const node& n : nodes_) {
    if (kept && n.id < schema_->nodeIds.size() && n.id < schema_->nodes && !schema_->nodeIds[n.id].isEmpty()) {
      nodeIds_[n.id] = schema_->nodeIds[n.id];
      continue;
    }
    if (schema_ && schema_->nodeIds.empty() && n.id < schema_->nodes) {
      nodeIds_[n.id] = schema_->nodePrefix + QString::number(n.id);
      continue;
    }
    QString id = 'n' + QString::number(n.id);
    for (int k = 1; kept && used.contains(id); ++k)
      id = QString("n%1_%2").arg(n.id).arg(k);
    used.insert(id);
    nodeIds_[n.id] = id;
  }
}

bool Document::flush(QIODevice* device, bool force) {
  if (!force && out_.size() < (1 << 20))
    return true;
  if (!out_.isEmpty() && device->write(out_) != out_.size())
    return fail(device->errorString().isEmpty() ? QString("the device took only part of the file")
                                                : device->errorString());
  out_.clear();
  return true;
}

QString elementName(bool isNode, const QString& id, unsigned index) {
  if (id.isEmpty())
    return QString("%1 %2 (without an id)").arg(isNode ? "node" : "edge").arg(index);
  return QString("%1 '%2'").arg(isNode ? "node" : "edge", id.left(80));
}

bool Document::writeElement(bool isNode, unsigned id, const QString& elementId) {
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
    out_ += "      <data key=\"d";
    out_ += QByteArray::number(static_cast<qulonglong>(k));
    out_ += "\">";
    appendEscaped(&out_, text, false);
    out_ += "</data>\n";
  }
  return true;
}

bool Document::write(QIODevice* device, QString* problem) {
  QHash<QString, int> handled;
  if (!planSchemaColumns(&handled) || !planViewProperties() || !planOtherProperties(handled)) {
    *problem = problem_;
    return false;
  }
  makeIds();

  // Directed when an edge shows an arrowhead. A graph without arrowheads
  // at all draws none, as one whose arrowheads are all 0 does, and a
  // directed file would read back with one on every edge.
  bool directed = edges_.empty();
  if (const auto* arrows =
          dynamic_cast<const IntegerProperty*>(graph_->getProperty(GlGraphInputData::ARROW_PROPERTY))) {
    for (const edge& e : edges_)
      directed = directed || arrows->getEdgeValue(e) != 0;
  }

  out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n";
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
  out_ += "  ";
  startTag("graph");
  attribute("id", "G");
  attribute("edgedefault", directed ? "directed" : "undirected");
  out_ += ">\n";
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
    ok = writeElement(true, n.id, id) && flush(device, false);
    if (!ok)
      break;
    out_ += "    </node>\n";
  }
  QSet<QString> edgeIdsUsed;
  const bool keptEdgeIds = schema_ && !schema_->edgeIds.empty();
  if (keptEdgeIds)
    for (const QString& id : schema_->edgeIds)
      if (!id.isEmpty())
        edgeIdsUsed.insert(id);
  for (std::size_t i = 0; ok && i < edges_.size(); ++i) {
    const edge e = edges_[i];
    QString id;
    if (keptEdgeIds && e.id < schema_->edges) {
      id = e.id < schema_->edgeIds.size() ? schema_->edgeIds[e.id] : QString();
    } else if (schema_ && !schema_->edgeIdsGiven && e.id < schema_->edges) {
      // The file gave its edges no ids.
    } else {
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
    attribute("source", nodeIds_[graph_->source(e).id]);
    attribute("target", nodeIds_[graph_->target(e).id]);
    out_ += ">\n";
    ok = writeElement(false, e.id, id) && flush(device, false);
    out_ += "    </edge>\n";
  }
  if (ok) {
    out_ += "  </graph>\n</graphml>\n";
    ok = flush(device, true);
  }
  if (!ok)
    *problem = problem_;
  return ok;
}

} // namespace

bool GraphMLWriter::write(QIODevice* device, const QString& fileName) {
  error_.clear();
  QString problem;
  if (!Document(graph_, schema_, fileName).write(device, &problem)) {
    error_ = QString("Cannot save to '%1': %2")
                 .arg(fileName.isEmpty() ? QString("the device") : fileName, problem);
    return false;
  }
  return true;
}

} // namespace omx::viewer
