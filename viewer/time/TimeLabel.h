#pragma once

#include <QString>
#include <QWidget>

class QImage;
class QPainter;
class QSize;

namespace omx::viewer {

// The current time in a corner of a picture: the window's view shows it in
// an overlay, each exported frame has it painted on.
class TimeLabel : public QWidget {
  Q_OBJECT

public:
  // view becomes the parent; the label covers it and lets the mouse through.
  explicit TimeLabel(QWidget* view);

  // Shows text (empty: nothing).
  void setText(const QString& text);
  const QString& text() const { return text_; }

  // Paints text into the bottom-left corner of an area of size size: dark
  // on a light, slightly transparent box, so that it reads on any graph.
  static void paint(QPainter& painter, const QSize& size, const QString& text);
  static void paintOnto(QImage& picture, const QString& text);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  QString text_;
};

} // namespace omx::viewer
