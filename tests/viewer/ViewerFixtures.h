#pragma once

// Shared by the viewer's test programs that read the fixture files
// under tests/viewer/fixtures (ORMEL_VIEWER_FIXTURES, set by their targets).

#include <QDir>
#include <QString>

namespace omx::test {

// The path of a fixture file, by its name.
inline QString fixture(const QString& name) {
  return QDir(ORMEL_VIEWER_FIXTURES).filePath(name);
}

} // namespace omx::test
