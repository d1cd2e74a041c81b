/*
 * Writes a graph as GraphML by way of a list of columns. Each property is first turned into
 * columns, each holding a key name, a domain, a default as text and a function giving one
 * element's value as text. The keys are then written in list order, followed by the nodes and
 * edges with the values whose text differs from the default. A column's index doubles as its key
 * id, so the list must be complete before the first key goes out. The path overload wraps the
 * device overload in a temporary file, and both leave the reason for a failure in error_.
 */
#include "GraphMLWriter.h"

#include <charconv>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QXmlStreamWriter>

#include <ormel/ColorProperty.h>
#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>

#include "FileOutput.h"
#include "GraphMLReader.h"
#include "TargetFile.h"

namespace omx::viewer {
namespace {

// The shortest text that reads back to the same float.
QString floatText(float value) {
  // The longest shortest form of a float has about 15 characters, as in -1.17549435e-38, so the
  // buffer cannot run out and the result's error code is not looked at.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars adds no terminating null, so the length comes from the end pointer. It also ignores
  // the locale: the decimal mark is a point, which keeps the commas in coordText and sizeText
  // unambiguous.
  return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

// The round-trip rule of floatText for doubles: 0.1 becomes "0.1", not a run of 17 digits.
// QString::number does not follow the user's locale either.
QString doubleText(double value) {
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Two hex digits per channel, padded with 0, so the text has a fixed length: 255, 128, 10, 255
// gives "#FF800AFF".
QString colorText(const Color& c) {
  return QString("#%1%2%3%4")
      .arg(c.r, 2, 16, QChar('0'))
      .arg(c.g, 2, 16, QChar('0'))
      .arg(c.b, 2, 16, QChar('0'))
      .arg(c.a, 2, 16, QChar('0'))
      .toUpper();
}

// The point (1, 2.5, 0) gives "1,2.5,0". There is no space in it, because bendsText separates
// points by one.
QString coordText(const Coord& c) {
  return floatText(c.x) + ',' + floatText(c.y) + ',' + floatText(c.z);
}

// Two bends give "1,2,0 3,4,0"; an edge without bends gives an empty string.
QString bendsText(const std::vector<Coord>& bends) {
  QStringList points;
  for (const Coord& c : bends)
    points << coordText(c);
  return points.join(' ');
}

QString sizeText(const Size& s) {
  return floatText(s.width) + ',' + floatText(s.height) + ',' + floatText(s.depth);
}

// One <key>: its values as text, element by element (by id).
struct Column {
  // Not unique: a property with values in both domains has a node column and an edge column of the
  // same name, told apart by forNodes.
  QString name;
  bool forNodes;
  QString type;
  // Compared as text with what the function below returns, so both must come from the same
  // formatting function.
  QString defaultText;
  // Takes a bare id so that one type serves nodes and edges. The function refers to the property
  // by pointer, so a column must not outlive the graph's properties.
  std::function<QString(unsigned)> text;
};

// Takes over the iterator and deletes it, also when the copying throws. The copy can be walked
// more than once, which the nodes need: for the test for a flat layout and for the output.
template <typename T>
std::vector<T> items(Iterator<T>* it) {
  std::unique_ptr<Iterator<T>> owned(it);
  std::vector<T> result;
  while (owned->hasNext())
    result.push_back(owned->next());
  return result;
}

// The columns of one property, both domains.
void addColumns(const PropertyInterface* p, const QDir* base, std::vector<Column>* columns,
                const std::vector<node>& nodes) {
  using omx::GlGraphInputData;
  const QString name = QString::fromStdString(p->getName());
  // The type name picks the branch, and the static_cast in each branch relies on it: a name paired
  // with the wrong class would be undefined behaviour.
  const std::string& type = p->getTypename();
  // Adds the node column, then the edge column, under one key name. An empty function leaves its
  // domain out, and the default passed for it is then dropped.
  const auto both = [&](const QString& key, const QString& keyType, QString nodeDefault, QString edgeDefault,
                        std::function<QString(unsigned)> nodeText, std::function<QString(unsigned)> edgeText) {
    if (nodeText)
      columns->push_back({key, true, keyType, std::move(nodeDefault), std::move(nodeText)});
    if (edgeText)
      columns->push_back({key, false, keyType, std::move(edgeDefault), std::move(edgeText)});
  };
  if (type == "double") {
    const auto* d = static_cast<const DoubleProperty*>(p);
    both(name, "double", doubleText(d->getNodeDefaultValue()), doubleText(d->getEdgeDefaultValue()),
         [d](unsigned id) { return doubleText(d->getNodeValue(node(id))); },
         [d](unsigned id) { return doubleText(d->getEdgeValue(edge(id))); });
  } else if (type == "int") {
    const auto* i = static_cast<const IntegerProperty*>(p);
    // Arrows are written for edges only: the empty function passed for the nodes makes both skip
    // that column.
    const bool arrows = name == GlGraphInputData::ARROW_PROPERTY;
    both(name, "int", QString::number(i->getNodeDefaultValue()), QString::number(i->getEdgeDefaultValue()),
         arrows ? std::function<QString(unsigned)>()
                : [i](unsigned id) { return QString::number(i->getNodeValue(node(id))); },
         [i](unsigned id) { return QString::number(i->getEdgeValue(edge(id))); });
  } else if (type == "string") {
    const auto* s = static_cast<const StringProperty*>(p);
    // Applied to the defaults as well as to the values, so that a texture equal to the default
    // still compares equal after its path is rewritten.
    std::function<QString(const std::string&)> form = [](const std::string& v) {
      return QString::fromStdString(v);
    };
    if (name == GlGraphInputData::TEXTURE_PROPERTY && base) {
      // Holds the folder by pointer, and the columns keep a copy of this function, so the folder
      // must live until the last value is written.
      form = [base](const std::string& v) {
        const QString path = QString::fromStdString(v);
        // Empty names, Qt resource paths and paths that are already relative stay as they are. For
        // a graph saved in /data/graphs, /data/img/a.png becomes ../img/a.png.
        if (path.isEmpty() || path.startsWith(":/") || !QFileInfo(path).isAbsolute())
          return path;
        return base->relativeFilePath(path);
      };
    }
    both(name, "string", form(s->getNodeDefaultValue()), form(s->getEdgeDefaultValue()),
         [s, form](unsigned id) { return form(s->getNodeValue(node(id))); },
         [s, form](unsigned id) { return form(s->getEdgeValue(edge(id))); });
  } else if (type == "color") {
    // GraphML has no colour type, so colours travel as strings.
    const auto* c = static_cast<const ColorProperty*>(p);
    both(name, "string", colorText(c->getNodeDefaultValue()), colorText(c->getEdgeDefaultValue()),
         [c](unsigned id) { return colorText(c->getNodeValue(node(id))); },
         [c](unsigned id) { return colorText(c->getEdgeValue(edge(id))); });
  } else if (type == "layout") {
    const auto* l = static_cast<const LayoutProperty*>(p);
    if (name == GlGraphInputData::LAYOUT_PROPERTY) {
      // Positions as the x and y keys that most programs read; z only when
      // the graph leaves the plane.
      bool flat = l->getNodeDefaultValue().z == 0.0f;
      // The default counts too: with a default z of 5 the z key is written even if all nodes lie
      // at 0, or that default would be lost.
      for (const node& n : nodes)
        flat = flat && l->getNodeValue(n).z == 0.0f;
      // Declared as double but formatted as the float it is: 0.1f gives "0.1", where a detour
      // through double would give "0.10000000149011612".
      columns->push_back({GraphMLReader::X_KEY, true, "double", floatText(l->getNodeDefaultValue().x),
                          [l](unsigned id) { return floatText(l->getNodeValue(node(id)).x); }});
      columns->push_back({GraphMLReader::Y_KEY, true, "double", floatText(l->getNodeDefaultValue().y),
                          [l](unsigned id) { return floatText(l->getNodeValue(node(id)).y); }});
      if (!flat)
        columns->push_back({GraphMLReader::Z_KEY, true, "double", floatText(l->getNodeDefaultValue().z),
                            [l](unsigned id) { return floatText(l->getNodeValue(node(id)).z); }});
      // The edge values of a layout are lists of bends, which have no x and y of their own, so
      // they stay under the property's name.
      columns->push_back({name, false, "string", bendsText(l->getEdgeDefaultValue()),
                          [l](unsigned id) { return bendsText(l->getEdgeValue(edge(id))); }});
    } else {
      both(name, "string", coordText(l->getNodeDefaultValue()), bendsText(l->getEdgeDefaultValue()),
           [l](unsigned id) { return coordText(l->getNodeValue(node(id))); },
           [l](unsigned id) { return bendsText(l->getEdgeValue(edge(id))); });
    }
  } else if (type == "size") {
    const auto* s = static_cast<const SizeProperty*>(p);
    if (name == GlGraphInputData::SIZE_PROPERTY) {
      // Any index other than 0 and 1 means depth; the order must match that of the keys below.
      const auto component = [](const Size& v, int which) {
        return floatText(which == 0 ? v.width : which == 1 ? v.height : v.depth);
      };
      const char* keys[] = {GraphMLReader::WIDTH_KEY, GraphMLReader::HEIGHT_KEY, GraphMLReader::DEPTH_KEY};
      // Gives six columns, a node and an edge one for each key. The functions copy the index
      // because they run long after the loop has ended.
      for (int which = 0; which < 3; ++which)
        both(keys[which], "double", component(s->getNodeDefaultValue(), which),
             component(s->getEdgeDefaultValue(), which),
             [s, which, component](unsigned id) { return component(s->getNodeValue(node(id)), which); },
             [s, which, component](unsigned id) { return component(s->getEdgeValue(edge(id)), which); });
    } else {
      both(name, "string", sizeText(s->getNodeDefaultValue()), sizeText(s->getEdgeDefaultValue()),
           [s](unsigned id) { return sizeText(s->getNodeValue(node(id))); },
           [s](unsigned id) { return sizeText(s->getEdgeValue(edge(id))); });
    }
  }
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
  // The final path is passed, not the temporary one, so that texture paths and messages fit the
  // place where the file ends up. The reason for a failure is already in error_.
  if (!write(&file, path))
    return false;
  // Must succeed before the commit: until then the former file is still in place.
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

bool GraphMLWriter::write(QIODevice* device, const QString& fileName) {
  error_.clear();
  // Stays null without a file name, which leaves texture paths untouched. Declared before the
  // columns because their functions point to it.
  const std::unique_ptr<QDir> base =
      fileName.isEmpty() ? nullptr : std::make_unique<QDir>(QFileInfo(fileName).absolutePath());
  const std::vector<node> nodes = items(graph_->getNodeIterator());
  const std::vector<edge> edges = items(graph_->getEdgeIterator());

  std::vector<Column> columns;
  for (const std::string& name : items(graph_->getPropertyNames()))
    addColumns(graph_->getProperty(name), base.get(), &columns, nodes);

  bool directed = true;
  // The cast gives null when the property is not an integer one; the graph then counts as
  // directed.
  if (const auto* arrows = dynamic_cast<const IntegerProperty*>(
          graph_->getProperty(omx::GlGraphInputData::ARROW_PROPERTY))) {
    // One edge with an arrow is enough: values 0, 0, 1 give directed and 0, 0, 0 undirected.
    // Without edges there is nothing to judge by, and the graph stays directed.
    directed = edges.empty();
    for (const edge& e : edges)
      directed = directed || arrows->getEdgeValue(e) != 0;
  }

  QXmlStreamWriter xml(device);
  xml.setAutoFormatting(true);
  xml.setAutoFormattingIndent(2);
  xml.writeStartDocument();
  xml.writeStartElement("graphml");
  xml.writeDefaultNamespace("http://graphml.graphdrawing.org/xmlns");
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const Column& column = columns[i];
    xml.writeStartElement("key");
    // The id that the data elements refer to; writeData builds it from the same index.
    xml.writeAttribute("id", QString("d%1").arg(i));
    xml.writeAttribute("for", column.forNodes ? "node" : "edge");
    xml.writeAttribute("attr.name", column.name);
    xml.writeAttribute("attr.type", column.type);
    xml.writeTextElement("default", column.defaultText);
    xml.writeEndElement();
  }
  xml.writeStartElement("graph");
  xml.writeAttribute("id", "G");
  xml.writeAttribute("edgedefault", directed ? "directed" : "undirected");
  // An element's values, leaving out those equal to their key's default.
  const auto writeData = [&xml, &columns](unsigned int id, bool forNodes) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const Column& column = columns[i];
      // Node 3 and edge 3 have the same id, and the text function cannot tell them apart, so the
      // column's domain has to be checked first.
      if (column.forNodes != forNodes)
        continue;
      const QString text = column.text(id);
      if (text == column.defaultText)
        continue;
      xml.writeStartElement("data");
      xml.writeAttribute("key", QString("d%1").arg(i));
      // Escapes characters such as < and &, so a label holding them stays plain text.
      xml.writeCharacters(text);
      xml.writeEndElement();
    }
  };
  for (const node& n : nodes) {
    xml.writeStartElement("node");
    xml.writeAttribute("id", QString("n%1").arg(n.id));
    writeData(n.id, true);
    xml.writeEndElement();
  }
  // Written after the nodes, so that source and target name elements the file has already
  // introduced, in the same "n" form as their ids.
  for (const edge& e : edges) {
    xml.writeStartElement("edge");
    xml.writeAttribute("id", QString("e%1").arg(e.id));
    xml.writeAttribute("source", QString("n%1").arg(graph_->source(e).id));
    xml.writeAttribute("target", QString("n%1").arg(graph_->target(e).id));
    writeData(e.id, false);
    xml.writeEndElement();
  }
  xml.writeEndElement(); // graph
  xml.writeEndElement(); // graphml
  xml.writeEndDocument();
  // The writer keeps its error state once the device has failed, so one check at the end covers
  // the whole document.
  if (xml.hasError()) {
    error_ = QString("Cannot save to '%1': %2")
                 .arg(fileName.isEmpty() ? QString("the device") : fileName, device->errorString());
    return false;
  }
  return true;
}

} // namespace omx::viewer
