// Feeds arbitrary bytes to the JSON graph reader, as Cytoscape JSON when
// they look like it, else as node-link JSON: it accepts them or refuses with a message, and what it
// accepts comes back the same through a GraphML save.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QByteArray>

#include "JsonGraphReader.h"
#include "TypedRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
  // The dialect as the viewer recognises it, so that the fixtures seed both.
  using Reader = omx::viewer::JsonGraphReader;
  const auto dialect = Reader::looksLike(input, Reader::Dialect::Cytoscape) ? Reader::Dialect::Cytoscape
                                                                            : Reader::Dialect::NodeLink;
  omx::viewer::JsonGraphReader reader("fuzz/input.json", dialect);
  omx::viewer::GraphFileContent content;
  QString error;
  if (!reader.read(input, &content, &error)) {
    if (error.isEmpty()) {
      std::fprintf(stderr, "the JSON reader refused the input without a message\n");
      std::abort();
    }
    return 0;
  }
  omx::test::checkRoundTrip(content, "json");
  return 0;
}
