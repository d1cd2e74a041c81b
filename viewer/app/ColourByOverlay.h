#pragma once

#include "Legend.h"
#include "ViewOverlay.h"

namespace omx::viewer {

// The legend over the view.
class ColourByOverlay : public ViewOverlay {
  Q_OBJECT

public:
  // view becomes the parent.
  explicit ColourByOverlay(QWidget* view);

  // Shows this legend (an empty one: nothing).
  void setLegend(const Legend& legend);
  const Legend& legend() const { return legend_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  Legend legend_;
};

} // namespace omx::viewer
