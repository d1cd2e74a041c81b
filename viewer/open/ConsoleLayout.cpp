/*
 * Hands GraphLayout a progress callback that prints at most ten lines and lets the layout run to
 * its end.
 */
#include "ConsoleLayout.h"

#include <cstdio>

#include <QElapsedTimer>

#include "GraphLayout.h"

namespace omx::viewer {
namespace {

constexpr int QuietMs = 1000;

} // namespace

bool ConsoleLayout::run(Graph* graph, const QString& name) {
  QElapsedTimer clock;
  clock.start();
  int told = 0;
  GraphLayout::apply(graph, [&](double done) {
    const int tenth = static_cast<int>(done * 10);
    // After the quiet second, a jump from 0.18 to 0.52 prints one line, 50 %.
    if (clock.elapsed() > QuietMs && tenth > told) {
      told = tenth;
      std::fprintf(stderr, "ormel-viewer: laying out %s: %d %%\n", qPrintable(name), 10 * tenth);
    }
    return true;
  });
  return true;
}

} // namespace omx::viewer
