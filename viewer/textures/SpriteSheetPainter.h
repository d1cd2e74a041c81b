#pragma once

// Shared by the tools that draw the committed sprite sheets
// (sample/make_sprites.cpp, textures/make_textures.cpp): paints every frame
// of a sheet and writes it as a PNG file. Header-only, since the tools are
// small programs of one file each, built only when asked for.

#include <cstdio>
#include <functional>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QString>

namespace SpriteSheetPainter {

// Every frame is a square of Side pixels.
constexpr int Side = 32;
constexpr double Pi = 3.14159265358979323846;
const QPointF Centre(Side / 2.0, Side / 2.0);

// Paints one frame into the square (0, 0, Side, Side); the painter is
// antialiased and clipped to that square.
using FramePainter = std::function<void(QPainter& painter, int frame, int frameCount)>;

// Paints frameCount frames, left to right on a horizontal sheet and top to
// bottom on a vertical one, and writes the sheet to dir/fileName. Says what
// it wrote on standard output; returns false, after saying why on standard
// error, when the file cannot be written.
inline bool writeSheet(const QDir& dir, const QString& fileName, Qt::Orientation orientation,
                       int frameCount, const FramePainter& paintFrame) {
  const QSize size = orientation == Qt::Horizontal ? QSize(Side * frameCount, Side)
                                                   : QSize(Side, Side * frameCount);
  QImage sheet(size, QImage::Format_ARGB32);
  sheet.fill(Qt::transparent);
  for (int frame = 0; frame < frameCount; ++frame) {
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    if (orientation == Qt::Horizontal)
      painter.translate(frame * Side, 0);
    else
      painter.translate(0, frame * Side);
    painter.setClipRect(0, 0, Side, Side);
    paintFrame(painter, frame, frameCount);
  }
  const QString path = dir.filePath(fileName);
  if (!sheet.save(path, "PNG", 9)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s: %dx%d, %d frames\n", qPrintable(path), size.width(), size.height(), frameCount);
  return true;
}

// The tools' shared entry: checks that the only argument names an existing
// folder and hands it to writeAll. Returns the process's exit code.
inline int run(int argc, char** argv, const std::function<bool(const QDir& dir)>& writeAll) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  if (!dir.exists()) {
    std::fprintf(stderr, "no such folder: %s\n", argv[1]);
    return 1;
  }
  return writeAll(dir) ? 0 : 1;
}

} // namespace SpriteSheetPainter
