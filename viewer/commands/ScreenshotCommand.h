#pragma once

#include "AnimatorPanel.h"

namespace omx::viewer {

class MainWindow;
class ViewerOptions;

// The command line's --screenshot: after the options' delay, writes the
// window as a PNG file, prints where and the redraw rate read-out (when the
// animator is there), and ends the application's event loop with 0; with 1
// (the reason on standard error) when the file cannot be written.
class ScreenshotCommand {
public:
  // Schedules the screenshot on the window's event loop; the window must
  // outlive it (it is the timer's context).
  static void schedule(MainWindow& window, const ViewerOptions& options, const AnimatorPanel& panel);
};

} // namespace omx::viewer
