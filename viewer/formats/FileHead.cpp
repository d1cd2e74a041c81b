/*
 * Reads the first bytes of a file and puts its kind into words. read() fetches at most maxBytes
 * and inflates them when isGzip() sees a gzip header, so that describe() can work on the content
 * inside. describe() tries fixed signatures first, then the root element that xmlRootName() finds,
 * then a zero byte, and otherwise answers text.
 */
#include "FileHead.h"

#include <cstring>

#include <QFile>

#include <zlib.h>

namespace omx::viewer {
namespace {

bool startsWith(const QByteArray& bytes, const char* prefix) {
  return bytes.startsWith(QByteArray::fromRawData(prefix, static_cast<int>(std::strlen(prefix))));
}

// Inflates the start of a gzip stream into at most maxBytes; what could be
// inflated before the stream ended or broke.
QByteArray inflateStart(const QByteArray& compressed, int maxBytes) {
  QByteArray out(maxBytes, Qt::Uninitialized);
  z_stream stream{};
  // Adding 16 to the window bits makes zlib expect a gzip wrapper instead of its own.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
    return QByteArray();
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  // The result code is not looked at: a head cut from a longer file ends in the middle of its
  // stream, and total_out tells how many bytes came out either way.
  inflate(&stream, Z_SYNC_FLUSH);
  out.truncate(static_cast<int>(stream.total_out));
  inflateEnd(&stream);
  return out;
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

bool FileHead::isGzip(const QByteArray& bytes) {
  // Without the casts, 0x8b would be negative where char is signed and never match.
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
         static_cast<unsigned char>(bytes[1]) == 0x8b;
}

bool FileHead::read(const QString& path, int maxBytes, QByteArray* head, bool* compressed, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = file.errorString();
    return false;
  }
  // Compressed text takes far fewer bytes than it inflates to.
  QByteArray bytes = file.read(maxBytes);
  // An empty result from read() can mean an empty file or a failure; error() tells them apart.
  if (file.error() != QFileDevice::NoError) {
    *error = file.errorString();
    return false;
  }
  const bool gzip = isGzip(bytes);
  if (compressed)
    *compressed = gzip;
  *head = gzip ? inflateStart(bytes, maxBytes) : bytes;
  return true;
}

QString FileHead::xmlRootName(const QByteArray& head) {
  int i = 0;
  const int n = head.size();
  if (startsWith(head, "\xEF\xBB\xBF"))
    i = 3;
  for (;;) {
    while (i < n && isSpace(head[i]))
      ++i;
    if (i >= n || head[i] != '<')
      return QString();
    const QByteArray rest = QByteArray::fromRawData(head.constData() + i, n - i);
    int end = -1;
    if (startsWith(rest, "<?"))
      end = head.indexOf("?>", i + 2) + 2;
    else if (startsWith(rest, "<!--"))
      end = head.indexOf("-->", i + 4) + 3;
    else if (startsWith(rest, "<!")) {
      // A document type, maybe with an internal subset in brackets.
      int depth = 0;
      // In <!DOCTYPE a [<!ENTITY b "c">]> the first > stands at depth 1 and is passed over; the
      // one after the closing bracket ends the declaration.
      for (int k = i + 2; k < n; ++k) {
        if (head[k] == '[')
          ++depth;
        else if (head[k] == ']')
          --depth;
        else if (head[k] == '>' && depth <= 0) {
          end = k + 1;
          break;
        }
      }
    } else {
      int k = i + 1;
      while (k < n && !isSpace(head[k]) && head[k] != '>' && head[k] != '/')
        ++k;
      QString name = QString::fromUtf8(head.mid(i + 1, k - i - 1));
      // The namespace prefix is dropped: svg:svg gives svg.
      const int colon = name.indexOf(':');
      if (colon >= 0)
        name = name.mid(colon + 1);
      return name;
    }
    if (end < 2)
      return QString(); // cut off before its end: not known
    i = end;
  }
}

QString FileHead::describe(const QByteArray& head) {
  if (head.isEmpty())
    return "an empty file";
  if (startsWith(head, "\x89PNG"))
    return "a PNG image";
  if (startsWith(head, "\xFF\xD8\xFF"))
    return "a JPEG image";
  if (startsWith(head, "%PDF"))
    return "a PDF document";
  if (startsWith(head, "PK\x03\x04"))
    return "a ZIP archive (a spreadsheet or an office document is one)";
  // For <!DOCTYPE html><HTML> the declaration is skipped and the root is HTML, hence the
  // comparison that ignores case.
  const QString root = xmlRootName(head);
  if (root.compare("html", Qt::CaseInsensitive) == 0)
    return "a web page";
  if (!root.isEmpty())
    return QString("an XML document whose root is <%1>").arg(root.left(60));
  if (head.contains('\0'))
    return "binary data";
  return "text";
}

} // namespace omx::viewer
