/*
 * Renders an animation frame by frame into a VideoWriter. For every pass exportTo() sets up a
 * fresh ExportAnimator, then for each frame moves the timeline, advances the animation, takes the
 * picture, paints the overlay and the time on it and hands it over. The timeline is shared with
 * the window, so guards pause the source animation and put the cursor back on every way out. The
 * list of written files is filled only after the writer has finished.
 */
#include "AnimationExporter.h"

#include <cmath>

#include <QPointer>
#include <QTimeLine>

#include <ormel/GlMainWidget.h>
#include <ormel/Interactor.h>
#include <ormel/NodeLinkDiagramComponent.h>

#include "AnimatorControls.h"
#include "ExportAnimator.h"
#include "TimeLabel.h"
#include "Timeline.h"
#include "VideoWriter.h"

namespace omx::viewer {
namespace {

// Pauses a running timeline for its lifetime. A paused timeline resumes
// where it stopped, so the window's animation goes on from the same point.
class PauseGuard {
public:
  explicit PauseGuard(QTimeLine* timeLine) {
    // A timeline that is not running is not remembered, so the destructor will not start one the
    // user had paused.
    if (timeLine && timeLine->state() == QTimeLine::Running) {
      timeLine_ = timeLine;
      timeLine->setPaused(true);
    }
  }
  ~PauseGuard() {
    // Resumes only what is still paused: a timeline stopped or resumed meanwhile keeps its new
    // state.
    if (timeLine_ && timeLine_->state() == QTimeLine::Paused)
      timeLine_->setPaused(false);
  }
  PauseGuard(const PauseGuard&) = delete;
  PauseGuard& operator=(const PauseGuard&) = delete;

private:
  // Becomes null if the timeline is deleted during the export, which the destructor checks.
  QPointer<QTimeLine> timeLine_;
};

// Puts a timeline's cursor back where it was when the guard was made.
class CursorGuard {
public:
  explicit CursorGuard(Timeline* timeline) : timeline_(timeline), time_(timeline ? timeline->time() : 0) {}
  ~CursorGuard() {
    if (timeline_)
      timeline_->setTime(time_);
  }
  CursorGuard(const CursorGuard&) = delete;
  CursorGuard& operator=(const CursorGuard&) = delete;

private:
  Timeline* timeline_;
  double time_;
};

} // namespace

AnimationExporter::AnimationExporter(NodeLinkDiagramComponent* view, Interactor* animator)
    : view_(view), animator_(animator) {}

QSize AnimationExporter::size() const {
  if (!size_.isEmpty())
    return size_;
  return view_ ? view_->getGlMainWidget()->size() : QSize();
}

void AnimationExporter::setTime(Timeline* timeline, double from, double rate, bool label) {
  timeline_ = timeline;
  from_ = from;
  rate_ = rate;
  timeLabel_ = label;
}

// From 10 at rate 2 and 25 fps, frame 50 shows 10 + 2 × 50 / 25 = 14. rate_ is a double, so the
// division keeps fractions.
double AnimationExporter::timeOfFrame(int frame) const {
  if (!timeline_ || fps_ <= 0)
    return from_;
  return from_ + rate_ * frame / fps_;
}

int AnimationExporter::frameCount() const {
  // Written as a negation so that a NaN length also gives no frames.
  if (!(seconds_ > 0.0) || fps_ <= 0)
    return 0;
  // Halves round up: 0.5 s at 25 fps is 12.5 and gives 13 frames.
  return static_cast<int>(std::lround(seconds_ * fps_));
}

// Sets the cursor first, because the timed values are read at the timeline's current time. Frame 0
// counts as changed whatever setTime() returns, and so does each frame with a timed metric, whose
// values can differ while the count of changes is 0.
bool AnimationExporter::moveTime(ExportAnimator& animation, const QString& timedMetric, int frame) {
  const bool first = frame == 0;
  const std::size_t changed = timeline_->setTime(timeOfFrame(frame));
  if (!timedMetric.isEmpty())
    animation.followTimedValues(*timeline_, timedMetric);
  return first || changed > 0 || !timedMetric.isEmpty();
}

bool AnimationExporter::exportTo(const QString& path, const Progress& progress, QString* error) {
  cancelled_ = false;
  written_.clear();
  const int total = frameCount();
  if (total < 1) {
    *error = QString("Nothing to export: %1 s at %2 frames a second is no frame").arg(seconds_).arg(fps_);
    return false;
  }
  VideoWriter::Format format;
  if (!VideoWriter::formatOf(path, &format, error))
    return false;

  PauseGuard pause(animator_ ? AnimatorControls::timeLineOf(animator_) : nullptr);
  // Declared after the pause guard and so destroyed before it: the cursor is back before the
  // window's animation resumes.
  const CursorGuard cursor(timeline_);
  const QSize pictureSize = size();
  VideoWriter writer;
  if (!writer.open(path, pictureSize, fps_, error))
    return false;
  // A format that needs every frame first sees the animation twice: it is
  // the same both times, stepped from its start.
  const int passes = writer.needsFirstPass() ? 2 : 1;
  const int steps = passes * total;
  // Counts down so that pass 1 is the writing pass for every format; pass 2 happens only when the
  // writer needs to see the frames first.
  for (int pass = passes; pass >= 1; --pass) {
    ExportAnimator animation;
    if (!animation.setUp(view_, animator_ ? animator_->configurationWidget() : nullptr,
                         pictureSize, error)) {
      writer.cancel();
      return false;
    }
    // Steps finished in earlier passes: with two passes of 100 frames, 0 and then 100, so progress
    // runs from 1 to 200 without starting over.
    const int done = (passes - pass) * total;
    const QString timedMetric = timeline_ ? animation.timedMetric(*timeline_) : QString();
    for (int k = 0; k < total; ++k) {
      // Comes before the animation advances, so that a step draws the graph at the new time.
      const bool timeMoved = timeline_ && moveTime(animation, timedMetric, k);
      const long long ticks = animation.ticks();
      // The target is worked out from k and not added to the last one, so rounding does not pile
      // up over the frames.
      animation.advanceTo(animation.ticksAt(k, fps_));
      // A step of the animation draws the frame; without one, the time's
      // change still has to be drawn.
      if (timeMoved && animation.ticks() == ticks)
        animation.redraw();
      QImage picture = animation.picture();
      if (overlay_)
        overlay_(picture);
      if (timeline_ && timeLabel_)
        TimeLabel::paintOnto(picture, timeline_->axis().format(timeline_->time()));
      const bool ok = pass == 2 ? writer.addFirstPassFrame(picture, error) : writer.write(picture, error);
      if (!ok)
        return false;
      // Asked after the last frame too, so the export can still be cancelled before finish().
      if (progress && !progress(done + k + 1, steps)) {
        writer.cancel();
        cancelled_ = true;
        *error = QString("Export cancelled at %1%; '%2' was not written")
                     .arg(100 * (done + k + 1) / steps)
                     .arg(path);
        return false;
      }
    }
  }
  if (!writer.finish(error))
    return false;
  written_ = writer.writtenFiles();
  return true;
}

} // namespace omx::viewer
