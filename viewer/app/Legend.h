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

// The key to the colours of the nodes and edges, drawn over a picture in
// its lower left corner: per coloured kind, a title ("Nodes by club"), then
// a swatch and a label per category, or for numbers a colour bar with its
// least and greatest value (and a swatch for the elements without a value).
// One drawing for the window's view and for every picture exported,
// recorded or saved.
class Legend {
public:
  // An empty legend: paints nothing.
  Legend() = default;
  explicit Legend(const ColourByScheme& scheme);
  // One section per scheme, in that order; null ones are left out.
  explicit Legend(const std::vector<const ColourByScheme*>& schemes);

  bool isEmpty() const { return sections_.empty(); }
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
  struct Section {
    QString title;
    std::vector<Row> rows;
    bool colourBar = false;
    QString minimum;
    QString maximum;
  };

  QSize contentSize(const QPaintDevice* device) const;

  std::vector<Section> sections_;
};

} // namespace omx::viewer
