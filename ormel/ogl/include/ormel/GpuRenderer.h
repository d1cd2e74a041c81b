#pragma once

#include <ormel/OglExport.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include <QString>
#include <QSurfaceFormat>

class QSize;

namespace omx {

class GlScene;

// Draws a scene with OpenGL 3.3 (core profile) into the framebuffer bound in
// the current context, by the CPU renderer's level-of-detail rules: edges
// in id order (straight ones from centre to centre, with their arrowheads;
// after them loops, parallel edges spread as curves and edges with bends,
// from the points the CPU renderer finds for them), nodes in id order, then
// the labels, placed and drawn by the CPU renderer's own code through a
// painter on the framebuffer. The elements' values live in buffer textures
// that the shaders read by vertex number; they are uploaded again only when
// the graph, the layout or a drawing property changes, and per picture only
// each textured element's frame (a byte or two), the pieces of the shaped
// edges and, for a view that shows a small part of the drawing, the list of
// the elements near it. Sprite sheets are texture arrays, one per frame
// size. Owns its GL resources, which belong to the context it was
// initialised in.
class ORMEL_OGL_EXPORT GpuRenderer {
public:
  // What the last picture drew and sent.
  struct Stats {
    std::size_t nodes = 0;
    std::size_t edges = 0;
    std::size_t labels = 0;
    std::size_t vertices = 0;
    std::size_t frameBytes = 0;  // the frames of this picture
    std::size_t listBytes = 0;   // the lists of visible elements, the pieces of shaped edges
    std::size_t staticBytes = 0; // the static values and sheets, when they changed
    std::size_t opacityBytes = 0; // the elements' opacities, when they changed
    // The fragments drawn (each covered pixel once per element over it), when
    // counting is on; else 0.
    std::uint64_t fragments = 0;
  };

  // What an attempt to make a context of a format found.
  struct Probe {
    bool usable = false;  // a context of at least 3.3 core, and the programs build
    bool software = false; // its renderer draws on the CPU
    QString renderer;      // GL_RENDERER
    QString version;       // GL_VERSION
    QString error;         // why it is not usable
  };

  GpuRenderer();
  ~GpuRenderer();
  GpuRenderer(const GpuRenderer&) = delete;
  GpuRenderer& operator=(const GpuRenderer&) = delete;

  // Makes the programs and buffers in the current context; false, with the
  // reason, when the context lacks what they need.
  bool initialize(QString* error);
  bool isInitialized() const;
  // Frees the GL resources; the context they belong to must be current. A
  // later initialize() makes them again, in whatever context is current.
  void release();

  // The scene's picture at that size, in pixels, into the bound
  // framebuffer. False, with the reason, when it cannot be drawn (not
  // initialised, or a drawing larger than this GPU's buffer textures hold):
  // the caller draws it otherwise.
  bool render(const GlScene& scene, const QSize& pixels, QString* error = nullptr);
  // The same for a screen of that device pixel ratio: pixels are the
  // framebuffer's, and the picture is the one of pixels / ratio (the widget's
  // own size) drawn at the ratio, every rule in pixels (line widths, dot and
  // node sizes, labels) counted in the widget's pixels, as the CPU picture
  // of the widget is shown on that screen.
  bool render(const GlScene& scene, const QSize& pixels, double devicePixelRatio, QString* error = nullptr);
  // Whether render() counts the fragments it draws (a query that waits for
  // the GPU: for measuring only).
  void setCountFragments(bool on);
  const Stats& lastStats() const;

  // The format asked of a context: OpenGL 3.3, core profile.
  static QSurfaceFormat requiredFormat();
  // Whether a GL_RENDERER string names a renderer that draws on the CPU
  // (Mesa's llvmpipe, softpipe, swrast, and the like).
  static bool isSoftwareRenderer(const QString& renderer);
  // Makes a context of that format on an off-screen surface, and the
  // renderer's programs in it; needs a QGuiApplication.
  static Probe probe(const QSurfaceFormat& format = requiredFormat());

private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

} // namespace omx
