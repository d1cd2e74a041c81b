/*
 * Writes a message to standard error in the local 8-bit encoding.
 */
#include "Console.h"

#include <cstdio>

namespace omx::viewer {

void Console::printError(const QString& message) {
  std::fprintf(stderr, "ormel-viewer: %s\n", qPrintable(message));
}

} // namespace omx::viewer
