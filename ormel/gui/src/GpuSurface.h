#pragma once

#include <QImage>
#include <QOpenGLWidget>
#include <QString>

#include <ormel/GpuRenderer.h>

namespace omx {

class GlMainWidget;

// The OpenGL surface of a main widget on the GPU path: a child that covers
// it and draws its scene with the GPU renderer at every paint. Makes the
// renderer's resources in each context Qt gives it (a new one after the
// widget moves to another window) and frees them before that context goes.
// A picture the GPU cannot draw is drawn by the CPU renderer and shown.
class GpuSurface : public QOpenGLWidget {
  Q_OBJECT

public:
  explicit GpuSurface(GlMainWidget* owner);
  ~GpuSurface() override;

  // GL_RENDERER of the context; empty before the first.
  const QString& glRenderer() const { return glRenderer_; }
  // How long the last paint took, in milliseconds.
  double lastMilliseconds() const { return lastMilliseconds_; }
  // How many times the renderer's resources were made: once per context.
  int initializations() const { return initializations_; }
  // Why the last paint was drawn on the CPU; empty when it was not.
  const QString& lastError() const { return lastError_; }
  const GpuRenderer& renderer() const { return renderer_; }

protected:
  void initializeGL() override;
  void paintGL() override;

private:
  void releaseResources();

  GlMainWidget* owner_; // the parent, which owns this
  GpuRenderer renderer_;
  QString glRenderer_;
  QString lastError_;
  QString warned_;
  double lastMilliseconds_ = 0.0;
  int initializations_ = 0;
};

} // namespace omx
