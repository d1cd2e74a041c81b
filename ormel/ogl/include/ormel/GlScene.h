#pragma once

#include <ormel/OglExport.h>

#include <memory>

#include <QColor>
#include <QRectF>

#include <ormel/Camera.h>
#include <ormel/GlGraphComposite.h>

class QImage;

namespace omx {

class Graph;
struct RenderCache;

// What a view draws: one graph composite and a camera, with a background
// colour. Owns the composite for its whole life, and the renderer's cache of
// what one picture leaves for the next (its scaled texture frames included).
class ORMEL_OGL_EXPORT GlScene {
public:
  explicit GlScene(Graph* g = nullptr);

  GlGraphComposite* getGlGraphComposite() { return &composite_; }
  const GlGraphComposite* getGlGraphComposite() const { return &composite_; }
  Camera& getCamera() { return camera_; }
  const Camera& getCamera() const { return camera_; }

  // Rebinds the composite to g and centres the camera on it.
  void setGraph(Graph* g);
  // Fits the camera on the drawing: the box of every node (position and
  // size) and edge bend, zoom 1.
  void centerScene();
  // The box of the current drawing, in world coordinates; a unit box around
  // the origin when there is nothing to draw.
  QRectF boundingBox() const;

  QColor backgroundColor() const { return background_; }
  void setBackgroundColor(const QColor& c) { background_ = c; }

  // The whole picture into image, its size the viewport's, with threads
  // threads (below 1: as many as there is work for, at most one per
  // processor); the same picture whatever their number. Keeps what the next
  // picture can use again. The one way a scene is drawn: a widget, an
  // off-screen image and a recording show the same picture.
  void draw(QImage& image, int threads) const;

private:
  GlGraphComposite composite_;
  Camera camera_;
  QColor background_{255, 255, 255};
  std::shared_ptr<RenderCache> cache_;
};

} // namespace omx
