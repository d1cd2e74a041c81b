/*
 * Ties a FrameRecorder to the application's event loop: start() sets it up and returns, and the
 * outcome arrives later as the loop's exit code. Three things can end the loop: the recorder's
 * finished signal, its failed signal, and a repeating timer that compares the count of written
 * frames between two timeouts.
 */
#include "RecordCommand.h"

#include <cstdio>

#include <QApplication>
#include <QFileInfo>

#include <ormel/NodeLinkDiagramComponent.h>

#include "Console.h"
#include "FrameRecorder.h"
#include "MainWindow.h"
#include "ViewerOptions.h"

namespace omx::viewer {
namespace {

// How long a recording may go without a new frame before it gives up.
constexpr int RecordStallMs = 15000;

} // namespace

// Keeps references to the window and the options but a copy of the panel.
RecordCommand::RecordCommand(MainWindow& window, const ViewerOptions& options,
                             const AnimatorPanel& panel)
    : window_(window), options_(options), panel_(panel) {}

// Defined here because the header only declares FrameRecorder, and unique_ptr needs the complete
// type to delete it.
RecordCommand::~RecordCommand() = default;

bool RecordCommand::start() {
  if (!panel_.isValid()) {
    Console::printError(
        QString("--record: %1, so nothing would move").arg(AnimatorControls::notLoadedMessage()));
    return false;
  }
  recorder_ = std::make_unique<FrameRecorder>(window_.view()->getGlMainWidget(),
                                              options_.recordDirectory(), options_.recordFrames());
  recorder_->setOverlay([this](QImage& picture) { window_.legend().paintOnto(picture); });
  QString error;
  if (!recorder_->start(&error)) {
    Console::printError(error);
    return false;
  }
  // The lambdas keep this plain pointer; recorder_ owns the object, and stallGuard_, declared
  // after it, is destroyed first.
  FrameRecorder* frames = recorder_.get();
  QObject::connect(frames, &FrameRecorder::finished, [this, frames] {
    // Frames are numbered from 0, so the last of 60 is number 59, hence written() - 1.
    std::printf("Wrote %d frames to %s (frame-0000.png to %s)\n", frames->written(),
                qPrintable(QFileInfo(options_.recordDirectory()).absoluteFilePath()),
                qPrintable(QFileInfo(frames->framePath(frames->written() - 1)).fileName()));
    std::printf("Redraw rate read-out: %s fps\n", qPrintable(panel_.rateText()));
    QApplication::exit(0);
  });
  QObject::connect(frames, &FrameRecorder::failed, [](const QString& message) {
    Console::printError(message);
    QApplication::exit(1);
  });
  watchForStall();
  return true;
}

void RecordCommand::watchForStall() {
  FrameRecorder* frames = recorder_.get();
  // lastCount lives in the mutable lambda from one timeout to the next. It starts at -1, which no
  // count equals, so the first timeout only stores the count; a recording that never gets a frame
  // ends at the second, after 30 s.
  QObject::connect(&stallGuard_, &QTimer::timeout, [this, frames, lastCount = -1]() mutable {
    if (frames->written() == lastCount) {
      Console::printError(QString("no new frame for %1 s; %2 of %3 written")
                     .arg(RecordStallMs / 1000)
                     .arg(frames->written())
                     .arg(options_.recordFrames()));
      QApplication::exit(1);
    }
    lastCount = frames->written();
  });
  stallGuard_.start(RecordStallMs);
}

} // namespace omx::viewer
