// Builds a graph through the API from arbitrary bytes (values with control
// characters, bytes that are not UTF-8, long strings, odd texture names,
// numbers that are not finite, names the reader takes for drawing data),
// saves it and reads it back: it must come back the same, or the save must
// have refused with a reason. What came back is saved again with the
// reader's schema and must come back the same once more, and a third save
// must give the second's file.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>

#include <ormel/ColorProperty.h>
#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>

#include "GraphDifference.h"
#include "GraphMLReader.h"
#include "GraphMLWriter.h"

namespace {

using omx::GlGraphInputData;
using omx::viewer::GraphMLReader;
using omx::viewer::GraphMLWriter;

const char* const FileName = "/fuzz/saved/graph.graphml";

std::string text(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 7)) {
  case 0: return std::string(in.ConsumeIntegralInRange<std::size_t>(0, 70000), 'l');
  case 1: return "\xEF\xBB\xBF" + in.ConsumeRandomLengthString(16);
  case 2: return "a\r\nb\rc\td ";
  default: return in.ConsumeRandomLengthString(24);
  }
}

std::string textureName(FuzzedDataProvider& in) {
  static const char* const forms[] = {"/fuzz/saved/", "/fuzz/saved/sub/../", "/elsewhere/", ":",
                                      ":/sample/textures/", ":sample/textures/", "", "/fuzz//saved/./",
                                      "ormel:textures/"};
  const std::string form = forms[in.ConsumeIntegralInRange<std::size_t>(0, std::size(forms) - 1)];
  if (in.ConsumeBool())
    return form + "node_blink_h4.png";
  return form + in.ConsumeRandomLengthString(12);
}

double number(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 9)) {
  case 0: return std::nan("");
  case 1: return HUGE_VAL;
  case 2: return in.ConsumeIntegralInRange<int>(-5, 5);
  default: return in.ConsumeFloatingPoint<double>();
  }
}

float coordinate(FuzzedDataProvider& in) {
  return in.ConsumeIntegralInRange(0, 15) == 0 ? std::nanf("") : in.ConsumeFloatingPoint<float>();
}

omx::Coord coord(FuzzedDataProvider& in) {
  return omx::Coord{coordinate(in), coordinate(in), coordinate(in)};
}

std::unique_ptr<omx::Graph> build(FuzzedDataProvider& in) {
  std::unique_ptr<omx::Graph> g(omx::newGraph());
  std::vector<omx::node> nodes;
  const int nodeCount = in.ConsumeIntegralInRange(0, 12);
  for (int i = 0; i < nodeCount; ++i)
    nodes.push_back(g->addNode());
  const int edgeCount = nodes.empty() ? 0 : in.ConsumeIntegralInRange(0, 16);
  std::vector<omx::edge> edges;
  for (int i = 0; i < edgeCount; ++i)
    edges.push_back(g->addEdge(nodes[in.ConsumeIntegralInRange<std::size_t>(0, nodes.size() - 1)],
                               nodes[in.ConsumeIntegralInRange<std::size_t>(0, nodes.size() - 1)]));
  // Gaps in the ids, as deleting elements leaves them.
  if (!nodes.empty() && in.ConsumeBool()) {
    const omx::node gone = nodes[in.ConsumeIntegralInRange<std::size_t>(0, nodes.size() - 1)];
    g->delNode(gone);
  }
  nodes = omx::test::detail::all(g->getNodeIterator());
  edges = omx::test::detail::all(g->getEdgeIterator());

  // What the reader gives every graph: positions and bends, sizes, arrowheads.
  auto* layout = g->getLocalProperty<omx::LayoutProperty>(GlGraphInputData::LAYOUT_PROPERTY);
  auto* size = g->getLocalProperty<omx::SizeProperty>(GlGraphInputData::SIZE_PROPERTY);
  auto* arrow = g->getLocalProperty<omx::IntegerProperty>(GlGraphInputData::ARROW_PROPERTY);
  for (const omx::node& n : nodes) {
    layout->setNodeValue(n, coord(in));
    size->setNodeValue(n, omx::Size{coordinate(in), coordinate(in), coordinate(in)});
  }
  for (const omx::edge& e : edges) {
    std::vector<omx::Coord> bends(in.ConsumeIntegralInRange(0, 2));
    for (omx::Coord& c : bends)
      c = coord(in);
    layout->setEdgeValue(e, bends);
    arrow->setEdgeValue(e, in.ConsumeIntegralInRange(0, 12) == 0 ? 7 : in.ConsumeIntegralInRange(0, 3));
  }

  // Properties of the user's (double and string, as files hold them) and
  // the viewer's other drawing properties.
  static const char* const names[] = {"weight", "name",  "label", "note", "x",        "size", "r",
                                      "",       "view1", "a b",   "\x01", "\xC3\xA9t", "community"};
  const int properties = in.ConsumeIntegralInRange(0, 5);
  bool labelSource = false;
  for (int p = 0; p < properties; ++p) {
    const std::string name = names[in.ConsumeIntegralInRange<std::size_t>(0, std::size(names) - 1)];
    if (g->existProperty(name))
      continue;
    if (in.ConsumeBool()) {
      auto* d = g->getLocalProperty<omx::DoubleProperty>(name);
      if (in.ConsumeBool())
        d->setAllNodeValue(number(in));
      for (const omx::node& n : nodes)
        if (in.ConsumeBool())
          d->setNodeValue(n, number(in));
      for (const omx::edge& e : edges)
        if (in.ConsumeBool())
          d->setEdgeValue(e, number(in));
    } else {
      auto* s = g->getLocalProperty<omx::StringProperty>(name);
      labelSource = labelSource || name == "label" || name == "name";
      for (const omx::node& n : nodes)
        if (in.ConsumeBool())
          s->setNodeValue(n, text(in));
      for (const omx::edge& e : edges)
        if (in.ConsumeBool())
          s->setEdgeValue(e, text(in));
    }
  }
  if (in.ConsumeBool()) {
    auto* texture = g->getLocalProperty<omx::StringProperty>(GlGraphInputData::TEXTURE_PROPERTY);
    for (const omx::node& n : nodes)
      if (in.ConsumeBool())
        texture->setNodeValue(n, textureName(in));
    for (const omx::edge& e : edges)
      if (in.ConsumeBool())
        texture->setEdgeValue(e, textureName(in));
  }
  // The reader labels the elements of a graph without labels by a label or
  // name key, as a file of another program wants; a graph with labels keeps
  // its own.
  if (in.ConsumeBool() || labelSource) {
    auto* label = g->getLocalProperty<omx::StringProperty>(GlGraphInputData::LABEL_PROPERTY);
    for (const omx::node& n : nodes)
      label->setNodeValue(n, text(in));
  }
  if (in.ConsumeBool()) {
    auto* color = g->getLocalProperty<omx::ColorProperty>(GlGraphInputData::COLOR_PROPERTY);
    for (const omx::edge& e : edges)
      color->setEdgeValue(e, omx::Color{in.ConsumeIntegral<std::uint8_t>(), 2, 3, in.ConsumeIntegral<std::uint8_t>()});
  }
  if (in.ConsumeBool()) {
    auto* frame = g->getLocalProperty<omx::IntegerProperty>(GlGraphInputData::ANIMATION_FRAME_PROPERTY);
    for (const omx::node& n : nodes)
      frame->setNodeValue(n, in.ConsumeIntegral<int>());
  }
  return g;
}

// Texture names as the reader gives them back: a resource as ":/name", a
// path cleaned.
std::string canonicalTexture(const std::string& value) {
  const QString path = QString::fromStdString(value);
  if (path.isEmpty())
    return value;
  if (path.startsWith(':'))
    return (path.startsWith(":/") ? path : ":/" + path.mid(1)).toStdString();
  return QDir::cleanPath(path).toStdString();
}

void canonicalTextures(omx::Graph* g) {
  auto* texture = dynamic_cast<omx::StringProperty*>(g->getProperty(GlGraphInputData::TEXTURE_PROPERTY));
  if (!texture)
    return;
  const std::vector<omx::node> nodes = omx::test::detail::all(g->getNodeIterator());
  const std::vector<omx::edge> edges = omx::test::detail::all(g->getEdgeIterator());
  std::vector<std::string> nodeValues, edgeValues;
  for (const omx::node& n : nodes)
    nodeValues.push_back(canonicalTexture(texture->getNodeValue(n)));
  for (const omx::edge& e : edges)
    edgeValues.push_back(canonicalTexture(texture->getEdgeValue(e)));
  texture->setAllNodeValue(canonicalTexture(texture->getNodeDefaultValue()));
  texture->setAllEdgeValue(canonicalTexture(texture->getEdgeDefaultValue()));
  for (std::size_t i = 0; i < nodes.size(); ++i)
    texture->setNodeValue(nodes[i], nodeValues[i]);
  for (std::size_t i = 0; i < edges.size(); ++i)
    texture->setEdgeValue(edges[i], edgeValues[i]);
}

[[noreturn]] void failWith(const char* what, const std::string& detail, const QByteArray& saved) {
  std::fprintf(stderr, "%s: %s\n--- saved:\n%s\n", what, detail.c_str(), saved.left(4000).constData());
  std::abort();
}

// Saves g (with schema, if any); false when the writer refused, with a reason.
bool save(const omx::Graph& g, const omx::viewer::GraphMLSchema* schema, QByteArray* saved) {
  QBuffer out(saved);
  out.open(QIODevice::WriteOnly);
  GraphMLWriter writer(&g, schema);
  if (writer.write(&out, FileName))
    return true;
  if (writer.error().isEmpty() || writer.error().contains("Unknown error"))
    failWith("the writer refused without a reason", writer.error().toStdString(), *saved);
  return false;
}

std::unique_ptr<omx::Graph> readBack(const QByteArray& saved, GraphMLReader* reader) {
  reader->setTextureCheck(false);
  QBuffer buffer;
  buffer.setData(saved);
  buffer.open(QIODevice::ReadOnly);
  std::unique_ptr<omx::Graph> g = reader->read(&buffer);
  if (!g)
    failWith("the saved graph does not read back", reader->error().toStdString(), saved);
  return g;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The default texture folder is found from the program's place.
  static QCoreApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::unique_ptr<omx::Graph> graph = build(in);
  QByteArray saved;
  if (!save(*graph, nullptr, &saved))
    return 0;
  GraphMLReader reader(FileName);
  const std::unique_ptr<omx::Graph> back = readBack(saved, &reader);
  // Texture names may read back in another spelling of the same file.
  canonicalTextures(graph.get());
  std::string difference = omx::test::graphDifference(*graph, *back);
  if (!difference.empty())
    failWith("the saved graph reads back otherwise", difference, saved);

  // Saved again with what the reader kept of the file: the same once more.
  QByteArray again;
  if (!save(*back, &reader.schema(), &again))
    failWith("the graph read back cannot be saved again", "", saved);
  GraphMLReader second(FileName);
  const std::unique_ptr<omx::Graph> twice = readBack(again, &second);
  difference = omx::test::graphDifference(*back, *twice);
  if (!difference.empty())
    failWith("the graph saved with its schema reads back otherwise", difference, again);
  // And what the schema keeps comes back: a third save is the second.
  QByteArray third;
  if (!save(*twice, &second.schema(), &third))
    failWith("the graph read back twice cannot be saved again", "", again);
  if (third != again)
    failWith("the third save differs from the second", "", third);
  return 0;
}
