#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QString>
#include <QStringList>

#include "GraphMLSchema.h"

namespace omx {
class Graph;
}

namespace omx::viewer {

struct GraphFileContent;

// Opens a graph file, in any format GraphFiles reads, as a graph ready to show: reads it, lays it out when
// the file gives no positions and sizes the drawing when it gives no sizes.
// The window, the command line and the benchmarks all open files through
// it; how the layout runs (on which thread, with what progress and whether
// it can be cancelled) is the caller's, given as a Layout.
class GraphOpener {
  Q_GADGET

public:
  // What open() did: the graph is ready (Opened), the layout was cancelled
  // (Cancelled), or the file could not be read (Failed, error() says why).
  enum class Result { Opened, Cancelled, Failed };
  Q_ENUM(Result)

  // Lays out graph, which name names in progress and messages. Returns
  // false, the graph untouched, when the user cancelled.
  using Layout = std::function<bool(Graph* graph, const QString& name)>;

  explicit GraphOpener(Layout layout);
  ~GraphOpener();
  GraphOpener(const GraphOpener&) = delete;
  GraphOpener& operator=(const GraphOpener&) = delete;

  Result open(const QString& path);
  // The same with a reader of one's own (a table import's column uses);
  // path names the graph.
  using Read = std::function<bool(GraphFileContent* content, QString* error)>;
  Result open(const QString& path, const Read& read);

  // After Opened: the graph (null once taken), the file's name, what the
  // reader kept of the file for saving, and its notes on what it got past.
  std::unique_ptr<Graph> takeGraph();
  const QString& name() const { return name_; }
  GraphMLSchema takeSchema() { return std::move(schema_); }
  const QStringList& notes() const { return notes_; }
  // The file that File > Save may write to: the opened one, or empty when it
  // was compressed or in another format than GraphML (Save writes plain
  // GraphML, so such a file is saved elsewhere, with Save As).
  const QString& savePath() const { return savePath_; }
  // After Failed: "FILE:LINE: what is wrong".
  const QString& error() const { return error_; }

private:
  Layout layout_;
  std::unique_ptr<Graph> graph_;
  QString name_;
  GraphMLSchema schema_;
  QStringList notes_;
  QString savePath_;
  QString error_;
};

} // namespace omx::viewer
