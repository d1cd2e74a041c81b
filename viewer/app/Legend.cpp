/*
 * Copies what it needs from the colour schemes into sections of text and colours, then measures
 * and draws those. A legend therefore keeps no pointer to a scheme and does not follow later
 * changes to it. placeIn takes its size from contentSize, and paint draws in the box placeIn
 * returns. contentSize and paint go through title, colour bar and rows with the same steps and
 * gaps, so a change to the layout has to be made in both.
 */
#include "Legend.h"

#include <algorithm>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include "ColourByScheme.h"

namespace omx::viewer {
namespace {

constexpr int Margin = 8;     // from the picture's edges
constexpr int Padding = 6;    // inside the legend's box
constexpr int Swatch = 12;    // side of a swatch, height of the colour bar
constexpr int RowGap = 4;
constexpr int SectionGap = 8;
// A least width: the bar is drawn as wide as the box's content, which a long title or label can
// widen.
constexpr int BarWidth = 140;
constexpr int MaxLabelWidth = 180;
constexpr int FontPixels = 12;
// Ten steps give stops at 0, 0.1, ..., 1, the same as those of colourMapAt, and both interpolate
// linearly in between.
constexpr int BarStops = 10;

QFont legendFont(bool bold = false) {
  QFont font;
  // A size in pixels, not points, keeps the text in proportion to the swatches and gaps whatever
  // the device's resolution.
  font.setPixelSize(FontPixels);
  font.setBold(bold);
  return font;
}

// Text measured as it is drawn on device: a picture's resolution may differ
// from the screen's. Casting away const is safe: the metrics only read it.
QFontMetrics metricsFor(const QFont& font, const QPaintDevice* device) {
  return device ? QFontMetrics(font, const_cast<QPaintDevice*>(device)) : QFontMetrics(font);
}

// Four significant digits, with an exponent where that is shorter: 0.5 stays "0.5", 1234567
// becomes "1.235e+06".
QString numberText(double value) {
  return QString::number(value, 'g', 4);
}

} // namespace

Legend::Legend(const ColourByScheme& scheme) : Legend(std::vector<const ColourByScheme*>{&scheme}) {}

Legend::Legend(const std::vector<const ColourByScheme*>& schemes) {
  for (const ColourByScheme* scheme : schemes) {
    if (!scheme)
      continue;
    Section section;
    section.title = QString(scheme->elements() == ColourByScheme::Elements::Nodes ? "Nodes by %1"
                                                                                  : "Edges by %1")
                        .arg(scheme->property());
    section.colourBar = scheme->kind() == ColourByScheme::Kind::Numbers;
    if (section.colourBar) {
      section.minimum = numberText(scheme->minimum());
      section.maximum = numberText(scheme->maximum());
    }
    // Runs for colour bars too, where the one possible row is that of the elements without a
    // value.
    for (const ColourByScheme::Category& category : scheme->categories())
      section.rows.push_back({QString("%1 (%2)").arg(category.label).arg(category.count), category.colour});
    sections_.push_back(std::move(section));
  }
}

QSize Legend::contentSize(const QPaintDevice* device) const {
  const QFontMetrics bold = metricsFor(legendFont(true), device);
  const QFontMetrics plain = metricsFor(legendFont(), device);
  const int line = std::max(Swatch, plain.height());
  int width = 0;
  int height = 0;
  for (const Section& section : sections_) {
    // Each title adds height, so a height above 0 means that this is not the first section.
    if (height > 0)
      height += SectionGap;
    // A title may be as wide as the widest row: 180 + 12 + 6 = 198 pixels. paint cuts it at the
    // same width.
    width = std::max(width, std::min(bold.horizontalAdvance(section.title), MaxLabelWidth + Swatch + Padding));
    height += bold.height();
    if (section.colourBar) {
      // The two end values share one line below the bar, with at least the padding between them.
      const int labels =
          plain.horizontalAdvance(section.minimum) + plain.horizontalAdvance(section.maximum) + Padding;
      width = std::max({width, BarWidth, labels});
      height += RowGap + Swatch + plain.height();
    }
    for (const Row& row : section.rows) {
      width = std::max(width, Swatch + Padding + std::min(plain.horizontalAdvance(row.label), MaxLabelWidth));
      height += RowGap + line;
    }
  }
  // Room to spare: a grab of the window draws the text through another
  // device, whose hinting may make it a few pixels wider than measured.
  return {width + width / 10 + 2 * Padding, height + 2 * Padding};
}

QRect Legend::placeIn(const QSize& picture, const QPaintDevice* device) const {
  // Without this an empty legend would still get a box made of its padding.
  if (isEmpty())
    return QRect();
  const QSize size = contentSize(device);
  // In a picture 600 pixels high a box of 100 starts at 600 - 8 - 100 = 492, which leaves the
  // margin below it.
  return QRect(QPoint(Margin, picture.height() - Margin - size.height()), size);
}

void Legend::paint(QPainter& painter, const QSize& picture) const {
  const QRect box = placeIn(picture, painter.device());
  if (box.isEmpty())
    return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QColor(0x80, 0x80, 0x80));
  painter.setBrush(QColor(255, 255, 255, 230));
  // A one pixel outline reaches one pixel past the rectangle on the right and below, so it is
  // drawn one smaller to stay inside the box.
  painter.drawRect(box.adjusted(0, 0, -1, -1));

  const QFontMetrics plain = metricsFor(legendFont(), painter.device());
  const QFontMetrics bold = metricsFor(legendFont(true), painter.device());
  const int left = box.left() + Padding;
  const int textWidth = box.width() - 2 * Padding;
  const int line = std::max(Swatch, plain.height());
  // Unclipped, so that text which comes out slightly wider than measured does not lose its last
  // pixels.
  const int flags = Qt::AlignVCenter | Qt::TextDontClip;
  int y = box.top() + Padding;
  for (const Section& section : sections_) {
    if (y > box.top() + Padding)
      y += SectionGap;
    painter.setPen(Qt::black);
    painter.setFont(legendFont(true));
    painter.drawText(QRect(left, y, textWidth, bold.height()), Qt::AlignLeft | flags,
                     bold.elidedText(section.title, Qt::ElideRight, MaxLabelWidth + Swatch + Padding));
    y += bold.height();
    painter.setFont(legendFont());
    if (section.colourBar) {
      y += RowGap;
      const QRect bar(left, y, textWidth, Swatch);
      QLinearGradient gradient(bar.topLeft(), bar.topRight());
      for (int i = 0; i <= BarStops; ++i)
        gradient.setColorAt(static_cast<double>(i) / BarStops,
                            ColourByScheme::colourMapAt(static_cast<double>(i) / BarStops));
      painter.fillRect(bar, gradient);
      y += Swatch;
      const QRect labels(left, y, textWidth, plain.height());
      painter.drawText(labels, Qt::AlignLeft | flags, section.minimum);
      painter.drawText(labels, Qt::AlignRight | flags, section.maximum);
      y += plain.height();
    }
    for (const Row& row : section.rows) {
      y += RowGap;
      // Centres the swatch in the row: with a line of 16 pixels it starts 2 below the row's top.
      const QRect swatch(left, y + (line - Swatch) / 2, Swatch, Swatch);
      painter.fillRect(swatch, row.colour);
      painter.setPen(QColor(0x60, 0x60, 0x60));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(swatch.adjusted(0, 0, -1, -1));
      // Back to black after the grey outline, or the label would be drawn in grey.
      painter.setPen(Qt::black);
      const int labelLeft = left + Swatch + Padding;
      painter.drawText(QRect(labelLeft, y, box.right() - Padding - labelLeft, line), Qt::AlignLeft | flags,
                       plain.elidedText(row.label, Qt::ElideRight, MaxLabelWidth));
      y += line;
    }
  }
  painter.restore();
}

void Legend::paintOnto(QImage& picture) const {
  // A null image has no pixels for a painter to work on.
  if (isEmpty() || picture.isNull())
    return;
  QPainter painter(&picture);
  paint(painter, picture.size());
}

} // namespace omx::viewer
