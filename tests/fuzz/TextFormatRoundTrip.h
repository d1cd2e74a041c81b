#pragma once

// The round trip that each text format's fuzz target makes of what its
// reader accepts: saved as GraphML with what the reader kept of the file,
// read again, the same graph; or the save refuses with a reason. A refusal
// of the input must say why.

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QBuffer>
#include <QByteArray>

#include <ormel/Graph.h>

#include "GraphDifference.h"
#include "GraphFileFormat.h"
#include "GraphMLReader.h"
#include "GraphMLWriter.h"

namespace omx::test {

// read(bytes, content, error) is the reader under test.
template <typename Read>
void roundTrip(const QByteArray& input, Read read) {
  viewer::GraphFileContent content;
  QString error;
  if (!read(input, &content, &error)) {
    if (error.isEmpty() || content.graph) {
      std::fprintf(stderr, "the reader refused the input without a message, or left a graph\n");
      std::abort();
    }
    return;
  }
  QByteArray saved;
  QBuffer out(&saved);
  out.open(QIODevice::WriteOnly);
  viewer::GraphMLWriter writer(content.graph.get(), &content.schema);
  if (!writer.write(&out, "fuzz/input.graphml")) {
    if (writer.error().isEmpty() || writer.error().contains("Unknown error")) {
      std::fprintf(stderr, "the writer refused without a reason: %s\n", qPrintable(writer.error()));
      std::abort();
    }
    return;
  }
  out.close();
  viewer::GraphMLReader reader("fuzz/input.graphml");
  reader.setTextureCheck(false);
  QBuffer in;
  in.setData(saved);
  in.open(QIODevice::ReadOnly);
  const std::unique_ptr<Graph> again = reader.read(&in);
  if (!again) {
    std::fprintf(stderr, "the saved graph does not read back: %s\n--- saved:\n%s\n", qPrintable(reader.error()),
                 saved.constData());
    std::abort();
  }
  const std::string difference = graphDifference(*content.graph, *again);
  if (!difference.empty()) {
    std::fprintf(stderr, "the saved graph reads back otherwise: %s\n--- saved:\n%s\n", difference.c_str(),
                 saved.constData());
    std::abort();
  }
}

} // namespace omx::test
