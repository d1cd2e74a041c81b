// Feeds arbitrary bytes to the GML reader, and what it accepts through the
// GraphML round trip.
#include <cstdint>

#include "GmlReader.h"
#include "TextFormatRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
  omx::test::roundTrip(input, [](const QByteArray& bytes, omx::viewer::GraphFileContent* content, QString* error) {
    omx::viewer::GmlReader reader("fuzz/input.gml");
    omx::viewer::GmlReader::Limits limits;
    limits.tokenBytes = 64 << 10;
    reader.setLimits(limits);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return reader.read(&buffer, content, error);
  });
  return 0;
}
