#include "GraphMLFile.h"

#include <cstdint>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include "StableRandom.h"

QString benchGraphMLFile(unsigned nodes) {
  const QString folder = QCoreApplication::applicationDirPath() + "/../bench/data";
  const QString path = folder + QString("/graph_%1.graphml").arg(nodes);
  if (QFileInfo::exists(path))
    return path;
  QDir().mkpath(folder);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return QString();
  QXmlStreamWriter xml(&file);
  xml.setAutoFormatting(true);
  xml.writeStartDocument();
  xml.writeStartElement("graphml");
  xml.writeDefaultNamespace("http://graphml.graphdrawing.org/xmlns");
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
    xml.writeCharacters(QString::number(value, 'g', 17));
    xml.writeEndElement();
  };
  for (unsigned i = 0; i < nodes; ++i) {
    xml.writeStartElement("node");
    xml.writeAttribute("id", QString::number(i));
    data("d0", stableUnit(i) * 1000.0);
    data("d1", stableUnit(i + (1ull << 33)) * 1000.0);
    data("d2", stableUnit(i + (2ull << 33)));
    xml.writeEndElement();
  }
  for (unsigned i = 0; i < nodes; ++i) {
    for (const unsigned to : {(i + 1) % nodes, static_cast<unsigned>(stableMix(i + (3ull << 33)) % nodes)}) {
      xml.writeStartElement("edge");
      xml.writeAttribute("source", QString::number(i));
      xml.writeAttribute("target", QString::number(to));
      data("d3", stableUnit(i + (4ull << 33) + to));
      xml.writeEndElement();
    }
  }
  xml.writeEndDocument();
  if (xml.hasError() || !file.commit())
    return QString();
  return path;
}
