#pragma once

#include <QString>

class QImage;

namespace omx::viewer {

// Writes one picture as a PNG file, with the system's reason when that
// fails ("No space left on device") rather than the image writer's own.
class PngFile {
public:
  // Writes picture to path (created or truncated). False, with the reason
  // in *reason, when it cannot be written whole.
  static bool write(const QImage& picture, const QString& path, QString* reason);
};

} // namespace omx::viewer
