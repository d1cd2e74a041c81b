#pragma once

#include <vector>

#include <QColor>
#include <QRect>
#include <QString>

class QImage;
class QPaintDevice;
class QPainter;

namespace omx::viewer {

class ColourByScheme;

// The key to the colours of the nodes, drawn over a picture in its lower
// left corner: the property's name, then a swatch and a label per category,
// or for numbers a colour bar with its least and greatest value (and a
// swatch for the nodes without a value). One drawing for the window's view
// and for every picture exported, recorded or saved.
class Legend {
public:
  // An empty legend: paints nothing.
  Legend() = default;
  explicit Legend(const ColourByScheme& scheme);

  bool isEmpty() const { return title_.isEmpty(); }
  // Where the legend goes in a picture of that size, its text measured for
  // device (the screen's when null); empty when the legend is empty.
  QRect placeIn(const QSize& picture, const QPaintDevice* device = nullptr) const;
  // Paints the legend into painter's device, at placeIn(picture).
  void paint(QPainter& painter, const QSize& picture) const;
  // Paints onto the picture itself.
  void paintOnto(QImage& picture) const;

private:
  struct Row {
    QString label;
    QColor colour;
  };

  QSize contentSize(const QPaintDevice* device) const;

  QString title_;
  std::vector<Row> rows_;
  bool colourBar_ = false;
  QString minimum_;
  QString maximum_;
};

} // namespace omx::viewer
