/*
 * Turns a left-button double-click into centring the scene and drawing again, on the GL view that
 * viewChanged() last stored.
 */
#include "FitOnDoubleClickComponent.h"

#include <QEvent>
#include <QMouseEvent>

#include <ormel/GlMainView.h>
#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>

FitOnDoubleClickComponent::FitOnDoubleClickComponent() = default;

FitOnDoubleClickComponent::~FitOnDoubleClickComponent() = default;

void FitOnDoubleClickComponent::viewChanged(omx::View* view) {
  view_ = qobject_cast<omx::GlMainView*>(view);
}

bool FitOnDoubleClickComponent::eventFilter(QObject* watched, QEvent* event) {
  if (view_ && event->type() == QEvent::MouseButtonDblClick &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    view_->getGlMainWidget()->getScene()->centerScene();
    view_->draw();
    // True stops the event here, so the watched object does not handle the double-click as well.
    return true;
  }
  return omx::GLInteractorComponent::eventFilter(watched, event);
}
