#pragma once

#include <memory>

#include <QString>

#include "Timeline.h"

namespace omx {
class Graph;
}

namespace omx::viewer {

struct GraphMLSchema;

// What the command line asks of a graph's time, as typed: where a table's
// times are, a table of timed values, the moment to start at, the window,
// the rate, playing, and an export's range. Only once the graph is read can
// the texts be read as moments of its axis; build() and resolve() do that,
// with a message naming the option and the reason for what does not fit.
struct TimeRequest {
  TimeColumns columns;     // start, end, at: column names (empty: not given)
  QString duration;        // --time-duration, a number of axis units
  QString valuesFile;      // --time-values FILE[:NAME], split
  QString valuesName;
  QString at;              // --time
  QString window;          // --time-window
  QString ageing;          // --time-ageing, a fade time
  QString rate;            // --time-rate
  QString from;            // --time-from
  QString to;              // --time-to
  bool play = false;       // --time-play
  bool label = true;       // false with --no-time-label

  // True when any time option was given (so the graph must have times).
  bool any() const;
  bool givesColumns() const { return !columns.start.isEmpty() || !columns.end.isEmpty() || !columns.at.isEmpty(); }

  // The timeline of graph: from the columns given, else from the file's own
  // times (GEXF), else, for a table (isTable), from the columns it guesses;
  // with the value table added. Null with *error empty when the graph has no
  // times, null with *error set when an option does not fit the graph or a
  // time cannot be read.
  std::unique_ptr<Timeline> build(Graph* graph, const GraphMLSchema& schema, bool isTable, QString* error) const;

  // Whether a file of this name is read as a table (.csv, .tsv, .txt), whose
  // time columns may be guessed.
  static bool isTableFile(const QString& name);

  // The moments and numbers of the options on timeline's axis.
  struct Resolved {
    double at = 0;        // the moment to show first
    double window = 0;
    double ageing = 0;    // the fade time; 0: no ageing
    double rate = 0;      // 0: the time bar's default
    double from = 0;      // an export's range
    double to = 0;
  };
  // False, with a message naming the option, when a text is not a moment of
  // the axis, a number is out of range or the range is backwards. timeline
  // may be null: then any time option is an error.
  bool resolve(const Timeline* timeline, Resolved* resolved, QString* error) const;
};

} // namespace omx::viewer
