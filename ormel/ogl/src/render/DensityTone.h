#pragma once

#include <cmath>

namespace omx {

// The one tone curve of lines whose coverage is added up: the ink of a
// pixel, in [0, 1), from the coverage its lines add up to (each line's share
// of the pixel times its alpha: 1 is one opaque line across the whole pixel,
// 40 forty such lines, or two hundred lines of a fifth).
//
// Up to DensityToneKnee the ink is the coverage itself: a line over an
// empty background, or a few faint ones crossing, look as they do painted
// one over another. Beyond it the curve bends smoothly (same slope at the
// knee) into a slow power law that reaches 1 only at infinity, so that ten
// times as many lines are always visibly darker: about 0.80 at a coverage
// of 5, 0.89 at 50 and 0.94 at 500, where lines painted over one another
// are black from a coverage of about 5 on.
constexpr double DensityToneKnee = 0.5;
constexpr double DensityToneSpread = 0.25; // the power law's exponent: smaller, slower

template <typename Real>
inline Real densityInk(Real coverage) {
  if (!(coverage > Real(DensityToneKnee)))
    return coverage > Real(0) ? coverage : Real(0);
  constexpr Real rest = Real(1.0 - DensityToneKnee);
  const Real x = Real(1) + (coverage - Real(DensityToneKnee)) / (Real(DensityToneSpread) * rest);
  // x to the power -1/4, the exponent above, without a call to pow.
  return Real(1) - rest / std::sqrt(std::sqrt(x));
}

} // namespace omx
