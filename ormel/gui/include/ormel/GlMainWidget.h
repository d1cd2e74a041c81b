#pragma once

#include <ormel/GuiExport.h>

#include <memory>

#include <QImage>
#include <QWidget>

namespace omx {

class GlScene;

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

  // Renders the current values at the widget's size into the frame buffer,
  // shows it (when visible) and returns when done; then emits drawn().
  void draw();
  // How long the last draw() took, rendering and showing, in milliseconds;
  // 0 before the first.
  double lastDrawMilliseconds() const { return lastDrawMilliseconds_; }
  // What the last draw() rendered; a null image before the first.
  const QImage& frameBuffer() const { return frameBuffer_; }
  // The current scene rendered into a new image of that size.
  QImage renderImage(const QSize& size) const;

  QSize sizeHint() const override;

signals:
  void drawn();

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void renderInto(QImage& image) const;

  std::unique_ptr<GlScene> scene_;
  QImage frameBuffer_;
  double lastDrawMilliseconds_ = 0.0;
};

} // namespace omx
