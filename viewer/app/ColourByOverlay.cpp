/*
 * Keeps a copy of the legend and paints it across the widget's full size, hiding the widget while
 * the legend is empty.
 */
#include "ColourByOverlay.h"

#include <QPainter>

namespace omx::viewer {

ColourByOverlay::ColourByOverlay(QWidget* view) : ViewOverlay(view, "colourLegendOverlay") {}

void ColourByOverlay::setLegend(const Legend& legend) {
  legend_ = legend;
  setVisible(!legend_.isEmpty());
  update();
}

void ColourByOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  legend_.paint(painter, size());
}

} // namespace omx::viewer
