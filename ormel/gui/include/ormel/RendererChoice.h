#pragma once

#include <ormel/GuiExport.h>

#include <QString>
#include <QSurfaceFormat>

namespace omx {

// Which renderer a main widget draws with: the GPU one where an OpenGL 3.3
// core context can be made on a renderer that is not a software one, else
// the CPU one; either can be forced, and forcing the GPU where no context
// can be made falls back to the CPU with a message.
class ORMEL_GUI_EXPORT RendererChoice {
public:
  enum class Mode { Auto, Cpu, Gpu };

  // The environment variable that forces a mode when the caller gives none.
  static constexpr const char* EnvironmentVariable = "ORMEL_RENDERER";

  // "auto", "cpu" or "gpu", any case; false for anything else.
  static bool parse(const QString& text, Mode* mode);
  static QString name(Mode mode);

  struct Result {
    bool gpu = false;
    QString glRenderer; // GL_RENDERER of the context tried; empty when none was
    // A problem to report: the GPU was forced and cannot be used, or the
    // environment variable names no mode; empty otherwise.
    QString message;
    // Why the automatic choice took the CPU; empty otherwise.
    QString note;
    // What the About box and the status bar say: "GPU (renderer)" or "CPU".
    QString description() const;
  };

  // Decides for mode; Auto reads EnvironmentVariable first. Makes a context
  // of format to find out (needs a QGuiApplication).
  static Result choose(Mode mode, const QSurfaceFormat& format);
  static Result choose(Mode mode);
};

} // namespace omx
