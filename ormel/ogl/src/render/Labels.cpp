#include "Labels.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QFontMetricsF>
#include <QPainter>

#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>

#include "ElementPainter.h"
#include "LabelPlacer.h"

namespace omx {
namespace {

// Font height as a share of the node's drawn side, at most the view's label
// size. The share is for the default label size and grows with it, so that
// a larger label size shows larger labels on nodes of any size, not only on
// large ones. A node drawn at least LabelledNodePixels wide has a label of
// at least ReadableLabelPixels (a small graph at Fit shows its names); a
// smaller one none, so that a picture of many tiny nodes measures no text.
constexpr double LabelShare = 0.7;
constexpr double DefaultLabelPixels = 14.0;
constexpr double ReadableLabelPixels = 8.0;
constexpr double LabelledNodePixels = 5.0;
const QColor LabelColour(20, 20, 20);

} // namespace

bool labelCandidate(const PictureContext& context, node n, LabelCandidate& candidate) {
  if (!context.labels)
    return false;
  const double opacity = context.nodeOpacity(n);
  if (!PictureContext::shown(opacity))
    return false;
  const std::string& text = context.roles.label->getNodeValue(n);
  if (text.empty())
    return false;
  const QSizeF drawn = context.nodePixels(context.roles.size->getNodeValue(n));
  const double side = std::max(drawn.width(), drawn.height());
  if (!(side >= LabelledNodePixels))
    return false;
  const double font = std::min(context.labelPixels, std::max(ReadableLabelPixels, LabelShare * side *
                                                                                     context.labelPixels /
                                                                                     DefaultLabelPixels));
  const QPointF centre = context.screenPoint(context.roles.layout->getNodeValue(n));
  const QPointF anchor(centre.x(), centre.y() + drawn.height() / 2.0 + 1.0);
  // Chosen on the whole picture, not on a band of it: the bands of one
  // picture then agree on every label, and one crossing a band's edge is
  // drawn whole, half by each.
  if (!context.picture.contains(anchor))
    return false;
  candidate = {font, anchor, &text, std::min(1.0, opacity)};
  return true;
}

// The candidates that are drawn: larger ones first, each where no label
// placed before lies.
std::vector<PlacedLabel> placeLabels(std::vector<LabelCandidate>& candidates, const QRectF& picture,
                                     const QFont& base) {
  std::vector<PlacedLabel> placed;
  if (candidates.empty())
    return placed;
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const LabelCandidate& a, const LabelCandidate& b) { return a.font > b.font; });
  LabelPlacer placer(picture.size());
  QFont font = base;
  int fontPixels = -1;
  std::unique_ptr<QFontMetricsF> metrics;
  for (const LabelCandidate& c : candidates) {
    const int pixels = static_cast<int>(std::lround(c.font));
    if (pixels != fontPixels) {
      font.setPixelSize(pixels);
      metrics = std::make_unique<QFontMetricsF>(font);
      fontPixels = pixels;
    }
    QString text = displayedLabel(*c.text);
    const double width = metrics->horizontalAdvance(text);
    const QRectF rect(c.anchor.x() - width / 2.0, c.anchor.y(), width, metrics->height());
    if (placer.place(rect))
      placed.push_back({pixels, rect, std::move(text), c.opacity});
  }
  return placed;
}

void drawLabels(ElementPainter& elements, const std::vector<PlacedLabel>& labels) {
  QPainter& painter = elements.painter();
  if (labels.empty())
    return;
  QFont font = painter.font();
  int fontPixels = -1;
  painter.setPen(LabelColour);
  elements.setFiltering(true);
  for (const PlacedLabel& label : labels) {
    if (!label.rect.intersects(elements.visible()))
      continue;
    if (label.pixels != fontPixels) {
      font.setPixelSize(label.pixels);
      painter.setFont(font);
      fontPixels = label.pixels;
    }
    if (label.opacity < 1.0) {
      const qreal before = painter.opacity();
      painter.setOpacity(before * label.opacity);
      painter.drawText(label.rect, Qt::AlignCenter, label.text);
      painter.setOpacity(before);
      continue;
    }
    painter.drawText(label.rect, Qt::AlignCenter, label.text);
  }
}

} // namespace omx
