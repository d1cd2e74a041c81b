#include "ColourByOverlay.h"

#include <QEvent>
#include <QPainter>

namespace omx::viewer {

ColourByOverlay::ColourByOverlay(QWidget* view) : QWidget(view) {
  setObjectName("colourLegendOverlay");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  setGeometry(view->rect());
  view->installEventFilter(this);
  hide();
}

void ColourByOverlay::setLegend(const Legend& legend) {
  legend_ = legend;
  setVisible(!legend_.isEmpty());
  update();
}

bool ColourByOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize)
    setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

void ColourByOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  legend_.paint(painter, size());
}

} // namespace omx::viewer
