/*
 * Keeps a hidden, mouse-transparent child widget at the size of its parent by filtering the
 * parent's events: the constructor takes the first geometry, and each later resize is copied over.
 */
#include "ViewOverlay.h"

#include <QEvent>

namespace omx::viewer {

ViewOverlay::ViewOverlay(QWidget* view, const char* name) : QWidget(view) {
  setObjectName(name);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  setGeometry(view->rect());
  view->installEventFilter(this);
  hide();
}

bool ViewOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize)
    setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

} // namespace omx::viewer
