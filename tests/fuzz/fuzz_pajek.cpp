// Feeds arbitrary bytes to the Pajek reader, and what it
// accepts through the GraphML round trip.
#include <cstdint>

#include "PajekReader.h"
#include "TextFormatRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
  omx::test::roundTrip(input, [](const QByteArray& bytes, omx::viewer::GraphFileContent* content, QString* error) {
    omx::viewer::PajekReader reader("fuzz/input.net");
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return reader.read(&buffer, content, error);
  });
  return 0;
}
