#pragma once

#include <memory>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ormel/Graph.h>

#include "GraphMLSchema.h"

namespace omx::viewer {

// What a graph file gave the viewer: the graph, and what a save needs to
// write it back without loss.
struct GraphFileContent {
  std::unique_ptr<Graph> graph;
  // The element ids as the file gave them, and per attribute its name,
  // domain, type and default (in GraphML's terms), for the writers.
  GraphMLSchema schema;
  // What the read got past without failing, each "FILE:LINE: ...".
  QStringList notes;
  // Whether the file gave node positions and node sizes; a graph without
  // them wants a layout or drawing sizes.
  bool positionsRead = false;
  bool sizesRead = false;
  // Whether File > Save may write GraphML over the file: only a plain
  // GraphML file. Any other is saved elsewhere, with Save As.
  bool savableInPlace = false;
};

// One format of graph files that the viewer reads.
class GraphFileFormat {
public:
  // How sure a format is that a file is its own.
  enum class Match {
    No,        // not this format
    Extension, // the name says so and the content does not say otherwise
    Content,   // the content says so, whatever the name
  };

  virtual ~GraphFileFormat() = default;

  // The format's name in menus and messages: "GraphML", "GEXF", "GML", ...
  virtual QString name() const = 0;
  // The file name extensions it goes by, lower case, without the dot
  // ("gexf"); the first one is the usual one.
  virtual QStringList extensions() const = 0;
  // Whether the file at path, whose first bytes are head (up to
  // GraphFiles::HeadBytes of them, fewer when the file is shorter), is of
  // this format.
  virtual Match match(const QByteArray& head, const QString& path) const = 0;
  // Whether a content match of this format is only a guess that any text of
  // a few columns passes (an edge table): a format whose name the file
  // bears is taken before it.
  virtual bool guessesByContent() const { return false; }
  // Reads the file into *content. False, with "FILE:LINE: what is wrong"
  // (or "FILE: ..." when no line applies) in *error, when it cannot; a
  // failed read leaves nothing behind.
  virtual bool read(const QString& path, GraphFileContent* content, QString* error) const = 0;
};

} // namespace omx::viewer
