#include <ormel/GlMainWidget.h>

#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <ormel/GlScene.h>

#include "GpuSurface.h"

namespace omx {

GlMainWidget::GlMainWidget(QWidget* parent)
    : QWidget(parent), scene_(std::make_unique<GlScene>()) {
  // The frame buffer covers every pixel: nothing behind the widget shows.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The navigator reads arrow and +/- keys.
  setFocusPolicy(Qt::StrongFocus);
}

GlMainWidget::~GlMainWidget() = default;

void GlMainWidget::setUseGpu(bool on) {
  if (on == usesGpu())
    return;
  if (!on) {
    delete gpu_;
    gpu_ = nullptr;
    update();
    return;
  }
  gpu_ = new GpuSurface(this);
  gpu_->setGeometry(rect());
  gpu_->show();
  frameBuffer_ = QImage();
}

QString GlMainWidget::glRenderer() const {
  return gpu_ ? gpu_->glRenderer() : QString();
}

int GlMainWidget::gpuInitializations() const {
  return gpu_ ? gpu_->initializations() : 0;
}

QString GlMainWidget::gpuError() const {
  return gpu_ ? gpu_->lastError() : QString();
}

QImage GlMainWidget::grabPicture() {
  if (gpu_)
    return gpu_->grabFramebuffer();
  return frameBuffer_;
}

void GlMainWidget::draw() {
  if (gpu_) {
    // The paint draws. A shown surface paints now, so that draw() returns
    // with the picture drawn, as on the CPU path, and what it took (read by
    // whoever times a redraw) is this draw's; a hidden one paints when shown.
    if (gpu_->isVisible())
      gpu_->repaint();
    else
      gpu_->update();
    lastDrawMilliseconds_ = gpu_->lastMilliseconds();
    emit drawn();
    return;
  }
  QElapsedTimer timer;
  timer.start();
  if (frameBuffer_.size() != size())
    frameBuffer_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
  renderInto(frameBuffer_);
  if (isVisible())
    update();
  lastDrawMilliseconds_ = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  emit drawn();
}

QImage GlMainWidget::renderImage(const QSize& size) const {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  renderInto(image);
  return image;
}

QSize GlMainWidget::sizeHint() const {
  return QSize(800, 600);
}

void GlMainWidget::paintEvent(QPaintEvent* event) {
  if (gpu_)
    return;
  // A resize since the last draw: the buffer no longer fits the widget.
  if (frameBuffer_.size() != size()) {
    frameBuffer_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    renderInto(frameBuffer_);
  }
  if (frameBuffer_.isNull())
    return;
  QPainter painter(this);
  painter.drawImage(event->rect(), frameBuffer_, event->rect());
}

void GlMainWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (gpu_)
    gpu_->setGeometry(rect());
  update();
}

void GlMainWidget::renderInto(QImage& image) const {
  // An empty widget has nothing to paint on (and QPainter would warn).
  if (image.isNull())
    return;
  scene_->draw(image, drawingThreads_);
}

} // namespace omx
