#pragma once

#include <vector>

#include <QString>

#include "GraphFileFormat.h"

namespace omx::viewer {

// The formats of graph files that the viewer reads, and which one a file
// is: by its content first, by its name's extension second.
class GraphFiles {
public:
  // How much of a file's start the formats look at to recognise it.
  static constexpr int HeadBytes = 64 * 1024;

  // Every format read, GraphML first.
  static const std::vector<const GraphFileFormat*>& formats();
  // The format of the file at path; null, with a message naming the file,
  // what it looks like and the formats that are read in *error, when it is
  // none of them or cannot be opened.
  static const GraphFileFormat* detect(const QString& path, QString* error);
  // Reads the file at path in its format into *content; false with the
  // reason in *error.
  static bool read(const QString& path, GraphFileContent* content, QString* error);
  // The Open dialog's filters: "All graph files (...)", then one per format,
  // then "All files (*)".
  static QString openDialogFilter();
};

} // namespace omx::viewer
