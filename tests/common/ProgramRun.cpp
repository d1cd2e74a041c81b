/*
 * Starts a child process, blocks until it ends and hands back its exit code and both output
 * streams, decoded with the local 8-bit encoding.
 */
#include "ProgramRun.h"

#include <QProcess>

namespace omx::test {

QProcessEnvironment offscreenEnvironment() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  return environment;
}

bool runProgram(const QString& program, const QStringList& arguments, ProgramRun* run,
                int timeoutMs, const QProcessEnvironment& environment) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  // On failure run keeps its earlier contents. A program still running after the timeout is killed
  // when process is destroyed.
  if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit)
    return false;
  run->exitCode = process.exitCode();
  run->out = QString::fromLocal8Bit(process.readAllStandardOutput());
  run->err = QString::fromLocal8Bit(process.readAllStandardError());
  return true;
}

} // namespace omx::test
