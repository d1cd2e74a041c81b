#pragma once

#include <memory>

#include <QTimer>

#include "AnimatorPanel.h"

namespace omx::viewer {

class FrameRecorder;
class MainWindow;
class ViewerOptions;

// The command line's --record: writes the next redraws of the window's view
// as PNG files into the options' folder, then prints what it wrote and the
// redraw rate read-out and ends the application's event loop with 0; with 1
// (the reason on standard error) when a frame cannot be written or no new
// frame comes for a while. The window and the options are borrowed and must
// outlive the recording.
class RecordCommand {
public:
  RecordCommand(MainWindow& window, const ViewerOptions& options, const AnimatorPanel& panel);
  ~RecordCommand();
  RecordCommand(const RecordCommand&) = delete;
  RecordCommand& operator=(const RecordCommand&) = delete;

  // Starts listening for redraws (the animation is played by the caller).
  // False, the reason on standard error, when there is no animator to play
  // or the folder cannot be written: the viewer then exits with 1.
  bool start();

private:
  void watchForStall();

  MainWindow& window_;
  const ViewerOptions& options_;
  AnimatorPanel panel_;
  std::unique_ptr<FrameRecorder> recorder_;
  QTimer stallGuard_;
};

} // namespace omx::viewer
