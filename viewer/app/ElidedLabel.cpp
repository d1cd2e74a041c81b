/*
 * Keeps the full text and shortens it only while painting, so a resize needs no new text.
 */
#include "ElidedLabel.h"

#include <QFontMetrics>
#include <QPainter>

namespace omx::viewer {

ElidedLabel::ElidedLabel(QWidget* parent) : QWidget(parent) {
  // Ignored lets the layout give any width, however long the text.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setText(const QString& text) {
  if (text == text_)
    return;
  text_ = text;
  // The size hint depends on the text, so the layout must ask again.
  updateGeometry();
  update();
}

QSize ElidedLabel::sizeHint() const {
  return QSize(fontMetrics().horizontalAdvance(text_), fontMetrics().height());
}

QSize ElidedLabel::minimumSizeHint() const {
  return QSize(0, fontMetrics().height());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text_, Qt::ElideRight, width()));
}

} // namespace omx::viewer
