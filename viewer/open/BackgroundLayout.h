#pragma once

#include <QString>

class QWidget;

namespace omx {
class Graph;
}

namespace omx::viewer {

// Runs GraphLayout on a graph off the GUI thread, behind a window-modal
// progress dialog with a Cancel button; the event loop keeps running, so the
// window stays responsive. The graph must not be in use elsewhere meanwhile.
class BackgroundLayout {
public:
  // Lays out graph and returns true once done; false, graph untouched, when
  // the user cancelled. The dialog (on parent) shows only when the layout
  // takes more than a moment; title names what is laid out.
  static bool run(Graph* graph, QWidget* parent, const QString& title);
};

} // namespace omx::viewer
