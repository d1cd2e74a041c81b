#pragma once

// What the GPU renderer's tests share: an off-screen OpenGL target to draw
// into, and how far two pictures are apart.

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QString>

#include <ormel/GlScene.h>
#include <ormel/GpuRenderer.h>

namespace omx::test {

// How far two pictures are apart: the mean over the pixels of the largest
// difference of a channel, and the share of pixels more than 32 off.
struct Difference {
  double mean = 0.0;
  double farShare = 0.0;
};

inline Difference compare(const QImage& a, const QImage& b) {
  Difference d;
  if (a.size() != b.size())
    return Difference{255.0, 1.0};
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  double sum = 0.0;
  std::size_t far = 0;
  for (int row = 0; row < x.height(); ++row) {
    const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int column = 0; column < x.width(); ++column) {
      const int diff = std::max({std::abs(qRed(p[column]) - qRed(q[column])),
                                 std::abs(qGreen(p[column]) - qGreen(q[column])),
                                 std::abs(qBlue(p[column]) - qBlue(q[column])),
                                 std::abs(qAlpha(p[column]) - qAlpha(q[column]))});
      sum += diff;
      if (diff > 32)
        ++far;
    }
  }
  const double pixels = double(x.width()) * x.height();
  d.mean = sum / pixels;
  d.farShare = double(far) / pixels;
  return d;
}

// An off-screen context and framebuffer to draw into.
class GlTarget {
public:
  bool make(QString* why) {
    context_.setFormat(omx::GpuRenderer::requiredFormat());
    if (!context_.create()) {
      *why = QStringLiteral("no OpenGL 3.3 context can be made on the platform \"%1\"")
                 .arg(QGuiApplication::platformName());
      return false;
    }
    surface_.setFormat(context_.format());
    surface_.create();
    if (!context_.makeCurrent(&surface_)) {
      *why = QStringLiteral("the OpenGL context cannot be made current");
      return false;
    }
    return true;
  }

  QImage draw(omx::GpuRenderer& renderer, const omx::GlScene& scene, const QSize& size) {
    if (!fbo_ || fbo_->size() != size)
      fbo_ = std::make_unique<QOpenGLFramebufferObject>(size);
    fbo_->bind();
    QString error;
    const bool drawn = renderer.render(scene, size, &error);
    const QImage picture = fbo_->toImage();
    fbo_->release();
    if (!drawn)
      qWarning("GPU picture not drawn: %s", qPrintable(error));
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }

  void release() {
    fbo_.reset();
    context_.doneCurrent();
  }

private:
  QOpenGLContext context_;
  QOffscreenSurface surface_;
  std::unique_ptr<QOpenGLFramebufferObject> fbo_;
};

} // namespace omx::test
