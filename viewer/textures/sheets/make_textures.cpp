// Draws the general-purpose sprite sheets of the default texture folder and
// writes them as PNG files into the folder given as the only argument
// (viewer/textures/sheets/ in the sources). The sheets are committed; run this tool
// only to change their drawings:
//   cmake --build build --target ormel-make-textures
//   build/bin/ormel-make-textures viewer/textures/sheets
//
// Five drawings, each in five colours, named <kind>_<colour>_<h|v><frames>:
// flowing dashes and travelling arrowheads for edges (drawn from the edge's
// source, on the left of a frame, to its target, on the right), a pulse, a
// glow (a pulse on a larger disc, which nodes drawn a few pixels wide still
// show) and a spinner for nodes. Every frame is a square of Side pixels; a
// horizontal sheet holds its frames left to right, a vertical one top to
// bottom. Frame k+1 is the step after frame k, since the animator writes
// falling values and frame |v| mod N shows.

#include <cmath>

#include <QColor>
#include <QDir>
#include <QPainter>
#include <QPolygonF>
#include <QString>

#include "../SpriteSheetPainter.h"

namespace {

using SpriteSheetPainter::Centre;
using SpriteSheetPainter::Side;

struct Colour {
  const char* name;
  QColor fill;
};

const Colour Colours[] = {
    {"red", QColor(215, 45, 50)},    {"orange", QColor(240, 140, 20)},
    {"green", QColor(40, 165, 75)},  {"blue", QColor(35, 105, 215)},
    {"purple", QColor(135, 65, 195)},
};

// Dashes two to a frame, flowing from source to target on a pale band of the
// same hue, so that the edge stays visible between the dashes.
void paintDashes(QPainter& p, int frame, int frameCount, const QColor& colour) {
  p.fillRect(QRectF(0, 8, Side, Side - 16), colour.lighter(175));
  constexpr double period = Side / 2.0;
  const double shift = period * frame / frameCount;
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  for (double x = -period + shift; x < Side; x += period)
    p.drawRoundedRect(QRectF(x + 1, 4, period - 5, Side - 8), 4, 4);
}

// Filled arrowheads, two to a frame, travelling from source to target across
// the band's whole height so that they read at small widths.
void paintArrows(QPainter& p, int frame, int frameCount, const QColor& colour) {
  constexpr double period = Side / 2.0;
  const double shift = period * frame / frameCount;
  p.setPen(QPen(colour.darker(160), 1.5));
  p.setBrush(colour);
  for (double x = -period + shift; x < Side + period; x += period) {
    QPolygonF arrow;
    arrow << QPointF(x - 9, 2) << QPointF(x - 3, 2) << QPointF(x + 6, Side / 2.0)
          << QPointF(x - 3, Side - 2) << QPointF(x - 9, Side - 2) << QPointF(x, Side / 2.0);
    p.drawPolygon(arrow);
  }
}

// A disc of radius disc with a ring rippling out of its rim, as far as
// reach beyond it, and fading as it goes (from opacity alpha).
void paintRipple(QPainter& p, int frame, int frameCount, const QColor& colour, double disc, double reach,
                 double alpha, double ringWidth) {
  const double phase = double(frame) / frameCount;
  QColor ring = colour;
  ring.setAlphaF(alpha * (1.0 - phase));
  p.setPen(QPen(ring, ringWidth));
  p.setBrush(Qt::NoBrush);
  const double radius = disc + reach * phase;
  p.drawEllipse(Centre, radius, radius);
  p.setPen(QPen(colour.darker(150), 1.5));
  p.setBrush(colour);
  p.drawEllipse(Centre, disc, disc);
}

// A disc with a ring rippling out of it and fading as it goes.
void paintPulse(QPainter& p, int frame, int frameCount, const QColor& colour) {
  paintRipple(p, frame, frameCount, colour, 7.0, 7.5, 1.0, 3.0);
}

// The same on a large disc, most of the frame: the pulse that a node drawn
// a few pixels wide still shows.
void paintGlow(QPainter& p, int frame, int frameCount, const QColor& colour) {
  paintRipple(p, frame, frameCount, colour, 11.0, 4.0, 0.8, 2.5);
}

// A pale disc with a three-quarter arc that turns clockwise once per cycle.
void paintSpinner(QPainter& p, int frame, int frameCount, const QColor& colour) {
  p.setPen(QPen(colour.darker(150), 1.5));
  p.setBrush(colour.lighter(180));
  p.drawEllipse(Centre, 14, 14);
  QPen arc(colour, 5);
  arc.setCapStyle(Qt::RoundCap);
  p.setPen(arc);
  p.setBrush(Qt::NoBrush);
  // Qt counts angles anticlockwise in sixteenths of a degree.
  const int start = 90 * 16 - frame * 360 * 16 / frameCount;
  p.drawArc(QRectF(Centre.x() - 9, Centre.y() - 9, 18, 18), start, 270 * 16);
}

} // namespace

int main(int argc, char** argv) {
  return SpriteSheetPainter::run(argc, argv, [](const QDir& dir) {
    struct Kind {
      const char* name;
      Qt::Orientation orientation;
      int frameCount;
      void (*paint)(QPainter&, int, int, const QColor&);
    };
    const Kind kinds[] = {
        {"edge_dashes", Qt::Horizontal, 8, paintDashes},
        {"edge_arrows", Qt::Vertical, 8, paintArrows},
        {"node_pulse", Qt::Horizontal, 10, paintPulse},
        {"node_glow", Qt::Horizontal, 10, paintGlow},
        {"node_spinner", Qt::Vertical, 12, paintSpinner},
    };
    bool ok = true;
    for (const Kind& kind : kinds) {
      for (const Colour& colour : Colours) {
        const QString name = QString("%1_%2_%3%4.png")
                                 .arg(kind.name, colour.name)
                                 .arg(kind.orientation == Qt::Horizontal ? 'h' : 'v')
                                 .arg(kind.frameCount);
        const QColor fill = colour.fill;
        auto paint = kind.paint;
        ok &= SpriteSheetPainter::writeSheet(
            dir, name, kind.orientation, kind.frameCount,
            [paint, fill](QPainter& p, int frame, int frameCount) { paint(p, frame, frameCount, fill); });
      }
    }
    return ok;
  });
}
