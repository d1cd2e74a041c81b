#include <ormel/MouseNKeysNavigator.h>

#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>

namespace omx {
namespace {

// Zoom factor of one wheel notch (120 units of angle delta) and of one key press.
constexpr double ZOOM_STEP = 1.25;
// Share of the viewport that one arrow key press moves the view by.
constexpr double KEY_PAN_FRACTION = 0.1;

} // namespace

MouseNKeysNavigator::MouseNKeysNavigator() = default;

MouseNKeysNavigator::~MouseNKeysNavigator() = default;

void MouseNKeysNavigator::viewChanged(View* /*view*/) {
  // A drag does not carry over to another view.
  dragging_ = false;
}

bool MouseNKeysNavigator::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<GlMainWidget*>(watched);
  if (!widget || !event)
    return false;
  Camera& camera = widget->getScene()->getCamera();
  const QSizeF viewport = widget->size();

  switch (event->type()) {
  case QEvent::MouseButtonPress: {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
      return false;
    dragging_ = true;
    lastPos_ = mouse->pos();
    return true;
  }
  case QEvent::MouseMove: {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (!dragging_ || !(mouse->buttons() & Qt::LeftButton)) {
      dragging_ = false;
      return false;
    }
    // The drawing follows the pointer: the camera moves the other way.
    const QPoint delta = mouse->pos() - lastPos_;
    lastPos_ = mouse->pos();
    camera.pan(-QPointF(delta), viewport);
    widget->draw();
    return true;
  }
  case QEvent::MouseButtonRelease: {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !dragging_)
      return false;
    dragging_ = false;
    return true;
  }
  case QEvent::Wheel: {
    auto* wheel = static_cast<QWheelEvent*>(event);
    const int delta = wheel->angleDelta().y();
    if (delta == 0)
      return false;
    camera.zoomAt(std::pow(ZOOM_STEP, delta / 120.0), wheel->position(), viewport);
    widget->draw();
    return true;
  }
  case QEvent::KeyPress: {
    auto* key = static_cast<QKeyEvent*>(event);
    const double dx = KEY_PAN_FRACTION * viewport.width();
    const double dy = KEY_PAN_FRACTION * viewport.height();
    const QPointF centre(viewport.width() / 2.0, viewport.height() / 2.0);
    switch (key->key()) {
    case Qt::Key_Left:
      camera.pan(QPointF(-dx, 0.0), viewport);
      break;
    case Qt::Key_Right:
      camera.pan(QPointF(dx, 0.0), viewport);
      break;
    case Qt::Key_Up:
      camera.pan(QPointF(0.0, -dy), viewport);
      break;
    case Qt::Key_Down:
      camera.pan(QPointF(0.0, dy), viewport);
      break;
    case Qt::Key_Plus:
    case Qt::Key_Equal: // '+' without Shift on most layouts
      camera.zoomAt(ZOOM_STEP, centre, viewport);
      break;
    case Qt::Key_Minus:
      camera.zoomAt(1.0 / ZOOM_STEP, centre, viewport);
      break;
    default:
      return false;
    }
    widget->draw();
    return true;
  }
  default:
    return false;
  }
}

} // namespace omx
