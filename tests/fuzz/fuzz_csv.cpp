// Feeds arbitrary bytes to the table reader, as an edge table alone or as
// an edge table and a node table: it accepts them or refuses with a
// message, and what it accepts comes back the same through a GraphML save.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <fuzzer/FuzzedDataProvider.h>

#include <QFile>
#include <QTemporaryDir>

#include "TableImport.h"
#include "TypedRoundTrip.h"

namespace {

QString writeFile(const QString& path, const std::string& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::abort();
  }
  return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static QTemporaryDir scratch;
  FuzzedDataProvider in(data, size);
  omx::viewer::TableImport import;
  import.directed = in.ConsumeBool();
  if (in.ConsumeIntegralInRange(0, 3) == 0)
    import.nodeFile = writeFile(scratch.filePath("nodes.csv"), in.ConsumeRandomLengthString(2048));
  import.edgeFile = writeFile(scratch.filePath("edges.csv"), in.ConsumeRemainingBytesAsString());
  omx::viewer::GraphFileContent content;
  QString error;
  if (!import.read(&content, &error)) {
    if (error.isEmpty()) {
      std::fprintf(stderr, "the table reader refused the input without a message\n");
      std::abort();
    }
    return 0;
  }
  omx::test::checkRoundTrip(content, "table");
  return 0;
}
