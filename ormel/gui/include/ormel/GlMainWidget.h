#pragma once

#include <ormel/GuiExport.h>

#include <memory>

#include <QImage>
#include <QWidget>

namespace omx {

class GlScene;
class GpuSurface;

// The widget of a GL view: owns the scene and draws it. Every draw renders
// into the widget's frame buffer first, so a hidden or off-screen widget does
// the same work and holds the same picture as one on screen.
class ORMEL_GUI_EXPORT GlMainWidget : public QWidget {
  Q_OBJECT

public:
  explicit GlMainWidget(QWidget* parent = nullptr);
  ~GlMainWidget() override;

  // Owned by the widget, alive for its whole life.
  GlScene* getScene() { return scene_.get(); }
  const GlScene* getScene() const { return scene_.get(); }

  // Renders the current values at the widget's size into the frame buffer
  // and returns when done, after emitting drawn(). A visible widget shows the
  // buffer at the event loop's next turn: a redraw never holds up the events
  // that wait behind it with a second, synchronous paint. On the GPU path
  // it asks the surface for a paint, which draws at the event loop's next
  // turn, and emits drawn().
  void draw();
  // How long the last draw() took, rendering and showing, in milliseconds;
  // 0 before the first. On the GPU path: the last paint's drawing.
  double lastDrawMilliseconds() const { return lastDrawMilliseconds_; }
  // What the last draw() rendered; a null image before the first.
  const QImage& frameBuffer() const { return frameBuffer_; }
  // The current scene rendered into a new image of that size.
  QImage renderImage(const QSize& size) const;

  // How many threads a draw uses, each drawing bands of the buffer; below
  // 1 (the default), as many as the picture has work for, at most one per
  // processor.
  int drawingThreads() const { return drawingThreads_; }
  void setDrawingThreads(int threads) { drawingThreads_ = threads; }

  // Whether draws go through OpenGL (a child surface that covers the widget
  // and draws with the GPU renderer at each paint) or into the frame buffer
  // (the default). On the GPU path draw() asks for a paint and frameBuffer()
  // stays as it was: pictures for export come from renderImage().
  bool usesGpu() const { return gpu_ != nullptr; }
  void setUseGpu(bool on);
  // GL_RENDERER of the GPU path's context once it is made; else empty.
  QString glRenderer() const;
  // What the widget shows, as an image: the GPU path's framebuffer (drawn
  // for it now), or the frame buffer.
  QImage grabPicture();
  // How many times the GPU path made its GL resources: once per context it
  // was given (a new one after the widget moved to another window); 0 on
  // the CPU path.
  int gpuInitializations() const;
  // Why the GPU path's last paint was drawn on the CPU; empty when it was not.
  QString gpuError() const;

  QSize sizeHint() const override;

signals:
  void drawn();

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void renderInto(QImage& image) const;

  std::unique_ptr<GlScene> scene_;
  GpuSurface* gpu_ = nullptr; // a child, owned through Qt
  QImage frameBuffer_;
  double lastDrawMilliseconds_ = 0.0;
  int drawingThreads_ = 0;
};

} // namespace omx
