// Feeds arbitrary bytes to the GEXF reader. Whatever it accepts must come
// back the same, saved as GraphML and read by the GraphML reader, and saved
// as GEXF and read by the GEXF reader (each with what the reader kept of the
// file); or the save refuses with a reason. A refused input has a message.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QBuffer>
#include <QByteArray>

#include <ormel/Graph.h>

#include "GexfReader.h"
#include "GexfWriter.h"
#include "GraphDifference.h"
#include "GraphMLReader.h"
#include "GraphMLWriter.h"

namespace {

// Smaller limits than a user gets, so that an input near them costs little.
omx::viewer::GraphMLReader::Limits fuzzLimits() {
  omx::viewer::GraphMLReader::Limits limits;
  limits.tokenBytes = 64 << 10;
  limits.inflateFloor = 256 << 10;
  return limits;
}

QBuffer* open(QBuffer* buffer, const QByteArray& bytes) {
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadOnly);
  return buffer;
}

[[noreturn]] void failWith(const char* what, const std::string& detail, const QByteArray& saved) {
  std::fprintf(stderr, "%s: %s\n--- saved:\n%s\n", what, detail.c_str(), saved.left(4000).constData());
  std::abort();
}

// False when the writer refused, with a reason.
template <typename Writer>
bool save(Writer* writer, QByteArray* saved) {
  QBuffer out(saved);
  out.open(QIODevice::WriteOnly);
  if (writer->write(&out, "fuzz/saved"))
    return true;
  if (writer->error().isEmpty() || writer->error().contains("Unknown error"))
    failWith("the writer refused without a reason", writer->error().toStdString(), *saved);
  return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
  omx::viewer::GexfReader reader("fuzz/input.gexf");
  reader.setLimits(fuzzLimits());
  QBuffer buffer;
  const std::unique_ptr<omx::Graph> graph = reader.read(open(&buffer, input));
  if (!graph) {
    if (reader.error().isEmpty()) {
      std::fprintf(stderr, "the reader refused the input without a message\n");
      std::abort();
    }
    return 0;
  }

  QByteArray graphml;
  omx::viewer::GraphMLWriter graphmlWriter(graph.get(), &reader.schema());
  if (save(&graphmlWriter, &graphml)) {
    omx::viewer::GraphMLReader back("fuzz/saved.graphml");
    back.setLimits(fuzzLimits());
    back.setTextureCheck(false);
    QBuffer savedBuffer;
    const std::unique_ptr<omx::Graph> again = back.read(open(&savedBuffer, graphml));
    if (!again)
      failWith("the GraphML save does not read back", back.error().toStdString(), graphml);
    const std::string difference = omx::test::graphDifference(*graph, *again);
    if (!difference.empty())
      failWith("the GraphML save reads back otherwise", difference, graphml);
  }

  QByteArray gexf;
  omx::viewer::GexfWriter gexfWriter(graph.get(), &reader.schema());
  if (save(&gexfWriter, &gexf)) {
    omx::viewer::GexfReader back("fuzz/saved.gexf");
    back.setLimits(fuzzLimits());
    QBuffer savedBuffer;
    const std::unique_ptr<omx::Graph> again = back.read(open(&savedBuffer, gexf));
    if (!again)
      failWith("the GEXF save does not read back", back.error().toStdString(), gexf);
    const std::string difference = omx::test::graphDifference(*graph, *again);
    if (!difference.empty())
      failWith("the GEXF save reads back otherwise", difference, gexf);
  }
  return 0;
}
