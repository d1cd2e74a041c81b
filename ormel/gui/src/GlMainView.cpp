#include <ormel/GlMainView.h>

#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>

namespace omx {

GlMainView::GlMainView(const PluginContext* context)
    : View(context), widget_(new GlMainWidget()) {}

GlMainView::~GlMainView() {
  // Null when a window that took the widget has already deleted it.
  delete widget_.data();
}

QWidget* GlMainView::widget() {
  return widget_.data();
}

void GlMainView::setGraph(Graph* g) {
  View::setGraph(g);
  if (widget_)
    widget_->getScene()->setGraph(g);
}

void GlMainView::draw() {
  if (widget_)
    widget_->draw();
}

} // namespace omx
