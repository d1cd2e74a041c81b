#pragma once

#include <QString>

#include "ViewOverlay.h"

class QImage;
class QPainter;
class QSize;

namespace omx::viewer {

// The current time in a corner of a picture: the window's view shows it in
// an overlay, each exported frame has it painted on.
class TimeLabel : public ViewOverlay {
  Q_OBJECT

public:
  // view becomes the parent.
  explicit TimeLabel(QWidget* view);

  // Shows text (empty: nothing).
  void setText(const QString& text);
  const QString& text() const { return text_; }

  // Paints text into the bottom-left corner of an area of size size: dark
  // on a light, slightly transparent box, so that it reads on any graph.
  static void paint(QPainter& painter, const QSize& size, const QString& text);
  static void paintOnto(QImage& picture, const QString& text);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString text_;
};

} // namespace omx::viewer
