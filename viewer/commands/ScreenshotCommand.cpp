/*
 * Defers the screenshot to a single-shot timer, so that schedule() returns at once and the outcome
 * becomes the event loop's exit code.
 */
#include "ScreenshotCommand.h"

#include <cstdio>

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include "Console.h"
#include "MainWindow.h"
#include "ViewerOptions.h"

namespace omx::viewer {

void ScreenshotCommand::schedule(MainWindow& window, const ViewerOptions& options,
                                 const AnimatorPanel& panel) {
  const QString path = options.screenshotPath();
  // The path and the panel are copied because this runs after schedule() has returned; destroying
  // the window cancels it.
  QTimer::singleShot(options.screenshotDelay(), &window, [&window, path, panel] {
    QString error;
    if (!window.saveScreenshot(path, &error)) {
      Console::printError(error);
      QApplication::exit(1);
      return;
    }
    std::printf("Screenshot written to %s\n", qPrintable(QFileInfo(path).absoluteFilePath()));
    if (panel.isValid())
      std::printf("Redraw rate read-out: %s fps\n", qPrintable(panel.rateText()));
    QApplication::exit(0);
  });
}

} // namespace omx::viewer
