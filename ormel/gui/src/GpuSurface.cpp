#include "GpuSurface.h"

#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>

#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>

namespace omx {

GpuSurface::GpuSurface(GlMainWidget* owner) : QOpenGLWidget(owner), owner_(owner) {
  setFormat(GpuRenderer::requiredFormat());
  // The main widget under it takes the mouse, the wheel and the keys.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

GpuSurface::~GpuSurface() {
  releaseResources();
  // The base class destroys the context after this: nothing of this object
  // is left to hear of it.
  if (context())
    disconnect(context(), nullptr, this, nullptr);
}

void GpuSurface::initializeGL() {
  // Called again for every new context: the former one's resources were
  // freed when it went.
  connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &GpuSurface::releaseResources,
          Qt::UniqueConnection);
  glRenderer_ = QString::fromLatin1(reinterpret_cast<const char*>(context()->functions()->glGetString(GL_RENDERER)));
  QString error;
  if (renderer_.initialize(&error))
    ++initializations_;
  else
    lastError_ = error;
}

void GpuSurface::paintGL() {
  QElapsedTimer timer;
  timer.start();
  QString error;
  const QSize pixels = size() * devicePixelRatioF();
  if (renderer_.isInitialized() && renderer_.render(*owner_->getScene(), pixels, devicePixelRatioF(), &error)) {
    lastError_.clear();
  } else {
    if (error.isEmpty())
      error = lastError_.isEmpty() ? QStringLiteral("the GPU renderer is not initialised") : lastError_;
    lastError_ = error;
    if (warned_ != error) {
      qWarning("Drawing on the CPU: %s", qPrintable(error));
      warned_ = error;
    }
    const QImage picture = owner_->renderImage(size());
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), picture);
  }
  lastMilliseconds_ = static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void GpuSurface::releaseResources() {
  if (!renderer_.isInitialized() || !context())
    return;
  makeCurrent();
  renderer_.release();
  doneCurrent();
}

} // namespace omx
