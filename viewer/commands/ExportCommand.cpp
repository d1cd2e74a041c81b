/*
 * Turns the command line's export settings into a configured AnimationExporter and runs it to the
 * end before returning. With a timeline, the time options are resolved first, because they give
 * the start, the rate and, unless a length was asked for, the length too. Failures in that part
 * return 1 before a frame is drawn. Progress and errors go to standard error and the results to
 * standard output, so either can be redirected alone.
 */
#include "ExportCommand.h"

#include <cstdio>

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <ormel/Interactor.h>

#include "AnimationExporter.h"
#include "AnimatorPanel.h"
#include "Console.h"
#include "MainWindow.h"
#include "TimeBar.h"
#include "TimeRequest.h"
#include "Timeline.h"
#include "ViewerOptions.h"

namespace omx::viewer {

int ExportCommand::run(MainWindow& window, const ViewerOptions& options) {
  // Stays null when no interactor has the animator's name; the exporter accepts that.
  Interactor* animator = nullptr;
  for (Interactor* interactor : window.interactors())
    if (interactor->name() == AnimatorPanel::PluginName)
      animator = interactor;
  AnimationExporter exporter(window.view(), animator);
  exporter.setSeconds(options.exportSeconds());
  exporter.setFps(options.exportFps());
  exporter.setSize(options.windowSize());
  exporter.setOverlay([legend = window.legend()](QImage& picture) { legend.paintOnto(picture); });
  if (Timeline* timeline = window.timeline()) {
    TimeRequest::Resolved when;
    QString error;
    if (!options.time().resolve(timeline, &when, &error)) {
      Console::printError(error);
      return 1;
    }
    // A rate that is not positive means none was resolved, and the time bar's default for this
    // timeline is used.
    const double rate = when.rate > 0 ? when.rate : TimeBar::defaultRate(*timeline);
    exporter.setTime(timeline, when.from, rate, options.time().label);
    if (!options.exportSecondsGiven()) {
      const double seconds = TimeBar::playSeconds(when.from, when.to, rate, options.exportFps());
      if (seconds > ViewerOptions::MaximumSeconds) {
        Console::printError(QString("--export: from %1 to %2 at %3 a second takes %4 s, more than %5 s; "
                                    "give a higher --time-rate or --seconds")
                                .arg(timeline->axis().format(when.from), timeline->axis().format(when.to))
                                .arg(rate)
                                .arg(seconds)
                                .arg(ViewerOptions::MaximumSeconds));
        return 1;
      }
      // Replaces the options' length set above, so the frame count below covers the whole range.
      exporter.setSeconds(seconds);
    }
  }

  const bool terminal = isatty(fileno(stderr)) != 0;
  const int total = exporter.frameCount();
  std::printf("Exporting %d frames (%g s at %d fps, %dx%d) to %s\n", total, exporter.seconds(),
              exporter.fps(), exporter.size().width(), exporter.size().height(),
              qPrintable(QDir::toNativeSeparators(QFileInfo(options.exportPath()).absoluteFilePath())));
  // Gets this line out before the progress starts, even when standard output is buffered.
  std::fflush(stdout);
  int shownPercent = -1;
  const auto progress = [&](int done, int steps) {
    // Whole percents: with 200 steps, step 1 gives 0 and steps 2 and 3 both give 1, so step 3
    // prints nothing.
    const int percent = 100 * done / steps;
    if (terminal && percent != shownPercent) {
      shownPercent = percent;
      std::fprintf(stderr, "\rExporting: %d%%", percent);
      std::fflush(stderr);
    }
    return true;
  };
  QString error;
  const bool ok = exporter.exportTo(options.exportPath(), progress, &error);
  // Clears the progress line, so that the next message starts on an empty one.
  if (terminal)
    std::fprintf(stderr, "\r\033[K");
  if (!ok) {
    Console::printError(error);
    return 1;
  }
  const QStringList& files = exporter.writtenFiles();
  if (files.size() == 1)
    std::printf("Exported to %s\n", qPrintable(QDir::toNativeSeparators(files.first())));
  else
    std::printf("Exported %d frames to %s to %s\n", static_cast<int>(files.size()),
                qPrintable(QDir::toNativeSeparators(files.first())),
                qPrintable(QFileInfo(files.last()).fileName()));
  return 0;
}

} // namespace omx::viewer
