#pragma once

namespace omx::viewer {

class MainWindow;
class ViewerOptions;

// The command line's --export: exports the window's animation with the
// options' length, rate and size, shows the progress on a terminal (one
// line that updates, when standard error is one) and prints the written
// path at the end.
class ExportCommand {
public:
  // The exit code: 0 when the file is written, 1 otherwise (the reason on
  // standard error).
  static int run(MainWindow& window, const ViewerOptions& options);
};

} // namespace omx::viewer
