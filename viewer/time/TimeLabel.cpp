/*
 * Draws a short text in a rounded box at the bottom left, through one static paint() that both
 * paintEvent() and paintOnto() call, so that widget and image share one layout.
 */
#include "TimeLabel.h"

#include <algorithm>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace omx::viewer {

TimeLabel::TimeLabel(QWidget* view) : ViewOverlay(view, "timeLabelOverlay") {}

void TimeLabel::setText(const QString& text) {
  text_ = text;
  setVisible(!text_.isEmpty());
  update();
}

void TimeLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, size(), text_);
}

void TimeLabel::paint(QPainter& painter, const QSize& size, const QString& text) {
  if (text.isEmpty() || size.isEmpty())
    return;
  // A size that follows the picture's, readable in a small GIF and not
  // shouting in a large window.
  const int pixels = std::clamp(std::min(size.width(), size.height()) / 18, 10, 28);
  QFont font = painter.font();
  font.setPixelSize(pixels);
  font.setBold(true);
  // The painter is the caller's, so its font, pen, brush and hints are put back by restore().
  painter.save();
  painter.setFont(font);
  painter.setRenderHint(QPainter::Antialiasing);
  const QFontMetrics metrics(font);
  const int margin = pixels / 2;
  const QRect textRect(0, 0, metrics.horizontalAdvance(text), metrics.height());
  // With a shorter side of 400, pixels is 22 and margin 11: the text area moves to x = 18 and the
  // box starts at 18 - 7 = 11, one margin from the left edge, as it is from the bottom.
  const QRect box = textRect.adjusted(-margin / 2 - 2, -2, margin / 2 + 2, 2)
                        .translated(margin + margin / 2 + 2, size.height() - margin - textRect.height() - 2);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 215));
  painter.drawRoundedRect(box, 4, 4);
  painter.setPen(QColor(20, 20, 20));
  painter.drawText(box, Qt::AlignCenter, text);
  painter.restore();
}

void TimeLabel::paintOnto(QImage& picture, const QString& text) {
  if (text.isEmpty() || picture.isNull())
    return;
  QPainter painter(&picture);
  paint(painter, picture.size(), text);
}

} // namespace omx::viewer
