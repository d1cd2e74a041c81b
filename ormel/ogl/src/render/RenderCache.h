#pragma once

#include <cstddef>
#include <mutex>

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
  };
  std::mutex mutex;
  Picture picture;
};

} // namespace omx
