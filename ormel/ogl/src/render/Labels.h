#pragma once

#include <string>
#include <vector>

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <ormel/Graph.h>

#include "PictureContext.h"

namespace omx {

class ElementPainter;

// A label chosen for the picture: its text, where, and at what size.
struct PlacedLabel {
  int pixels; // font size
  QRectF rect;
  QString text; // as shown: cut when long
  double opacity; // its node's, at most 1
};

struct LabelCandidate {
  double font;
  QPointF anchor; // middle of the label's top edge
  const std::string* text;
  double opacity; // its node's, at most 1
};

// The label of n, when the view shows labels, n is shown, its label is
// large enough to read and its anchor lies in the picture; false otherwise.
bool labelCandidate(const PictureContext& context, node n, LabelCandidate& candidate);

// The candidates that are drawn: larger ones first, each where no label
// placed before lies.
std::vector<PlacedLabel> placeLabels(std::vector<LabelCandidate>& candidates, const QRectF& picture,
                                     const QFont& base);

// Draws the placed labels that meet what the pass draws.
void drawLabels(ElementPainter& elements, const std::vector<PlacedLabel>& labels);

} // namespace omx
