#pragma once

#include "GraphFileFormat.h"

namespace omx::viewer {

// Edge lists and CSV tables (NetworkX's and igraph's edge lists, NCOL, LGL,
// spreadsheets' CSV), read through TableImport with its default column uses,
// directed.
class EdgeTableFormat : public GraphFileFormat {
public:
  QString name() const override { return "Edge list or CSV table"; }
  QStringList extensions() const override { return {"csv", "tsv", "txt", "edges", "edgelist", "ncol", "lgl"}; }
  // Content: text whose first lines are records of the same number of
  // fields (two at least) between tabs, semicolons or commas, or two or
  // three fields between spaces, or LGL; lines that look like another
  // format's (GML's brackets, DOT's braces and arrows, Pajek's '*' lines,
  // XML, JSON) are not taken.
  Match match(const QByteArray& head, const QString& path) const override;
  bool guessesByContent() const override { return true; }
  bool read(const QString& path, GraphFileContent* content, QString* error) const override;
};

} // namespace omx::viewer
