/*
 * Chooses the reader for a graph file and runs it. One fixed list of formats serves everything
 * here: detect shows the file's first bytes to the formats in turn, read hands the file to the one
 * chosen, and the refusal message and the Open dialog's filters are worded from the same list. The
 * order of the list matters, because among formats that match equally well the earliest wins.
 */
#include "GraphFiles.h"

#include <QFileInfo>

#include "CytoscapeJsonFormat.h"
#include "DotFormat.h"
#include "EdgeTableFormat.h"
#include "FileHead.h"
#include "GexfFormat.h"
#include "GmlFormat.h"
#include "GraphMLFormat.h"
#include "NodeLinkJsonFormat.h"
#include "PajekFormat.h"

namespace omx::viewer {

// Function statics are built on the first call and last until the program ends, so callers may
// keep the pointers and must not delete them.
const std::vector<const GraphFileFormat*>& GraphFiles::formats() {
  static const GraphMLFormat graphml;
  static const GexfFormat gexf;
  static const GmlFormat gml;
  static const DotFormat dot;
  static const PajekFormat pajek;
  static const NodeLinkJsonFormat nodeLinkJson;
  static const CytoscapeJsonFormat cytoscapeJson;
  // Last: its content test is the loosest, and a format that knows a file better wins.
  static const EdgeTableFormat edgeTable;
  static const std::vector<const GraphFileFormat*> all = {&graphml,      &gexf,          &gml,      &dot, &pajek,
                                                          &nodeLinkJson, &cytoscapeJson, &edgeTable};
  return all;
}

const GraphFileFormat* GraphFiles::detect(const QString& path, QString* error) {
  QByteArray head;
  bool compressed = false;
  QString reason;
  if (!FileHead::read(path, HeadBytes, &head, &compressed, &reason)) {
    *error = QString("%1: cannot open the file (%2)").arg(path, reason);
    return nullptr;
  }
  // A format sure of the content first, then one that the name says, then
  // one that only guesses from the content.
  const GraphFileFormat* byName = nullptr;
  const GraphFileFormat* guessed = nullptr;
  // A sure content match ends the loop at once, even after an earlier format matched by name. DOT
  // text in "net.xml", for instance, gets Extension from GraphML, yet DOT's Content can still win.
  for (const GraphFileFormat* format : formats()) {
    const GraphFileFormat::Match match = format->match(head, path);
    if (match == GraphFileFormat::Match::Content && !format->guessesByContent())
      return format;
    if (match == GraphFileFormat::Match::Content && !guessed)
      guessed = format;
    if (match == GraphFileFormat::Match::Extension && !byName)
      byName = format;
  }
  if (byName)
    return byName;
  if (guessed)
    return guessed;
  QStringList known;
  for (const GraphFileFormat* format : formats())
    known << QString("%1 (.%2)").arg(format->name(), format->extensions().join(", ."));
  *error = QString("%1: not a graph file that the viewer reads: it looks like %2%3. The viewer reads %4.")
               .arg(path, compressed ? "compressed " : "", FileHead::describe(head), known.join(", "));
  return nullptr;
}

bool GraphFiles::read(const QString& path, GraphFileContent* content, QString* error) {
  const GraphFileFormat* format = detect(path, error);
  if (!format)
    return false;
  // Reading into a local keeps the caller's *content as it was when the format fails partway.
  GraphFileContent read;
  if (!format->read(path, &read, error))
    return false;
  *content = std::move(read);
  return true;
}

QString GraphFiles::openDialogFilter() {
  QStringList all;
  QStringList each;
  for (const GraphFileFormat* format : formats()) {
    QStringList patterns;
    for (const QString& extension : format->extensions())
      patterns << "*." + extension;
    all << patterns;
    each << QString("%1 files (%2)").arg(format->name(), patterns.join(' '));
  }
  // An extension that several formats list appears once here, but stays in each format's own
  // filter.
  all.removeDuplicates();
  return QString("All graph files (%1);;%2;;All files (*)").arg(all.join(' '), each.join(";;"));
}

} // namespace omx::viewer
