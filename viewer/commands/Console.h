#pragma once

#include <QString>

namespace omx::viewer {

// The command line's messages on standard error, each one line
// "ormel-viewer: MESSAGE".
class Console {
public:
  static void printError(const QString& message);
};

} // namespace omx::viewer
