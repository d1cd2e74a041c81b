/*
 * Generates GraphML input files for benchmarks, streaming the XML so that no graph is built in
 * memory. Both public functions pass a lambda to a shared helper, which picks the path, opens the
 * root element, runs the lambda and closes what is left open. The lambdas declare their keys
 * before the graph that refers to them. Values come from the element's index alone, so the same
 * count asks for the same content.
 */
#include "GraphMLFile.h"

#include <cstdint>
#include <functional>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include "StableRandom.h"

namespace {

// The file name in the benchmark's data folder, written once: the document's
// content comes from body, between the <graphml> element's start and the end.
// Empty when it cannot be written.
QString dataFile(const QString& name, const std::function<void(QXmlStreamWriter&)>& body) {
  const QString folder = QCoreApplication::applicationDirPath() + "/../bench/data";
  const QString path = folder + '/' + name;
  // Only the name is compared, and it holds nothing but the count: after a change to what a body
  // writes, files already kept must be deleted to be regenerated.
  if (QFileInfo::exists(path))
    return path;
  QDir().mkpath(folder);
  // The target appears only on commit, so an interrupted run leaves no partial file for the check
  // above to accept.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return QString();
  QXmlStreamWriter xml(&file);
  xml.setAutoFormatting(true);
  xml.writeStartDocument();
  xml.writeStartElement("graphml");
  xml.writeDefaultNamespace("http://graphml.graphdrawing.org/xmlns");
  body(xml);
  // Also closes the graph element, which the bodies leave open, and the root.
  xml.writeEndDocument();
  if (xml.hasError() || !file.commit())
    return QString();
  return path;
}

} // namespace

QString benchGraphMLFile(unsigned nodes) {
  return dataFile(QString("graph_%1.graphml").arg(nodes), [nodes](QXmlStreamWriter& xml) {
  const struct {
    const char* id;
    const char* domain;
    const char* name;
  } keys[] = {{"d0", "node", "x"}, {"d1", "node", "y"}, {"d2", "node", "weight"}, {"d3", "edge", "weight"}};
  for (const auto& k : keys) {
    xml.writeEmptyElement("key");
    xml.writeAttribute("id", k.id);
    xml.writeAttribute("for", k.domain);
    xml.writeAttribute("attr.name", k.name);
    xml.writeAttribute("attr.type", "double");
  }
  xml.writeStartElement("graph");
  xml.writeAttribute("edgedefault", "undirected");
  const auto data = [&](const char* key, double value) {
    xml.writeStartElement("data");
    xml.writeAttribute("key", key);
    // 17 significant digits let a double be read back exactly.
    xml.writeCharacters(QString::number(value, 'g', 17));
    xml.writeEndElement();
  };
  for (unsigned i = 0; i < nodes; ++i) {
    xml.writeStartElement("node");
    xml.writeAttribute("id", QString::number(i));
    data("d0", stableUnit(i) * 1000.0);
    // An unsigned index stays below 2^33, so each multiple of 2^33 gives a separate range of
    // inputs.
    data("d1", stableUnit(i + (1ull << 33)) * 1000.0);
    data("d2", stableUnit(i + (2ull << 33)));
    xml.writeEndElement();
  }
  for (unsigned i = 0; i < nodes; ++i) {
    // The drawn target may be i itself or i + 1, so loops and parallel edges can occur.
    for (const unsigned to : {(i + 1) % nodes, static_cast<unsigned>(stableMix(i + (3ull << 33)) % nodes)}) {
      xml.writeStartElement("edge");
      xml.writeAttribute("source", QString::number(i));
      xml.writeAttribute("target", QString::number(to));
      data("d3", stableUnit(i + (4ull << 33) + to));
      xml.writeEndElement();
    }
  }
  });
}

QString benchGraphMLKeysFile(unsigned keys) {
  return dataFile(QString("keys_%1.graphml").arg(keys), [keys](QXmlStreamWriter& xml) {
  for (unsigned k = 0; k < keys; ++k) {
    xml.writeStartElement("key");
    xml.writeAttribute("id", QString("d%1").arg(k));
    // Key 6 is for nodes, named attribute_3, a string; key 5 is for edges, named attribute_2, a
    // double.
    xml.writeAttribute("for", k % 2 == 0 ? "node" : "edge");
    xml.writeAttribute("attr.name", QString("attribute_%1").arg(k / 2));
    xml.writeAttribute("attr.type", k % 4 < 2 ? "double" : "string");
    xml.writeTextElement("default", k % 4 < 2 ? "0.5" : "none");
    xml.writeEndElement();
  }
  xml.writeStartElement("graph");
  xml.writeAttribute("edgedefault", "undirected");
  const unsigned nodes = 10;
  for (unsigned i = 0; i < nodes; ++i) {
    xml.writeStartElement("node");
    xml.writeAttribute("id", QString("n%1").arg(i));
    // Node 3 sets d6, d26, d46 and so on: each even key is set on one node, and the others rely on
    // its default.
    for (unsigned k = 2 * i; k < keys; k += 2 * nodes) {
      xml.writeStartElement("data");
      xml.writeAttribute("key", QString("d%1").arg(k));
      xml.writeCharacters(QString::number(i));
      xml.writeEndElement();
    }
    xml.writeEndElement();
  }
  for (unsigned i = 0; i < nodes; ++i) {
    xml.writeStartElement("edge");
    xml.writeAttribute("source", QString("n%1").arg(i));
    xml.writeAttribute("target", QString("n%1").arg((i + 1) % nodes));
    // The odd keys likewise: edge 3 sets d7, d27 and so on.
    for (unsigned k = 2 * i + 1; k < keys; k += 2 * nodes) {
      xml.writeStartElement("data");
      xml.writeAttribute("key", QString("d%1").arg(k));
      xml.writeCharacters(QString::number(i));
      xml.writeEndElement();
    }
    xml.writeEndElement();
  }
  });
}
