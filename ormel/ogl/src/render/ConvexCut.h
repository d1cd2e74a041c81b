#pragma once

#include <algorithm>

#include <QPointF>

namespace omx {

// A convex polygon of at most eight corners: a quadrilateral cut by up to
// four half-planes, as a turned rectangle cut to an upright one is.
struct ConvexCut {
  QPointF corners[8];
  int count = 0;

  // Keeps the part where side(p) >= 0, side linear in p.
  template <typename Side>
  void keep(const Side& side) {
    QPointF cut[8];
    int kept = 0;
    for (int i = 0; i < count; ++i) {
      const QPointF& p = corners[i];
      const QPointF& q = corners[(i + 1) % count];
      const double sp = side(p), sq = side(q);
      if (sp >= 0.0 && kept < 8)
        cut[kept++] = p;
      if ((sp >= 0.0) != (sq >= 0.0) && kept < 8)
        cut[kept++] = p + (q - p) * (sp / (sp - sq));
    }
    std::copy(cut, cut + kept, corners);
    count = kept;
  }
};

} // namespace omx
