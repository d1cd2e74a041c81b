#pragma once

#include <QString>

namespace omx {
class Graph;
}

namespace omx::viewer {

// Runs GraphLayout on a graph on the calling thread, for the command line:
// when the layout takes more than a second, how far it is goes to standard
// error, a line for every tenth done. Nothing cancels it.
class ConsoleLayout {
public:
  // Lays out graph, which name names in the progress lines; always true.
  static bool run(Graph* graph, const QString& name);
};

} // namespace omx::viewer
