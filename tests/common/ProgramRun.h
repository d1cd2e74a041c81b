#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace omx::test {

// What a program run to its end left: its exit code and what it wrote.
struct ProgramRun {
  int exitCode = -1;
  QString out;
  QString err;
};

// The test's own environment with the offscreen platform, so that a program
// that opens windows runs headless.
QProcessEnvironment offscreenEnvironment();

// Runs the program to its end and fills run; false when it did not start,
// did not end within timeoutMs, or crashed.
bool runProgram(const QString& program, const QStringList& arguments, ProgramRun* run,
                int timeoutMs, const QProcessEnvironment& environment = offscreenEnvironment());

} // namespace omx::test
