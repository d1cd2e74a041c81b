#pragma once

#include <QByteArray>
#include <QString>

namespace omx::viewer {

// The first bytes of a file, which tell its format.
class FileHead {
public:
  // Up to maxBytes of the file's start, inflated when the file is
  // gzip-compressed (*compressed says so, when not null). False, with the
  // reason (errno's text) in *error, when the file cannot be read.
  static bool read(const QString& path, int maxBytes, QByteArray* head, bool* compressed, QString* error);
  // Whether bytes start as a gzip stream does.
  static bool isGzip(const QByteArray& bytes);
  // The local name of the first element of an XML document's start ("graphml",
  // "gexf"), after a byte-order mark, the XML declaration, comments,
  // processing instructions and a document type; empty when head does not
  // start as XML does.
  static QString xmlRootName(const QByteArray& head);
  // What head looks like, for a message about a file that no format takes:
  // "a PNG image", "an XML document whose root is <foo>", "text", ...
  static QString describe(const QByteArray& head);
};

} // namespace omx::viewer
