/*
 * Turns a requested mode into a CPU or GPU decision. The environment variable can replace Auto,
 * Cpu ends the search at once, and the other modes probe for a usable OpenGL context. A Result
 * starts out as CPU, and gpu becomes true only after the checks pass.
 */
#include <ormel/RendererChoice.h>

#include <ormel/GpuRenderer.h>

namespace omx {

// Leaves *mode untouched on failure; " GPU " with its spaces still gives Gpu.
bool RendererChoice::parse(const QString& text, Mode* mode) {
  const QString lower = text.trimmed().toLower();
  if (lower == QLatin1String("auto"))
    *mode = Mode::Auto;
  else if (lower == QLatin1String("cpu"))
    *mode = Mode::Cpu;
  else if (lower == QLatin1String("gpu"))
    *mode = Mode::Gpu;
  else
    return false;
  return true;
}

QString RendererChoice::name(Mode mode) {
  switch (mode) {
  case Mode::Cpu:
    return QStringLiteral("cpu");
  case Mode::Gpu:
    return QStringLiteral("gpu");
  case Mode::Auto:
    break;
  }
  return QStringLiteral("auto");
}

QString RendererChoice::Result::description() const {
  return gpu ? QStringLiteral("GPU (%1)").arg(glRenderer) : QStringLiteral("CPU");
}

RendererChoice::Result RendererChoice::choose(Mode mode) {
  return choose(mode, GpuRenderer::requiredFormat());
}

RendererChoice::Result RendererChoice::choose(Mode mode, const QSurfaceFormat& format) {
  Result result;
  if (mode == Mode::Auto) {
    const QString forced = qEnvironmentVariable(EnvironmentVariable);
    // parse() writes into mode itself, so the value "gpu" makes the steps below run as if the
    // caller had forced Gpu.
    if (!forced.isEmpty() && !parse(forced, &mode)) {
      result.message = QStringLiteral("%1=%2 is not auto, cpu or gpu; choosing by itself")
                           .arg(QLatin1String(EnvironmentVariable), forced);
      mode = Mode::Auto;
    }
  }
  // Returns before the probe, so no context is made and glRenderer stays empty.
  if (mode == Mode::Cpu)
    return result;
  const GpuRenderer::Probe probe = GpuRenderer::probe(format);
  result.glRenderer = probe.renderer;
  if (!probe.usable) {
    if (mode == Mode::Auto)
      result.note = QStringLiteral("Drawing on the CPU: %1.").arg(probe.error);
    if (mode == Mode::Gpu)
      result.message = QStringLiteral("The GPU renderer cannot be used (%1): drawing on the CPU.").arg(probe.error);
    return result;
  }
  // A forced Gpu passes this test, so it accepts a software renderer.
  if (mode == Mode::Auto && probe.software) {
    result.note = QStringLiteral("Drawing on the CPU: the OpenGL renderer, %1, is a software one.").arg(probe.renderer);
    return result;
  }
  result.gpu = true;
  return result;
}

} // namespace omx
