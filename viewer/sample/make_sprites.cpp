// Draws the sample graph's sprite sheets and writes them as PNG files into the
// folder given as the only argument (viewer/sample/textures/ in the sources).
// The sheets are committed; run this tool only to change their drawings:
//   cmake --build build --target ormel-make-sprites
//   build/bin/ormel-make-sprites viewer/sample/textures
//
// Every frame is a square of Side pixels. A horizontal sheet holds its frames
// left to right, a vertical one top to bottom. Frame k+1 is the step after
// frame k, since the animator writes falling values and frame |v| mod N shows.

#include <cmath>

#include <QColor>
#include <QDir>
#include <QPainter>
#include <QPolygonF>

#include "../textures/SpriteSheetPainter.h"

namespace {

using SpriteSheetPainter::Centre;
using SpriteSheetPainter::Pi;
using SpriteSheetPainter::Side;

// A blue disc with a yellow wedge that turns once per cycle.
void paintWheel(QPainter& p, int frame, int frameCount) {
  p.setPen(QPen(QColor(230, 240, 255), 2));
  p.setBrush(QColor(40, 100, 215));
  p.drawEllipse(Centre, 14, 14);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 214, 40));
  const int start = 90 * 16 - frame * 360 * 16 / frameCount; // clockwise
  p.drawPie(QRectF(5, 5, 22, 22), start, 70 * 16);
}

// An orange disc that swells and shrinks.
void paintPulse(QPainter& p, int frame, int frameCount) {
  const double phase = 2.0 * Pi * frame / frameCount;
  const double radius = 10.0 + 4.5 * std::sin(phase);
  p.setPen(QPen(QColor(120, 50, 0), 2));
  p.setBrush(QColor(250, 140, 20));
  p.drawEllipse(Centre, radius, radius);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 230, 170));
  p.drawEllipse(Centre, radius * 0.35, radius * 0.35);
}

// A disc whose hue walks once around the colour wheel.
void paintHue(QPainter& p, int frame, int frameCount) {
  const int hue = 360 * frame / frameCount;
  p.setPen(QPen(QColor::fromHsv(hue, 255, 110), 3));
  p.setBrush(QColor::fromHsv(hue, 230, 245));
  p.drawEllipse(Centre, 13, 13);
}

// A green five-pointed star turning by one point per cycle.
void paintStar(QPainter& p, int frame, int frameCount) {
  QPolygonF star;
  const double turn = 2.0 * Pi / 5.0 * frame / frameCount;
  for (int i = 0; i < 10; ++i) {
    const double radius = i % 2 == 0 ? 15.0 : 6.5;
    const double angle = -Pi / 2.0 + turn + i * Pi / 5.0;
    star << Centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
  }
  p.setPen(QPen(QColor(10, 80, 30), 1.5));
  p.setBrush(QColor(60, 200, 90));
  p.drawPolygon(star);
}

// A purple tile whose lit quarter moves round clockwise.
void paintBlink(QPainter& p, int frame, int) {
  p.setPen(QPen(QColor(60, 20, 90), 2));
  p.setBrush(QColor(130, 60, 190));
  p.drawRoundedRect(QRectF(3, 3, 26, 26), 5, 5);
  static const QPointF corners[4] = {{5, 5}, {16, 5}, {16, 16}, {5, 16}};
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(240, 200, 255));
  p.drawRoundedRect(QRectF(corners[frame % 4], QSizeF(11, 11)), 3, 3);
}

// Light arrowheads on a dark teal band, moving from the edge's source (left)
// to its target (right). The band stretches a frame over the whole edge, so
// the arrowheads are filled and span the band's height to stay readable.
void paintChevrons(QPainter& p, int frame, int frameCount) {
  p.fillRect(QRectF(0, 0, Side, Side), QColor(20, 90, 100));
  constexpr double period = Side / 2.0;
  const double shift = period * frame / frameCount;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(150, 250, 240));
  for (double x = -period + shift; x < Side + period; x += period) {
    QPolygonF arrow;
    arrow << QPointF(x - 7, 3) << QPointF(x + 3, Side / 2.0) << QPointF(x - 7, Side - 3);
    p.drawPolygon(arrow);
  }
}

// A red band with a white dash travelling from source to target.
void paintDashes(QPainter& p, int frame, int frameCount) {
  p.fillRect(QRectF(0, 0, Side, Side), QColor(200, 40, 50));
  const double x = double(Side) * frame / frameCount;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 245, 235));
  // Drawn twice, so the dash wraps round the frame's right border.
  for (double offset : {0.0, -double(Side)})
    p.drawRoundedRect(QRectF(x + offset + 2, 10, 12, 12), 5, 5);
}

} // namespace

int main(int argc, char** argv) {
  return SpriteSheetPainter::run(argc, argv, [](const QDir& dir) {
    using SpriteSheetPainter::writeSheet;
    bool ok = true;
    ok &= writeSheet(dir, "node_wheel_h8.png", Qt::Horizontal, 8, paintWheel);
    ok &= writeSheet(dir, "node_pulse_v6.png", Qt::Vertical, 6, paintPulse);
    ok &= writeSheet(dir, "node_hue_h12.png", Qt::Horizontal, 12, paintHue);
    ok &= writeSheet(dir, "node_star_v16.png", Qt::Vertical, 16, paintStar);
    ok &= writeSheet(dir, "node_blink_h4.png", Qt::Horizontal, 4, paintBlink);
    ok &= writeSheet(dir, "edge_chevrons_h8.png", Qt::Horizontal, 8, paintChevrons);
    ok &= writeSheet(dir, "edge_dashes_v4.png", Qt::Vertical, 4, paintDashes);
    return ok;
  });
}
