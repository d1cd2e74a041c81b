#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "CoverageCanvas.h"
#include "DensityPlan.h"
#include "EdgeShapes.h"
#include "ElementSelection.h"
#include "FrameBins.h"
#include "FrameCache.h"

namespace omx {

// What a scene keeps from one picture to the next, owned by the scene. The
// frames scaled to their drawn size and the parallel edges are safe from any
// thread and serve every picture of the scene; the rest serves one picture
// at a time, under mutex.
struct RenderCache {
  ScaledFrames frames;
  ParallelEdgesTable parallel;

  // What one picture uses and leaves for the next: the elements it chose,
  // the lists of its bands (kept for their memory), and what its bands drew,
  // weighed: elements drawn by a painter's call count as many lines and dots.
  struct Picture {
    ElementSelection selection;
    FrameBins bins;
    std::size_t lastWork = 0;
    // Where the drawing threads add up the coverage of dense lines, one
    // each, kept for their memory.
    std::vector<std::unique_ptr<CoverageCanvas>> coverage;
    // Where the deepest lines are added up for the whole picture.
    DensityField field;
  };
  // The fragments per pixel from which a stretch of rows adds up its thin
  // lines instead of painting them (DensityPlan::Never: always painted).
  double denseLines = DensityPlan::DenseFragmentsPerPixel;
  // The fragments per pixel from which they are added up on the coarser
  // grid of a DensityField (DensityPlan::Never: never).
  double fieldLines = DensityPlan::FieldFragmentsPerPixel;
  std::mutex mutex;
  Picture picture;
};

} // namespace omx
