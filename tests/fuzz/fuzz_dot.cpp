// Feeds arbitrary bytes to the DOT reader (Graphviz's cgraph), and what it
// accepts through the GraphML round trip.
#include <cstdint>

#include "DotReader.h"
#include "TextFormatRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
  omx::test::roundTrip(input, [](const QByteArray& bytes, omx::viewer::GraphFileContent* content, QString* error) {
    omx::viewer::DotReader reader("fuzz/input.gv");
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return reader.read(&buffer, content, error);
  });
  return 0;
}
