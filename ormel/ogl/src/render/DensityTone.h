#pragma once

#include <cmath>

namespace omx {

// The one tone curve of lines whose coverage is added up. What a pixel adds
// up is the optical depth of its lines, -ln(1 - a) for each line that
// covers it with alpha a (its alpha times its share of the pixel): lines of
// one colour painted one over another leave 1 - exp(-depth) of ink, however
// many there are and in whatever order. The curve is exactly that up to
// DensityToneKnee, where painted lines are three quarters dark (0.777): a
// lone line, or a few crossing, look as painted. Beyond it the curve bends
// smoothly (same slope at the knee) into a slow power law that reaches 1
// only at infinity, so that ten times as many lines are always visibly
// darker where painted ones are black: 0.88 at a depth of 5, 0.93 at 50,
// 0.95 at 500.
constexpr double DensityToneKnee = 1.5;
constexpr double DensityToneSpread = 0.2; // the power law's exponent: smaller, slower

inline double densityInk(double depth) {
  if (!(depth > 0.0))
    return 0.0;
  if (!(depth > DensityToneKnee))
    return 1.0 - std::exp(-depth);
  const double rest = std::exp(-DensityToneKnee);
  return 1.0 - rest * std::pow(1.0 + (depth - DensityToneKnee) / DensityToneSpread, -DensityToneSpread);
}

} // namespace omx
