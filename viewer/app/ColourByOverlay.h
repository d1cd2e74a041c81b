#pragma once

#include <QWidget>

#include "Legend.h"

namespace omx::viewer {

// The legend over the view: a transparent child of the view's widget,
// covering it and following its size, that lets every mouse event through
// to the view. It shows in the window and in a grab of it.
class ColourByOverlay : public QWidget {
  Q_OBJECT

public:
  // view becomes the parent.
  explicit ColourByOverlay(QWidget* view);

  // Shows this legend (an empty one: nothing).
  void setLegend(const Legend& legend);
  const Legend& legend() const { return legend_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  Legend legend_;
};

} // namespace omx::viewer
