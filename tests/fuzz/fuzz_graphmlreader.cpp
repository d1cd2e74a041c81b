// Feeds arbitrary bytes to the GraphML reader. Whatever it accepts must come
// back the same through the writer (given what the reader kept of the file):
// saved and read again, the same graph; or the save refuses with a reason.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QBuffer>
#include <QByteArray>

#include <ormel/Graph.h>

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

std::unique_ptr<omx::Graph> readBytes(const QByteArray& bytes, QString* error,
                                      omx::viewer::GraphMLSchema* schema = nullptr) {
  omx::viewer::GraphMLReader reader("fuzz/input.graphml");
  reader.setLimits(fuzzLimits());
  // Texture names in the input must not make it open files.
  reader.setTextureCheck(false);
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  std::unique_ptr<omx::Graph> graph = reader.read(&buffer);
  if (!graph)
    *error = reader.error();
  if (schema)
    *schema = reader.schema();
  return graph;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
  QString error;
  omx::viewer::GraphMLSchema schema;
  const std::unique_ptr<omx::Graph> graph = readBytes(input, &error, &schema);
  if (!graph) {
    if (error.isEmpty()) {
      std::fprintf(stderr, "the reader refused the input without a message\n");
      std::abort();
    }
    return 0;
  }

  QByteArray saved;
  QBuffer out(&saved);
  out.open(QIODevice::WriteOnly);
  omx::viewer::GraphMLWriter writer(graph.get(), &schema);
  if (!writer.write(&out, "fuzz/input.graphml")) {
    // What the file gave may be more than a save can hold (a value that
    // XML cannot hold, say): a refusal must say why.
    if (writer.error().isEmpty() || writer.error().contains("Unknown error")) {
      std::fprintf(stderr, "the writer refused without a reason: %s\n", qPrintable(writer.error()));
      std::abort();
    }
    return 0;
  }
  out.close();
  const std::unique_ptr<omx::Graph> again = readBytes(saved, &error);
  if (!again) {
    std::fprintf(stderr, "the saved graph does not read back: %s\n--- saved:\n%s\n", qPrintable(error),
                 saved.constData());
    std::abort();
  }
  const std::string difference = omx::test::graphDifference(*graph, *again);
  if (!difference.empty()) {
    std::fprintf(stderr, "the saved graph reads back otherwise: %s\n--- saved:\n%s\n", difference.c_str(),
                 saved.constData());
    std::abort();
  }
  return 0;
}
