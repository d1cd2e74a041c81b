/*
 * Holds the borrowed graph pointer; setGraph just replaces it, without redrawing or deleting.
 */
#include <ormel/View.h>

namespace omx {

View::View(const PluginContext* /*context*/) {}

View::~View() = default;

std::string View::category() const {
  return "View";
}

Graph* View::graph() const {
  return graph_;
}

void View::setGraph(Graph* g) {
  graph_ = g;
}

} // namespace omx
